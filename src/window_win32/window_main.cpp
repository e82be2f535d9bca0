#include "window_win32/window_main.h"

#include <windows.h>

#include "window_win32/lirabell_conv_app.h"
#include "platform/messages.h"

namespace lirabell {

int RunWindow() {
  // Started from the desktop the program has a console of its own, which
  // would stand empty beside the window: let it go. A console the program
  // shares (a command prompt) stays.
  DWORD processes[2];
  if (::GetConsoleProcessList(processes, 2) == 1) ::FreeConsole();
  // The window shows its messages in boxes, also when the command line or
  // the environment sent messages to standard error (which may be gone).
  ScopedMessageSink boxes(&SystemMessageSink());
  CLirabellConvApp app;
  return app.Run();
}

}  // namespace lirabell
