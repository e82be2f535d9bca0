// The application object of the Windows window: shows the main window
// modally and ends when it closes.
#pragma once

namespace lirabell {

class CLirabellConvApp {
 public:
  virtual ~CLirabellConvApp() = default;
  // Initialises the common controls and COM for the thread (the folder
  // browser needs it; the reading service shares the apartment), then runs
  // the main window. Returns 0 once it has been closed and destroyed (which
  // saves the settings).
  int Run();
};

}  // namespace lirabell
