// The window runs as a program of its own (lirabell-conv-window), so that the
// command line, which converts most songs, does not load the Qt libraries.
#pragma once

#include <string>

namespace lirabell {

// The window program's name, beside this program in a build folder, in
// LIRABELL_WINDOW_DIR (relative to this program's folder) once installed.
inline constexpr const char* kWindowProgramName = "lirabell-conv-window";

// Replaces this process by the window program, with the same arguments.
// Returns only when that fails: with an empty text when this build has no
// window program, else with why it could not be started (or found).
std::string StartWindowProgram(char** argv);

}  // namespace lirabell
