// The main window (template 102): convert, settings and exit.
//
// It owns the application state (settings record, its controller, the voice
// and sample lists) for the whole run: the start-up sequence runs when the
// dialog initialises, and the settings are saved and the lists released when
// it is destroyed.
#pragma once

#include "app/app_state.h"
#include "app/busy_scope.h"
#include "window_win32/modal_dialog.h"

namespace lirabell {

class CLirabellConvDlg : public ModalDialog {
 public:
  CLirabellConvDlg();

  AppState& State() { return state_; }
  bool IsBusy() const { return busy_; }

 protected:
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  // The window busy while the scope lasts (app/busy_scope.h).
  BusyScope Busy();

  void OnInitDialog();
  void OnConvert();   // button 1000
  void OnSettings();  // button 1001
  void OnAbout();     // system-menu command 16
  void OnPaintMinimised();

  AppState state_;
  HICON icon_ = nullptr;       // the program icon, large
  HICON smallIcon_ = nullptr;  // and small (both shared: never destroyed)
  bool busy_ = false;
  HCURSOR cursorBeforeBusy_ = nullptr;
};

}  // namespace lirabell
