/*
 * Runs the main window: choosing a song, drawing its plan, converting it to a WAV file and playing
 * it. Planning and converting run off the window's thread while events go on, so a BusyScope marks
 * the time in which commands are disabled and new ones refused. Timers poll the conversion's
 * progress and the playback position. A close requested during work is kept in closeAfterWork_ and
 * carried out once the work has ended, so handlers check it after planning before they go on.
 */
#include "window/lirabell_conv_dlg.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "app/dialog_layout.h"
#include "app/conversion_request.h"
#include "app/external_path.h"
#include "app/settings.h"
#include "app/settings_dialog_actions.h"
#include "app/startup.h"
#include "window/about_dlg.h"
#include "window/config_dlg.h"
#include "window/control_ids.h"
#include "window/dialog_units.h"
#include "window/pickers.h"
#include "window/plan_roll.h"
#include "window/program_icon.h"
#include "window/song_player.h"
#include "window/work_thread.h"
#include "picture/song_sheet.h"
#include "sing/conversion_options.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/message_catalog.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// The main window's additions, in dialog units: a panel as wide as the
// template beside it, and the roll's height above both once a song is chosen.
constexpr int kPanelWidth = 145;
// In dialog units: with a base height of 12 this is (230 * 12 + 4) / 8 = 345 pixels.
constexpr int kRollHeight = 230;
// The roll is at least this wide, in pixels, so that its kana stay readable.
constexpr int kRollMinWidth = 1100;

// The name a song is shown by: its file's name.
std::string ShownName(const std::string& cp932Path) {
  const std::size_t slash = cp932Path.find_last_of("\\/");
  return Cp932ToUtf8Lossy(slash == std::string::npos ? cp932Path : cp932Path.substr(slash + 1));
}

// Gives an empty vector for a path without a native form, a file that cannot be opened and an
// empty file alike.
std::vector<std::uint8_t> ReadWholeFile(const std::string& cp932Path) {
  const auto native = NativePath(cp932Path);
  if (!native) return {};
  // Opened at its end, so that tellg() gives the size; the read has to seek back first.
  std::ifstream file(*native, std::ios::binary | std::ios::ate);
  const std::streamoff size = file ? static_cast<std::streamoff>(file.tellg()) : -1;
  if (size <= 0) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  file.seekg(0);
  file.read(reinterpret_cast<char*>(bytes.data()), size);
  // Cuts the buffer to what was really read, so a short read leaves no zero bytes at the end.
  bytes.resize(static_cast<std::size_t>(file.gcount()));
  return bytes;
}

// The texts of a conversion's progress.
QString ProgressText(const WorkProgress::Figures& figures) {
  switch (figures.stage) {
    case WorkProgress::Stage::kStarting:
    case WorkProgress::Stage::kPlanning:
      return QStringLiteral("曲を読んで、歌い方を決めています…");
    case WorkProgress::Stage::kSinging:
      return QStringLiteral("歌っています: %1 / %2 音").arg(figures.done).arg(figures.total);
    case WorkProgress::Stage::kBand:
      // The band stage counts samples, and dividing by the sample rate turns them into seconds
      // with one decimal.
      return QStringLiteral("伴奏を作っています: %1 / %2 秒")
          .arg(static_cast<double>(figures.done) / kOutputSampleRate, 0, 'f', 1)
          .arg(static_cast<double>(figures.total) / kOutputSampleRate, 0, 'f', 1);
    case WorkProgress::Stage::kWriting:
      return QStringLiteral("書き出しています…");
    case WorkProgress::Stage::kStopped:
      return QStringLiteral("中止しました。");
  }
  return {};
}

}  // namespace

