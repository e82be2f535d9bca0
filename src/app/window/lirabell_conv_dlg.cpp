/*
 * Builds the main window and runs its commands on one shared AppState. A conversion asks for an
 * input and an output path, then hands both to a replaceable converter function while BusyScope
 * keeps the window marked as busy. The settings and version dialogs run through a replaceable
 * runner. The constructor ends with the start-up sequence that fills the state, and the destructor
 * shuts that state down.
 */
#include "app/window/lirabell_conv_dlg.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QPushButton>

#include "app/dialog_layout.h"
#include "app/settings.h"
#include "app/startup.h"
#include "platform/files.h"
#include "app/window/about_dlg.h"
#include "app/window/config_dlg.h"
#include "app/window/control_ids.h"
#include "app/window/dialog_units.h"
#include "app/window/pickers.h"
#include "app/window/program_icon.h"
#include "platform/files.h"
#include "platform/message_catalog.h"

namespace lirabell {

// Shows that a conversion is running: wait cursor, buttons disabled.
class CLirabellConvDlg::BusyScope {
 public:
  // OnConvert calls the converter directly, so no queued paint event is handled before that call
  // returns to the event loop. repaint() draws the disabled buttons at once instead.
  explicit BusyScope(CLirabellConvDlg& window) : window_(window) {
    window_.busy_ = true;
    SetButtonsEnabled(false);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    window_.repaint();
  }
  // Undoes the constructor's steps in reverse, also when the converter throws. Qt keeps override
  // cursors on a stack, so the one set above needs exactly one restore.
  ~BusyScope() {
    QApplication::restoreOverrideCursor();
    SetButtonsEnabled(true);
    window_.busy_ = false;
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  void SetButtonsEnabled(bool enabled) {
    window_.convertButton_->setEnabled(enabled);
    window_.settingsButton_->setEnabled(enabled);
    window_.exitButton_->setEnabled(enabled);
  }
  CLirabellConvDlg& window_;
};

CLirabellConvDlg::CLirabellConvDlg(FilePicker& picker, QWidget* parent)
    : QDialog(parent),
      picker_(picker),
      converter_([](AppState& state, const std::string& in, const std::string& out) {
        // The options are put together at each call, so a conversion uses what the state holds at
        // that moment, not what it held when the window was built.
        ConvertOptions options;
        options.natural = state.options.natural;
        options.dictionaryFolder = state.startDirectory;
        options.band.accompaniment = state.options.accompaniment;
        // If PathFromUtf8 gives no path, the conversion gets an empty one rather than stopping
        // here.
        options.band.soundfont = PathFromUtf8(state.options.soundfont).value_or("");
        ConvertSong(in, out, VoiceOf(state), EchoOf(state.config), options);
      }),
      runner_([](QDialog& dialog) { return dialog.exec(); }) {
  setWindowTitle(QString::fromUtf8(layout::kMain.caption));
  // A caption and a close box; no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(TemplateFont(layout::kMain.fontPoints));
  // The font must be set first: the units are taken from font(), and the window size and each
  // button's box are scaled by them.
  const DialogUnits du(font());
  setFixedSize(du.Size(layout::kMain));

  convertButton_ = new QPushButton(QString::fromUtf8(layout::kConvert.text), this);
  convertButton_->setObjectName(QString::fromLatin1(ids::kConvert));
  convertButton_->setGeometry(du.Rect(layout::kConvert.box));
  settingsButton_ = new QPushButton(QString::fromUtf8(layout::kSettings.text), this);
  settingsButton_->setObjectName(QString::fromLatin1(ids::kSettings));
  settingsButton_->setGeometry(du.Rect(layout::kSettings.box));
  exitButton_ = new QPushButton(QString::fromUtf8(layout::kExit.text), this);
  exitButton_->setObjectName(QString::fromLatin1(ids::kOk));
  exitButton_->setGeometry(du.Rect(layout::kExit.box));
  // Enter always means the exit button, whichever button has the focus.
  convertButton_->setAutoDefault(false);
  settingsButton_->setAutoDefault(false);
  exitButton_->setDefault(true);

  connect(convertButton_, &QPushButton::clicked, this, &CLirabellConvDlg::OnConvert);
  connect(settingsButton_, &QPushButton::clicked, this, &CLirabellConvDlg::OnSettings);
  // accept() ends in done(), so the exit button obeys the busy check there too.
  connect(exitButton_, &QPushButton::clicked, this, &QDialog::accept);

  // 1. The version item below a separator in the window menu.
  windowMenu_ = new QMenu(this);
  windowMenu_->addSeparator();
  aboutAction_ = windowMenu_->addAction(QString::fromUtf8(layout::kAboutItemText));
  aboutAction_->setObjectName(QString::fromLatin1(ids::kAboutCommand));
  connect(aboutAction_, &QAction::triggered, this, &CLirabellConvDlg::OnAbout);
  // 2. The program icon.
  setWindowIcon(ProgramIcon());
  // 3. Settings, voice lists.
  RunStartup(state_);
}

CLirabellConvDlg::~CLirabellConvDlg() { state_.Shutdown(); }

// The exit button, Escape and the close box all come through here, so this one check keeps the
// window, and the state the converter works on, in place until the conversion ends.
void CLirabellConvDlg::done(int result) {
  if (busy_) return;
  QDialog::done(result);
}

void CLirabellConvDlg::contextMenuEvent(QContextMenuEvent* event) {
  windowMenu_->exec(event->globalPos());
  event->accept();
}

void CLirabellConvDlg::OnConvert() {
  if (busy_) return;
  std::string input;
  if (PromptOpenFile(picker_, this, input, "XF midi files|*.mid|") == 0) return;
  std::string output;
  if (PromptSaveFile(picker_, this, output) == 0) return;
  // The scope opens only after both paths are chosen, so the file questions appear with the normal
  // cursor, and a zero from either one leaves nothing to undo.
  BusyScope busy(*this);
  converter_(state_, input, output);
}

void CLirabellConvDlg::OnSettings() {
  if (busy_) return;
  {
    // The dialog is given a raw pointer to the voice list. The inner block destroys it before
    // LoadVoiceLists works on the same state.
    CConfigDlg dialog(state_.config, state_.options, state_.voiceList.get(), picker_, this);
    runner_(dialog);
  }
  // Whatever way the dialog was closed, the lists follow the record.
  LoadVoiceLists(JoinPath(state_.config.Folder(), "voice.csv"), state_);
}

void CLirabellConvDlg::OnAbout() {
  CAboutDlg dialog(this);
  runner_(dialog);
}

}  // namespace lirabell
