#include "window_win32/modal_dialog.h"

#include <exception>
#include <string>

#include "platform/messages.h"

namespace lirabell {

INT_PTR ModalDialog::Run(HWND owner) {
  return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), owner, &Procedure,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ModalDialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<ModalDialog*>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    self->window_ = window;
  } else {
    self = reinterpret_cast<ModalDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
  }
  // Messages before WM_INITDIALOG (the font, the controls' creation) get
  // the default handling.
  if (self == nullptr) return FALSE;
  INT_PTR result = FALSE;
  // Nothing may unwind through the system's frames of the dialog loop: a
  // failure of the command ends the command with a message.
  try {
    result = self->OnMessage(message, wParam, lParam);
  } catch (const std::exception& error) {
    ShowUtf8Message(std::string("lirabell-conv: ") + error.what());
    result = TRUE;
  }
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, DWLP_USER, 0);
    self->window_ = nullptr;
  }
  return result;
}

}  // namespace lirabell