// Shows that work is running or no more: busy cursor, commands disabled (the
// window itself keeps answering). At the end, closes the window when a close
// was agreed to meanwhile.
void CLirabellConvDlg::ShowBusy(bool busy) {
  convertButton_->setEnabled(!busy);
  settingsButton_->setEnabled(!busy);
  exitButton_->setEnabled(!busy);
  playButton_->setEnabled(!busy);
  naturalBox_->setEnabled(!busy);
  bandBox_->setEnabled(!busy && BandAvailable());
  // Qt stacks override cursors, so each call with true needs exactly one with false.
  if (busy) {
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    return;
  }
  QApplication::restoreOverrideCursor();
  if (closeAfterWork_) {
    // Closes on the next turn of the event loop, so that the handler whose work has just ended can
    // return first. Until then closeAfterWork_ stays set, which is what OnConvert() and OnPlay()
    // look for after ChooseSong(). It calls QDialog::done directly, as the question in done() has
    // been dealt with.
    QTimer::singleShot(0, this, [this] {
      const int result = closeAfterWork_.value_or(QDialog::Rejected);
      closeAfterWork_.reset();
      QDialog::done(result);
    });
  }
}

// The caller must keep the returned scope in a variable for as long as the work runs; a discarded
// one would end at once.
BusyScope CLirabellConvDlg::Busy() {
  return BusyScope(busy_, [this](bool busy) { ShowBusy(busy); });
}

CLirabellConvDlg::CLirabellConvDlg(FilePicker& picker, QWidget* parent)
    : QDialog(parent),
      picker_(picker),
      converter_([](AppState& state, const std::string& in, const std::string& out, WorkProgress& progress) {
        // Runs off the window's thread, so it must not touch widgets; it reports only through
        // `progress`. When no options can be made, it returns without converting.
        auto options = ConversionOptionsOf(state, {}, out);
        if (!options) return;
        options->progress = &progress;
        ConvertSong(in, out, VoiceOf(state), EchoOf(state.config), *options);
      }),
      runner_([](QDialog& dialog) { return dialog.exec(); }) {
  setWindowTitle(QString::fromUtf8(layout::kMain.caption));
  // A caption and a close box; no minimise or maximise box.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFont(TemplateFont(layout::kMain.fontPoints));

  convertButton_ = new QPushButton(QString::fromUtf8(layout::kConvert.text), this);
  convertButton_->setObjectName(QString::fromLatin1(ids::kConvert));
  settingsButton_ = new QPushButton(QString::fromUtf8(layout::kSettings.text), this);
  settingsButton_->setObjectName(QString::fromLatin1(ids::kSettings));
  exitButton_ = new QPushButton(QString::fromUtf8(layout::kExit.text), this);
  exitButton_->setObjectName(QString::fromLatin1(ids::kOk));
  playButton_ = new QPushButton(QStringLiteral("再生"), this);
  playButton_->setObjectName(QString::fromLatin1(ids::kPlay));
  playButton_->setAutoDefault(false);
  naturalBox_ = new QCheckBox(QString::fromUtf8(LAYOUT_NATURAL_TEXT), this);
  naturalBox_->setObjectName(QString::fromLatin1(ids::kMainNatural));
  bandBox_ = new QCheckBox(QStringLiteral("伴奏をつける"), this);
  bandBox_->setObjectName(QString::fromLatin1(ids::kAccompaniment));
  // ShowBusy() asks the same again, so the end of a job does not enable the box where no band is
  // available.
  bandBox_->setEnabled(BandAvailable());
  songName_ = new QLabel(QStringLiteral("曲のファイルをここへドロップするか、再生を押して選んでください。"), this);
  songName_->setObjectName(QString::fromLatin1(ids::kSongName));
  songName_->setWordWrap(true);
  songName_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  workStatus_ = new QLabel(this);
  workStatus_->setObjectName(QString::fromLatin1(ids::kWorkStatus));
  workStatus_->setWordWrap(true);
  workStatus_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  workBar_ = new QProgressBar(this);
  workBar_->setObjectName(QString::fromLatin1(ids::kWorkProgress));
  workBar_->setTextVisible(false);
  workBar_->hide();
  cancelButton_ = new QPushButton(QStringLiteral("中止"), this);
  cancelButton_->setObjectName(QString::fromLatin1(ids::kCancelWork));
  cancelButton_->setAutoDefault(false);
  cancelButton_->hide();
  progressTimer_ = new QTimer(this);
  // Ten looks a second at the counters of the conversion, which itself never calls the window.
  progressTimer_->setInterval(100);
  connect(progressTimer_, &QTimer::timeout, this, &CLirabellConvDlg::ShowProgress);
  connect(cancelButton_, &QPushButton::clicked, this, &CLirabellConvDlg::CancelWork);
  roll_ = new PlanRollView(this);
  roll_->setObjectName(QString::fromLatin1(ids::kRoll));
  roll_->hide();
  playTimer_ = new QTimer(this);
  // Moves the playhead 25 times a second and is also how the end of the sound is noticed.
  playTimer_->setInterval(40);
  connect(playTimer_, &QTimer::timeout, this, &CLirabellConvDlg::FollowPlayback);
  connect(playButton_, &QPushButton::clicked, this, &CLirabellConvDlg::OnPlay);
  connect(naturalBox_, &QCheckBox::toggled, this, &CLirabellConvDlg::SetNatural);
  connect(bandBox_, &QCheckBox::toggled, this, &CLirabellConvDlg::SetAccompaniment);
  setAcceptDrops(true);
  // Enter always means the exit button, whichever button has the focus.
  convertButton_->setAutoDefault(false);
  settingsButton_->setAutoDefault(false);
  exitButton_->setDefault(true);

  connect(convertButton_, &QPushButton::clicked, this, &CLirabellConvDlg::OnConvert);
  connect(settingsButton_, &QPushButton::clicked, this, &CLirabellConvDlg::OnSettings);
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
  // Needs the options that RunStartup() has just filled in; the placing after it needs all widgets
  // and the template font.
  ShowSwitches();
  PlaceControls();
}

