// A modal dialog made from a template of the resource script. A subclass
// answers the messages of its dialog; Run() shows it and returns when it has
// been ended.
#pragma once

#include <windows.h>

namespace lirabell {

class ModalDialog {
 public:
  explicit ModalDialog(int templateId) : templateId_(templateId) {}
  virtual ~ModalDialog() = default;
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  // Shows the dialog modally over `owner` (may be null) and returns the
  // result it was ended with (IDOK, IDCANCEL, ...), or -1 when the template
  // could not be made into a dialog.
  INT_PTR Run(HWND owner);

  // The dialog while it exists, else null.
  HWND Handle() const { return window_; }

 protected:
  // Answers one message as a dialog procedure does: TRUE when it was
  // handled (a few messages return their result directly instead).
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;

  HWND window_ = nullptr;

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  int templateId_;
};

}  // namespace lirabell
