/*
 * Blocks in the main window's modal loop, whose result is ignored.
 */
#include "window/lirabell_conv_app.h"

#include "window/lirabell_conv_dlg.h"

namespace lirabell {

int CLirabellConvApp::Run(FilePicker& picker) {
  CLirabellConvDlg window(picker);
  window.exec();
  return 0;
}

}  // namespace lirabell