// Sound stops before the state is shut down and the members go.
CLirabellConvDlg::~CLirabellConvDlg() {
  StopPlaying();
  state_.Shutdown();
}

void CLirabellConvDlg::SetAudioOutput(std::unique_ptr<AudioOutput> output) {
  // Stops the old output while audio_ still points to it, and the timer with it, so that the new
  // one is not taken for playing.
  StopPlaying();
  audio_ = std::move(output);
}

// The template's buttons at their places (below the roll when it shows),
// the panel beside them; the window's size follows.
void CLirabellConvDlg::PlaceControls() {
  const DialogUnits du(font());
  // isHidden() rather than isVisible(): before the window is first shown no child is visible, but
  // only one that was hidden on purpose is hidden.
  const bool withRoll = !roll_->isHidden();
  const int top = withRoll ? du.Y(kRollHeight) : 0;
  const QSize block = du.Size(layout::kMain.width + kPanelWidth, layout::kMain.height);
  const int width = withRoll ? std::max(block.width(), kRollMinWidth) : block.width();
  const QSize size(width, top + block.height());
  setFixedSize(size);
  if (withRoll) roll_->setGeometry(0, 0, width, top);
  // `dx` is in dialog units and moves a box into the panel; `top` is already in pixels and pushes
  // everything below the roll.
  auto place = [&](QWidget* widget, const layout::Box& box, int dx) {
    widget->setGeometry(du.Rect(box).translated(du.X(dx), top));
  };
  place(convertButton_, layout::kConvert.box, 0);
  place(settingsButton_, layout::kSettings.box, 0);
  place(exitButton_, layout::kExit.box, 0);
  // The box of the convert button, moved right by the template's width, which puts the two buttons
  // on one line.
  place(playButton_, layout::kConvert.box, layout::kMain.width);
  place(naturalBox_, layout::Box{7, 62, 131, 12}, layout::kMain.width);
  place(bandBox_, layout::Box{7, 76, 131, 12}, layout::kMain.width);
  place(songName_, layout::Box{7, 94, 131, 44}, layout::kMain.width);
  place(workStatus_, layout::Box{7, 138, 131, 20}, layout::kMain.width);
  place(workBar_, layout::Box{7, 160, 131, 10}, layout::kMain.width);
  place(cancelButton_, layout::Box{88, 174, 50, 19}, layout::kMain.width);
}

