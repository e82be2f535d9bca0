#include "app/window_win32/window_main.h"

#include <windows.h>

#include "app/window_win32/lirabell_conv_app.h"

namespace lirabell {

int RunWindow() {
  // Started from the desktop the program has a console of its own, which
  // would stand empty beside the window: let it go. A console the program
  // shares (a command prompt) stays.
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
  CLirabellConvApp app;
  return app.Run();
}

}  // namespace lirabell
