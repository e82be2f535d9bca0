// The main window (template 102): convert, settings and exit; beside them
// play / stop, the natural-singing and accompaniment switches, and above them, once a song is
// chosen (in the convert command's open dialog, by play, or dropped on the
// window), the plan of the song as a piano roll with a playhead. Below the
// song's name, while a conversion runs, its progress and a Cancel button.
//
// Conversions (Convert's and Play's) and the planning of a chosen song run
// on a thread of their own (work_thread.h): the window keeps repainting and
// answering meanwhile, with its commands disabled until the work ends.
//
// It owns the application state (settings record, its controller, the voice
// and sample lists) for the whole run: the start-up sequence runs when the
// window is created, and the settings are saved and the lists released when
// it is destroyed.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.h"
#include "app/busy_scope.h"
#include "platform/work_progress.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;

namespace lirabell {

class AudioOutput;
class FilePicker;
class PlanRollView;

class CLirabellConvDlg : public QDialog {
  Q_OBJECT

 public:
  // Runs one conversion (by default ConvertSong), on the conversion's
  // thread, telling `progress` how far it has come and stopping when it
  // asks to (Cancel), with no output file left then and the progress's
  // stage kStopped. Paths are code page 932. The window does not change the
  // state while a conversion runs.
  using Converter =
      std::function<void(AppState&, const std::string& in, const std::string& out, WorkProgress& progress)>;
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
  // Where Play sends the song (by default the system's sound output).
  void SetAudioOutput(std::unique_ptr<AudioOutput> output);

  // The window menu (opened with the right mouse button or the menu key; a
  // Linux window has no system menu of its own): a separator and the
  // version item.
  QMenu* WindowMenu() const { return windowMenu_; }
  QAction* AboutAction() const { return aboutAction_; }

  // The commands.
  void OnConvert();   // button 1000
  void OnSettings();  // button 1001
  void OnAbout();     // window-menu command 16
  // Plays the chosen song (after asking for one when none is), converted
  // with the settings into a temporary file, or stops it.
  void OnPlay();

  // Chooses a song (code page 932 path): plans it and shows the roll. False
  // when it cannot be planned; its messages are shown when `report` says so.
  bool ChooseSong(const std::string& path, bool report = true);
  const std::string& ChosenSong() const { return song_; }
  PlanRollView* Roll() const { return roll_; }
  bool IsPlaying() const;
  // Moves the playhead to where the sound output is (a timer calls it).
  void FollowPlayback();

  bool IsBusy() const { return busy_; }
  // The progress of the conversion running (null when none is).
  const WorkProgress* Progress() const { return progress_.get(); }
  // Asks the running conversion to stop (the Cancel button); nothing
  // without one.
  void CancelWork();

  // A close request while a conversion runs asks whether to stop it: if so,
  // the conversion is cancelled (no output file is left) and the window
  // closes once it has stopped; if not, it goes on.
  void done(int result) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // The window busy while the scope lasts (app/busy_scope.h).
  BusyScope Busy();
  void ShowBusy(bool busy);

  FilePicker& picker_;
  AppState state_;
  Converter converter_;
  DialogRunner runner_;
  QPushButton* convertButton_ = nullptr;
  QPushButton* settingsButton_ = nullptr;
  QPushButton* exitButton_ = nullptr;
  QPushButton* playButton_ = nullptr;
  QCheckBox* naturalBox_ = nullptr;
  QCheckBox* bandBox_ = nullptr;
  QLabel* songName_ = nullptr;
  QLabel* workStatus_ = nullptr;
  QProgressBar* workBar_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  QTimer* progressTimer_ = nullptr;
  PlanRollView* roll_ = nullptr;
  QTimer* playTimer_ = nullptr;
  std::unique_ptr<AudioOutput> audio_;
  std::string song_;  // the chosen song (code page 932), empty before one is
  QMenu* windowMenu_ = nullptr;
  QAction* aboutAction_ = nullptr;
  bool busy_ = false;
  std::unique_ptr<WorkProgress> progress_;  // the running conversion's
  std::optional<int> closeAfterWork_;        // a close agreed to while busy: its result

  void PlaceControls();
  // Runs a conversion off the window's thread (the busy scope held by the
  // caller), showing its progress; false when Cancel was pressed.
  bool RunConversion(const std::string& in, const std::string& out);
  void ShowProgress();
  void StopPlaying();
  void SetNatural(bool natural);
  void SetAccompaniment(bool accompaniment);
  void ShowSwitches();
};

}  // namespace lirabell