// Plans the song and, if that works, makes it the current one and draws it. A song that cannot be
// planned gives false and leaves the former song, its roll and its playback alone. With `report`
// false the messages go to a sink that is thrown away.
bool CLirabellConvDlg::ChooseSong(const std::string& path, bool report) {
  SongSheet sheet;
  SongPlan plan;
  DrawnPlan drawn;
  {
    // Planned as a conversion plans it, off the window's thread; when the
    // conversion itself is about to report on the song, its messages are
    // not shown twice.
    const BusyScope busy = Busy();
    workStatus_->setText(QStringLiteral("曲を読んでいます…"));
    RecordingSink quiet;
    const Voice voice = VoiceOf(state_);
    const ConvertOptions options = PlanOptionsOf(state_, false);
    // Returns only when the work is done, which is why the lambda may fill these locals by
    // reference.
    RunWhileEventsGoOn(
        [&] {
          // The title and the rest of the sheet are read through the callback, while the planner
          // has the MIDI song loaded, so the file is not read twice here.
          plan = PlanSong(path, voice, options, [&sheet](const MidiSong& loaded) { sheet = ReadSongSheet(loaded); });
          if (!plan.planned) return;
          if (sheet.title.empty()) sheet.title = ShownName(path);
          drawn = DrawPlanForRoll(sheet, plan);
        },
        report ? nullptr : &quiet);
    workStatus_->clear();
  }
  if (!plan.planned) return false;
  // What is playing belongs to the plan about to be replaced, and its playhead would run over the
  // wrong notes.
  StopPlaying();
  song_ = path;
  songName_->setText(QString::fromStdString(ShownName(path)));
  const bool wasHidden = roll_->isHidden();
  roll_->show();
  // Only the first song changes the window's size; later ones find the roll in place.
  if (wasHidden) PlaceControls();
  roll_->ShowPlan(drawn);
  return true;
}

// The timer goes on for up to one tick after the sound has ended, so the output is asked as well.
bool CLirabellConvDlg::IsPlaying() const { return audio_ && playTimer_->isActive() && audio_->Playing(); }

// May be called at any time, also when nothing plays; audio_ stays null until the first playback
// unless an output was set.
void CLirabellConvDlg::StopPlaying() {
  if (playTimer_) playTimer_->stop();
  if (audio_) audio_->Stop();
  if (playButton_) playButton_->setText(QStringLiteral("再生"));
  if (roll_) roll_->SetPlayhead(std::nullopt);
}

void CLirabellConvDlg::FollowPlayback() {
  if (!audio_ || !audio_->Playing()) {
    StopPlaying();
    return;
  }
  roll_->SetPlayhead(audio_->PlayedUs());
}

void CLirabellConvDlg::OnPlay() {
  if (busy_) return;
  // The running timer is the sign of playback, so the same button starts and stops.
  if (playTimer_->isActive()) {
    StopPlaying();
    return;
  }
  // A copy, because song_ stays empty when a picked song cannot be planned; the conversion below
  // still needs its path.
  std::string song = song_;
  if (song.empty()) {
    if (PromptOpenFile(picker_, this, song, "XF midi files|*.mid|") == 0) return;
    // A song that cannot be planned is not shown; its conversion says why.
    ChooseSong(song, false);
    if (closeAfterWork_) return;  // closed while it was planned
  }
  std::vector<std::uint8_t> samples;
  {
    const BusyScope busy = Busy();
    // Converted as Convert would, into a file of its own that goes with it.
    QTemporaryDir folder;
    // The folder and the file in it are deleted at the end of this block, so the samples are read
    // into memory before that.
    const auto wave = folder.isValid() ? PathFromUtf8(folder.filePath(QStringLiteral("play.wav")).toStdString())
                                       : std::nullopt;
    if (!wave) {
      ShowMessage(Sjis("再生のための一時ファイルを作れませんでした。"));
      return;
    }
    // False means that a stop was asked for; nothing is played then, even if the file was
    // finished.
    if (!RunConversion(song, *wave)) return;
    samples = SamplesOfWaveFile(ReadWholeFile(*wave));
  }
  if (samples.empty()) return;  // the conversion has said why
  if (!audio_) audio_ = MakeSystemAudioOutput();
  if (!audio_->Start(std::move(samples))) {
    ShowMessage(Sjis("音を鳴らせる出力が見つかりませんでした。"));
    return;
  }
  playButton_->setText(QStringLiteral("停止"));
  // Shows the playhead at the start at once instead of one tick later.
  roll_->SetPlayhead(0);
  playTimer_->start();
}

