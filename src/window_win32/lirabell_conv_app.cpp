#include "window_win32/lirabell_conv_app.h"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "window_win32/lirabell_conv_dlg.h"

namespace lirabell {

int CLirabellConvApp::Run() {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_WIN95_CLASSES;
  ::InitCommonControlsEx(&controls);
  // A single-threaded apartment, never left: the reading step joins it.
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CLirabellConvDlg window;
  window.Run(nullptr);
  return 0;
}

}  // namespace lirabell
