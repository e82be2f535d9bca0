// lirabell-conv-window: the window, started by lirabell-conv when its command
// line asks for no batch run.
#include "app/window/window_main.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  lirabell::InstallSignalHandlers();
  return lirabell::RunWindow(argc, argv);
}