// The switches as the options say (without storing them again).
void CLirabellConvDlg::ShowSwitches() {
  // Setting a box emits toggled, which would also make SetNatural() plan the song again.
  const QSignalBlocker quietNatural(naturalBox_);
  const QSignalBlocker quietBand(bandBox_);
  naturalBox_->setChecked(state_.options.natural);
  bandBox_->setChecked(state_.options.accompaniment && BandAvailable());
}

void CLirabellConvDlg::SetAccompaniment(bool accompaniment) { StoreAccompaniment(state_.options, accompaniment); }

void CLirabellConvDlg::SetNatural(bool natural) {
  StoreNaturalSinging(state_.options, natural);
  // The switch changes how the song is sung, so the roll is drawn from a new plan; that also stops
  // a playback of the old one.
  if (!song_.empty()) ChooseSong(song_);
}

void CLirabellConvDlg::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  // Takes exactly one local file and looks no further: whether it is a song shows when
  // ChooseSong() plans it.
  if (!busy_ && data->hasUrls() && data->urls().size() == 1 && data->urls().front().isLocalFile())
    event->acceptProposedAction();
}

void CLirabellConvDlg::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Tested again, since work may have begun after the drag entered the window.
  if (busy_ || urls.size() != 1 || !urls.front().isLocalFile()) return;
  event->acceptProposedAction();
  if (auto path = AcceptExternalPath(urls.front().toLocalFile().toStdString())) ChooseSong(*path);
}

// Runs one conversion and waits for it while the window keeps answering. The result says only that
// no stop was asked for, not that a file was written: a conversion that failed by itself gives
// true as well.
bool CLirabellConvDlg::RunConversion(const std::string& in, const std::string& out) {
  progress_ = std::make_unique<WorkProgress>();
  WorkProgress& progress = *progress_;
  cancelButton_->setEnabled(true);
  cancelButton_->show();
  workBar_->show();
  // Called before the timer starts, so that the text and the bar do not stand empty for the first
  // 100 ms.
  ShowProgress();
  progressTimer_->start();
  RunWhileEventsGoOn([this, &in, &out, &progress] { converter_(state_, in, out, progress); });
  progressTimer_->stop();
  // A stop asked for as the output was being written may come too late:
  // the conversion says whether it stopped.
  const bool cancelled = progress.Read().stage == WorkProgress::Stage::kStopped;
  // Kept apart from `cancelled`: a stop that came too late leaves a finished file and no message
  // about stopping, yet the caller is still told not to go on.
  const bool stopAsked = progress.StopRequested();
  // From here on ShowProgress() and CancelWork() do nothing, and done() no longer asks its
  // question.
  progress_.reset();
  cancelButton_->hide();
  workBar_->hide();
  workStatus_->setText(cancelled ? QStringLiteral("変換を中止しました。出力ファイルは書き出していません。") : QString());
  return !stopAsked;
}

