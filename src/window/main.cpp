// lirabell-conv-window: the window, started by lirabell-conv when its command
// line asks for no batch run, or for a picture that the window's painter
// draws (a PNG plan picture).
#include <string>
#include <vector>

#include "app/arguments.h"
#include "window/svg_png_painter.h"
#include "window/window_main.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  lirabell::InstallSignalHandlers();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (lirabell::ParseArguments(args).action == lirabell::Action::PlanPicture)
    return lirabell::RunCommandWithPainter(argc, argv);
  return lirabell::RunWindow(argc, argv);
}
