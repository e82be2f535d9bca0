// A long conversion in the window (natural singing, with the band when a
// SoundFont is installed): the window keeps answering while it runs, its
// progress moves, Cancel stops it within a second and leaves no file, and a
// close asked for meanwhile cancels it and closes the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "window/control_ids.h"
#include "window/lirabell_conv_dlg.h"
#include "band/band_options.h"
#include "band/band_render.h"
#include "platform/cp932.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"
#include "window_fixture.h"

namespace lirabell::test {
namespace {

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// Presses and releases the left button in the middle of `widget`, posted
// to the event queue as the system posts a user's click.
void PostClick(QWidget& widget) {
  const QPointF at(widget.width() / 2.0, widget.height() / 2.0);
  const QPointF global = widget.mapToGlobal(at);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(&widget, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                         type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                         Qt::NoModifier));
  }
}

class LongConversionTest : public WindowTest {
 protected:
  LongConversionTest() {
    // One voice singing か from a second of a 440 Hz tone with its octave.
    std::filesystem::create_directories(library.File("voice"));
    WriteText(library.File("voice.csv"), J("うた,voice\r\n"));
    WriteText(library.File("voice/samples.txt"), J("ka.wav,か,69\r\n"));
    std::vector<std::int16_t> tone(44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * i / 44100.0) +
                                          2000 * std::sin(2 * M_PI * 880 * i / 44100.0));
    WriteBytes(library.File("voice/ka.wav"), MakeWav(tone, 1, 44100));
    WriteStartSettings(library.path());
    // Twenty minutes of song: 2400 notes of a quarter second, a quarter
    // second apart, a bass note under every fourth.
    TrackBuilder melody, lyrics;
    melody.Tempo(0, 500000).Program(0, 1, 33);
    std::uint32_t rest = 0;
    for (int n = 0; n < 2400; ++n) {
      melody.NoteOn(rest, 0, 69 + n % 5, 100);
      if (n % 4 == 0) melody.NoteOn(0, 1, 45, 100);
      melody.NoteOff(240, 0, 69 + n % 5);
      if (n % 4 == 0) melody.NoteOff(0, 1, 45);
      lyrics.Lyric(n == 0 ? 0 : 480, J("か"));
      rest = 240;
    }
    melody.EndOfTrack(480);
    lyrics.EndOfTrack(0);
    song = work.File("song.mid");
    WriteSong(song, MakeSongFile(melody.bytes(), MinimalXfih(), lyrics.bytes()));
    std::filesystem::create_directories(work.File("out"));
    out = work.File("out/sung.wav");
    WriteBytes(out, old);
  }

  // A window singing naturally, with the band when there is one.
  std::unique_ptr<CLirabellConvDlg> MakeWindow() {
    auto window = std::make_unique<CLirabellConvDlg>(picker);
    // Empty dictionaries: nothing to look up, nothing to report.
    WriteText(work.File("kanji.csv"), "");
    WriteText(work.File("english.csv"), "");
    window->State().startDirectory = *PathFromUtf8(work.path());
    window->findChild<QCheckBox*>(QString::fromLatin1(ids::kMainNatural))->setChecked(true);
    if (BandAvailable() && std::filesystem::exists(kDefaultSoundFont))
      window->findChild<QCheckBox*>(QString::fromLatin1(ids::kAccompaniment))->setChecked(true);
    window->show();
    picker.openAnswer = song;
    picker.saveAnswer = out;
    return window;
  }

  // The output's folder holds the old file as it was, and nothing else (no
  // temporary, no stem).
  void ExpectOnlyTheOldFile() {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(work.File("out")))
      files[entry.path().filename().string()] = ReadBytes(entry.path().string());
    EXPECT_EQ(files, (std::map<std::string, std::vector<std::uint8_t>>{{"sung.wav", old}}));
  }

  TempDir work;
  std::string song, out;
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
};

