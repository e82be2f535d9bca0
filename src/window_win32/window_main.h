// Entry point of the Windows window.
#pragma once

namespace lirabell {

// Runs the main window modally (messages in the system's message boxes)
// and returns 0 when it has been closed.
int RunWindow();

}  // namespace lirabell
