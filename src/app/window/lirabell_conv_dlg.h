// The main window (template 102): convert, settings and exit.
//
// It owns the application state (settings record, its controller, the voice
// and sample lists) for the whole run: the start-up sequence runs when the
// window is created, and the settings are saved and the lists released when
// it is destroyed.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "app/app_state.h"

class QAction;
class QMenu;
class QPushButton;

namespace lirabell {

class FilePicker;

class CLirabellConvDlg : public QDialog {
  Q_OBJECT

 public:
  // Runs one conversion (by default ConvertSong); paths are code page 932.
  using Converter = std::function<void(AppState&, const std::string& in, const std::string& out)>;
  // Runs a dialog modally and returns its result (by default exec()).
  using DialogRunner = std::function<int(QDialog&)>;

  // Builds the window and runs the start-up sequence. `picker` answers the
  // file and folder questions and must outlive the window.
  explicit CLirabellConvDlg(FilePicker& picker, QWidget* parent = nullptr);
  // Saves the settings and releases the lists.
  ~CLirabellConvDlg() override;

  AppState& State() { return state_; }
  void SetConverter(Converter converter) { converter_ = std::move(converter); }
  void SetDialogRunner(DialogRunner runner) { runner_ = std::move(runner); }

  // The window menu (opened with the right mouse button or the menu key; a
  // Linux window has no system menu of its own): a separator and the
  // version item.
  QMenu* WindowMenu() const { return windowMenu_; }
  QAction* AboutAction() const { return aboutAction_; }

  // The commands.
  void OnConvert();   // button 1000
  void OnSettings();  // button 1001
  void OnAbout();     // window-menu command 16

  bool IsBusy() const { return busy_; }

  // While a conversion runs the window cannot be closed.
  void done(int result) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  class BusyScope;

  FilePicker& picker_;
  AppState state_;
  Converter converter_;
  DialogRunner runner_;
  QPushButton* convertButton_ = nullptr;
  QPushButton* settingsButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  QAction* aboutAction_ = nullptr;
  bool busy_ = false;
};

}  // namespace lirabell
