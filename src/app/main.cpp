// lirabell-conv: batch conversion from the command line, or the window.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "platform/messages.h"
#include "platform/signals.h"

#ifdef LIRABELL_HAVE_WINDOW
#include "app/window/window_main.h"
#endif

int main(int argc, char** argv) {
  lirabell::InstallSignalHandlers();
  std::vector<std::string> args(argv + 1, argv + argc);
  lirabell::CommandResult result = lirabell::RunCommandLine(args, std::cout);
  std::cout.flush();
  if (result.kind == lirabell::CommandKind::Run) return result.exitStatus;
#ifdef LIRABELL_HAVE_WINDOW
  return lirabell::RunWindow(argc, argv);
#else
  lirabell::ShowUtf8Message(lirabell::UsageText() +
                            "\nlirabell-conv: this build has no window; give the song file and the WAV file to write.");
  return lirabell::kExitUsage;
#endif
}
