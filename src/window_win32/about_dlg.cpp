/*
 * Closes the version dialog on OK or Cancel and gives the chosen button's id as the dialog's
 * result.
 */
#include "window_win32/about_dlg.h"

#include "window_win32/resource_ids.h"

namespace lirabell {

CAboutDlg::CAboutDlg() : ModalDialog(IDD_ABOUTBOX) {}

INT_PTR CAboutDlg::OnMessage(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // TRUE leaves setting the first keyboard focus to Windows.
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(window_, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace lirabell
