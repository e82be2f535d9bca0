/*
 * Both functions query the console behind the standard error handle, and a file or pipe there
 * makes them give false and 80.
 */
#include "platform/terminal.h"

#include <windows.h>

namespace lirabell {

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

int StandardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  // The window's edges are inclusive: Left 0 and Right 119 make 120 columns.
  if (::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info))
    return info.srWindow.Right - info.srWindow.Left + 1;
  return 80;
}

}  // namespace lirabell
