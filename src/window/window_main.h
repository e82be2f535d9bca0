// Entry point of the interactive program.
#pragma once

namespace lirabell {

// Creates the QApplication, shows every message in a modal message box with
// only an OK button, runs the main window modally and returns 0 when it has
// been closed.
int RunWindow(int argc, char** argv);

}  // namespace lirabell