TEST_F(LongConversionTest, TheWindowAnswersItsProgressMovesAndCancelLeavesNoFile) {
  auto window = MakeWindow();
  auto* cancel = window->findChild<QPushButton*>(QString::fromLatin1(ids::kCancelWork));
  auto* bar = window->findChild<QProgressBar*>(QString::fromLatin1(ids::kWorkProgress));
  auto* status = window->findChild<QLabel*>(QString::fromLatin1(ids::kWorkStatus));
  ASSERT_NE(cancel, nullptr);
  ASSERT_NE(bar, nullptr);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(cancel->isHidden());
  PaintCounter barPaints;
  bar->installEventFilter(&barPaints);

  // Every 20 ms while the conversion runs: how long since the last tick,
  // where the progress stands, and (once it has moved a few times) a
  // user's click on Cancel and a timer posted beside it.
  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = -1, worstGap = 0;
  std::set<std::pair<int, std::int64_t>> positions;
  qint64 clickPosted = -1, clickAnswered = -1, timerPosted = -1, timerFired = -1;
  bool cancelShown = false;
  QTimer probe;
  probe.setInterval(20);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (!window->Progress()) return;  // not converting (yet)
    const qint64 now = clock.elapsed();
    if (lastTick >= 0) worstGap = std::max(worstGap, now - lastTick);
    lastTick = now;
    const WorkProgress::Figures figures = window->Progress()->Read();
    if (figures.stage == WorkProgress::Stage::kSinging || figures.stage == WorkProgress::Stage::kBand)
      if (figures.done > 0) positions.insert({static_cast<int>(figures.stage), figures.done});
    if (positions.size() >= 3 && clickPosted < 0) {
      cancelShown = cancel->isVisible() && cancel->isEnabled() && bar->isVisible();
      timerPosted = clickPosted = clock.elapsed();
      QTimer::singleShot(0, window.get(), [&] { timerFired = clock.elapsed(); });
      PostClick(*cancel);
    }
  });
  QObject::connect(cancel, &QPushButton::clicked, [&] { clickAnswered = clock.elapsed(); });
  probe.start();
  window->findChild<QPushButton*>(QString::fromLatin1(ids::kConvert))->click();  // returns once it has stopped
  const qint64 ended = clock.elapsed();
  probe.stop();

  ASSERT_GE(clickPosted, 0) << "the conversion ended before its progress had moved three times";
  EXPECT_TRUE(cancelShown);
  EXPECT_GE(lastTick, 0);
  EXPECT_LT(worstGap, 100) << "a 20 ms timer waited this long while the conversion ran";
  EXPECT_GE(timerFired - timerPosted, 0);
  EXPECT_LT(timerFired - timerPosted, 100);
  ASSERT_GE(clickAnswered, 0) << "the click on Cancel was not answered";
  EXPECT_LT(clickAnswered - clickPosted, 100);
  EXPECT_LT(ended - clickAnswered, 1000) << "Cancel took this long to stop the conversion";
  EXPECT_GE(barPaints.paints, 2) << "the progress bar was not repainted as it moved";
  ExpectOnlyTheOldFile();
  // The window is ready again and says what happened; nothing was reported.
  EXPECT_FALSE(window->IsBusy());
  EXPECT_EQ(window->Progress(), nullptr);
  EXPECT_TRUE(cancel->isHidden());
  EXPECT_TRUE(status->text().contains(QStringLiteral("中止")));
  EXPECT_TRUE(window->findChild<QPushButton*>(QString::fromLatin1(ids::kConvert))->isEnabled());
  EXPECT_TRUE(sink.entries.empty()) << testing::PrintToString(sink.Utf8Texts());
}

TEST_F(LongConversionTest, ClosingTheWindowDuringAConversionAsksAndCancelsIt) {
  auto window = MakeWindow();
  int questions = 0;
  window->SetDialogRunner([&](QDialog& dialog) {
    ++questions;
    EXPECT_NE(qobject_cast<QMessageBox*>(&dialog), nullptr);
    return static_cast<int>(QMessageBox::Yes);
  });
  QTimer probe;
  probe.setInterval(20);
  bool closed = false;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (closed || !window->Progress() || window->Progress()->Read().done == 0) return;
    closed = true;
    window->close();
  });
  probe.start();
  QElapsedTimer clock;
  clock.start();
  window->findChild<QPushButton*>(QString::fromLatin1(ids::kConvert))->click();
  const qint64 converted = clock.elapsed();
  probe.stop();
  ASSERT_TRUE(closed) << "the conversion ended before it could be closed";
  EXPECT_EQ(questions, 1);
  // The window closes once the conversion has stopped.
  QCoreApplication::processEvents();
  EXPECT_FALSE(window->isVisible());
  EXPECT_LT(converted, 60000);
  ExpectOnlyTheOldFile();
  EXPECT_TRUE(sink.entries.empty()) << testing::PrintToString(sink.Utf8Texts());
}

}  // namespace
}  // namespace lirabell::test
