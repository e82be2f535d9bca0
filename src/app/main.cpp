// lirabell-conv: batch conversion from the command line, or the window
// (a program of its own, see window_program.h).
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/window_program.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/signals.h"

int main(int argc, char** argv) {
  lirabell::InstallSignalHandlers();
  lirabell::KeepFreedMemory();
  std::vector<std::string> args(argv + 1, argv + argc);
  lirabell::CommandResult result = lirabell::RunCommandLine(args, std::cout);
  std::cout.flush();
  if (result.kind == lirabell::CommandKind::Run) return result.exitStatus;
  // Does not come back when the window program is there.
  const std::string failure = lirabell::StartWindowProgram(argv);
  if (!failure.empty()) {
    lirabell::ShowUtf8Message(failure);
    return lirabell::kExitUsage;
  }
  if (result.kind == lirabell::CommandKind::WindowProgram) {
    lirabell::ShowUtf8Message(
        "lirabell-conv: PNG pictures are drawn by the window program, which this build lacks; write an .svg file "
        "instead.");
    return lirabell::kExitUsage;
  }
  lirabell::ShowUtf8Message(lirabell::UsageText() +
                            "\nlirabell-conv: this build has no window; give the song file and the WAV file to write.");
  return lirabell::kExitUsage;
}
