// The terminal, for the progress line of long runs.
#pragma once

namespace lirabell {

// True when standard error is a terminal (not a file or a pipe).
bool StandardErrorIsTerminal();

// The width of the terminal on standard error in columns; 80 when unknown.
int StandardErrorColumns();

}  // namespace lirabell
