// The command line of lirabell-conv (app/main.cpp on Linux, window_win32/main.cpp):
// its grammar is app/arguments.h; this runs what it asks for.
//
//   lirabell-conv IN.mid OUT.wav     convert at once (batch run)
//   lirabell-conv                    open the window
//   lirabell-conv --plan IN.mid      print what each note would sing
//   lirabell-conv --show-settings | --set-folder DIR | --set-voice N |
//                 --set-reverb DELAY LEVEL REPEATS | --help | --version
//   --messages=stderr (or LIRABELL_MESSAGES=stderr) anywhere: every message
//   on standard error, never in a box
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lirabell {

// Exit statuses of a run.
inline constexpr int kExitWritten = 0;     // the WAV file was written (or the option did its work)
inline constexpr int kExitNotWritten = 1;  // nothing was written
inline constexpr int kExitUsage = 2;       // the command line cannot be used

// Window: the window is asked for. WindowProgram: the same command is for
// the window program to run (a PNG picture, which needs its painter).
enum class CommandKind { Window, Run, WindowProgram };

struct CommandResult {
  CommandKind kind = CommandKind::Run;
  int exitStatus = kExitWritten;
};

// Runs what the arguments ask for (args excludes the program name). Reports
// and listings go to `out` as UTF-8; messages go to the message sink.
// Returns kind Window when the arguments ask for the window, and kind
// WindowProgram when they ask for a PNG picture and no painter is installed.
CommandResult RunCommandLine(const std::vector<std::string>& args, std::ostream& out);

std::string UsageText();

}  // namespace lirabell