void CLirabellConvDlg::ShowProgress() {
  if (!progress_) return;
  const WorkProgress::Figures figures = progress_->Read();
  // Goes before the stage, as the conversion may work on for a while before it notices the
  // request.
  if (progress_->StopRequested()) {
    workStatus_->setText(QStringLiteral("中止しています…"));
    return;
  }
  workStatus_->setText(ProgressText(figures));
  // The test for a total above 0 also protects the division below.
  const bool counted =
      (figures.stage == WorkProgress::Stage::kSinging || figures.stage == WorkProgress::Stage::kBand) &&
      figures.total > 0;
  if (!counted) {
    workBar_->setRange(0, 0);  // working, how far unknown
    return;
  }
  workBar_->setRange(0, 1000);
  // Multiplied before dividing, so the integer division keeps its steps: 30 of 120 notes give
  // 30000 / 120 = 250 of 1000.
  workBar_->setValue(static_cast<int>(std::clamp<std::int64_t>(figures.done * 1000 / figures.total, 0, 1000)));
}

// Only asks; the conversion stops when it next looks. While a song is merely being planned there
// is no progress_, so nothing is cancelled and the planning runs to its end.
void CLirabellConvDlg::CancelWork() {
  if (!progress_) return;
  progress_->RequestStop();
  cancelButton_->setEnabled(false);
  ShowProgress();
}

// The exit button, Escape and the close box all end up here, which makes it the one place that can
// hold back a close during work.
void CLirabellConvDlg::done(int result) {
  if (!busy_) {
    QDialog::done(result);
    return;
  }
  if (closeAfterWork_) return;  // asked already
  // Set only while a conversion runs. A close during planning is therefore not asked about; it
  // just waits for the plan.
  if (progress_) {
    QMessageBox question(QMessageBox::Question, QString::fromUtf8(layout::kMain.caption),
                         QStringLiteral("変換中です。変換を中止して閉じますか？\n（作りかけのファイルは残りません。）"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::No);
    // The question has an event loop of its own, so the conversion goes on behind it and busy_
    // must be read again afterwards.
    if (runner_(question) != QMessageBox::Yes) return;
  }
  if (!busy_) {
    // The work ended while the question was open.
    QDialog::done(result);
    return;
  }
  // Stored before the stop is requested; ShowBusy() picks it up when the work ends and closes with
  // this result.
  closeAfterWork_ = result;
  CancelWork();
}

void CLirabellConvDlg::contextMenuEvent(QContextMenuEvent* event) {
  windowMenu_->exec(event->globalPos());
  event->accept();
}

void CLirabellConvDlg::OnConvert() {
  if (busy_) return;
  std::string input;
  if (PromptOpenFile(picker_, this, input, "XF midi files|*.mid|") == 0) return;
  // The roll shows the song while its output is chosen.
  ChooseSong(input, false);
  if (closeAfterWork_) return;  // closed while it was planned
  std::string output;
  if (PromptSaveFile(picker_, this, output) == 0) return;
  // ChooseSong() has stopped the sound only if the song could be planned; here it stops in either
  // case.
  StopPlaying();
  const BusyScope busy = Busy();
  RunConversion(input, output);
}

void CLirabellConvDlg::OnSettings() {
  if (busy_) return;
  {
    // The dialog holds a bare pointer to the voice list, so it lives in a block of its own and is
    // gone before LoadVoiceLists() changes the state.
    CConfigDlg dialog(state_.config, state_.options, state_.voiceList.get(), picker_, this);
    runner_(dialog);
  }
  // Whatever way the dialog was closed, the lists follow the record.
  LoadVoiceLists(JoinPath(state_.config.Folder(), "voice.csv"), state_);
  ShowSwitches();
  // The voice or the natural switch may have changed what the song sings.
  if (!song_.empty()) ChooseSong(song_, false);
}

void CLirabellConvDlg::OnAbout() {
  CAboutDlg dialog(this);
  // Goes through runner_, as the settings dialog and the question in done() do; by default that is
  // exec().
  runner_(dialog);
}

}  // namespace lirabell
