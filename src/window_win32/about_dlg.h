// The version dialog (template 100): icon, two lines of text, OK.
#pragma once

#include "window_win32/modal_dialog.h"

namespace lirabell {

class CAboutDlg : public ModalDialog {
 public:
  CAboutDlg();

 protected:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace lirabell
