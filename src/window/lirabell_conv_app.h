// The application object: shows the main window modally and ends when it
// closes.
#pragma once

namespace lirabell {

class FilePicker;

class CLirabellConvApp {
 public:
  virtual ~CLirabellConvApp() = default;
  // Needs a QApplication. Returns 0 once the main window has been closed
  // and destroyed (which saves the settings).
  int Run(FilePicker& picker);
};

}  // namespace lirabell
