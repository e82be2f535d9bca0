// The main window's roll and player: a chosen song shows its plan, Play
// converts it into a temporary file and plays it with a moving playhead, a
// song dropped on the window is chosen, and the natural switch is kept; the
// window program's painter draws --plan-picture as PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <filesystem>
#include <sstream>

#include "app/cli.h"
#include "app/options_file.h"
#include "window/lirabell_conv_dlg.h"
#include "window/plan_roll.h"
#include "window/song_player.h"
#include "window/svg_png_painter.h"
#include "platform/cp932.h"
#include "support/song_builder.h"
#include "window_fixture.h"

namespace lirabell::test {
namespace {

class FakeAudio : public AudioOutput {
 public:
  bool Start(std::vector<std::uint8_t> samples) override {
    played = std::move(samples);
    playing = true;
    ++starts;
    return true;
  }
  void Stop() override { playing = false; }
  bool Playing() const override { return playing; }
  std::int64_t PlayedUs() const override { return playedUs; }

  std::vector<std::uint8_t> played;
  bool playing = false;
  int starts = 0;
  std::int64_t playedUs = 0;
};

// A 16-bit stereo 44.1 kHz WAV file of `frames` frames counting up.
std::vector<std::uint8_t> Wave(std::uint32_t frames) {
  auto le = [](std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  std::vector<std::uint8_t> w = {'R', 'I', 'F', 'F'};
  le(w, 36 + frames * 4, 4);
  for (char c : std::string("WAVEfmt ")) w.push_back(static_cast<std::uint8_t>(c));
  le(w, 16, 4), le(w, 1, 2), le(w, 2, 2), le(w, 44100, 4), le(w, 44100 * 4, 4), le(w, 4, 2), le(w, 16, 2);
  for (char c : std::string("data")) w.push_back(static_cast<std::uint8_t>(c));
  le(w, frames * 4, 4);
  for (std::uint32_t i = 0; i < frames * 4; ++i) w.push_back(static_cast<std::uint8_t>(i));
  return w;
}

class RollPlayerTest : public WindowTest {
 protected:
  RollPlayerTest() {
    MakeLibrary(library.path());
    WriteStartSettings(library.path());
    // か さ / た ん: two lyric lines of two notes.
    const std::vector<std::string> lyrics = {J("か"), J("さ") + "/", J("た"), J("ん") + "/"};
    TrackBuilder melody, words;
    for (std::size_t i = 0; i < lyrics.size(); ++i) {
      melody.NoteOn(0, 0, 60 + static_cast<int>(i), 100).NoteOff(480, 0, 60 + static_cast<int>(i));
      words.Lyric(i == 0 ? 0 : 480, lyrics[i]);
    }
    melody.EndOfTrack(0);
    words.EndOfTrack(480);
    song = work.File("song.mid");
    WriteSong(song, MakeSongFile(melody.bytes(), MinimalXfih(), words.bytes()));
  }

  // A window whose conversions write a 1-second WAV and are recorded, and
  // whose sound goes to `audio`.
  std::unique_ptr<CLirabellConvDlg> MakeWindow() {
    auto window = std::make_unique<CLirabellConvDlg>(picker);
    window->SetConverter([this](AppState&, const std::string& in, const std::string& out, WorkProgress&) {
      conversions.push_back({in, out});
      WriteBytes(Cp932ToUtf8Lossy(out), Wave(44100));
    });
    auto fake = std::make_unique<FakeAudio>();
    audio = fake.get();
    window->SetAudioOutput(std::move(fake));
    return window;
  }

  TempDir work;
  std::string song;
  std::vector<std::pair<std::string, std::string>> conversions;
  FakeAudio* audio = nullptr;
};

// A WAV's samples as the player takes them: only a 16-bit stereo 44.1 kHz
// file gives any, whole frames of its data chunk, and no chunk is read past
// the file's end.
TEST(SamplesOfWaveFile, TakesWholeFramesOfTheDataChunkOfOurFormatOnly) {
  const auto chunk = [](const char* id, std::vector<std::uint8_t> body, std::uint32_t size) {
    std::vector<std::uint8_t> out(id, id + 4);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(size >> shift));
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  const auto fmt = [&](std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    std::vector<std::uint8_t> body = {1, 0, static_cast<std::uint8_t>(channels), 0};
    for (int shift = 0; shift < 32; shift += 8) body.push_back(static_cast<std::uint8_t>(rate >> shift));
    body.insert(body.end(), {0, 0, 0, 0, 4, 0, static_cast<std::uint8_t>(bits), 0});
    return chunk("fmt ", body, 16);
  };
  const auto wave = [](std::vector<std::vector<std::uint8_t>> chunks) {
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
  };
  const std::vector<std::uint8_t> eight = {1, 2, 3, 4, 5, 6, 7, 8};
  const std::vector<std::uint8_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> samples;
  };
  const std::vector<Case> cases = {
      {"ours", wave({fmt(2, 44100, 16), chunk("data", eight, 8)}), eight},
      {"an odd chunk before the data", wave({fmt(2, 44100, 16), chunk("LIST", {9}, 1), {0}, chunk("data", eight, 8)}),
       eight},
      {"a part frame at the end", wave({fmt(2, 44100, 16), chunk("data", ten, 10)}), eight},
      {"a data size past the file's end", wave({fmt(2, 44100, 16), chunk("data", ten, 0xFFFFFFF0u)}), eight},
      {"mono", wave({fmt(1, 44100, 16), chunk("data", eight, 8)}), {}},
      {"48 kHz", wave({fmt(2, 48000, 16), chunk("data", eight, 8)}), {}},
      {"data before its format", wave({chunk("data", eight, 8), fmt(2, 44100, 16)}), {}},
      {"a chunk size past the file's end", wave({chunk("LIST", {}, 0xFFFFFFFFu), fmt(2, 44100, 16)}), {}},
      {"not a WAV", {'R', 'I', 'F', 'F'}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SamplesOfWaveFile(c.file), c.samples) << c.what;
}

TEST_F(RollPlayerTest, PlayAsksForASongShowsItsRollAndPlaysItWithAMovingPlayhead) {
  auto window = MakeWindow();
  window->show();
  auto* play = window->findChild<QPushButton*>(QStringLiteral("play"));
  auto* roll = window->findChild<PlanRollView*>(QStringLiteral("roll"));
  ASSERT_NE(play, nullptr);
  ASSERT_NE(roll, nullptr);
  EXPECT_TRUE(roll->isHidden());
  const QSize small = window->size();

  picker.openAnswer = song;
  play->click();
  EXPECT_EQ(picker.openCalls, 1);
  EXPECT_EQ(picker.saveCalls, 0);  // nothing is saved to play
  EXPECT_EQ(window->ChosenSong(), *PathFromUtf8(song));
  EXPECT_FALSE(roll->isHidden());
  EXPECT_TRUE(roll->HasPlan());
  EXPECT_EQ(roll->Layout().rows.size(), 2u);
  // Its words are the window's Japanese ones, not the picture's English.
  for (const std::string& label : RollTexts().kinds) EXPECT_NE(roll->Picture().find(label), std::string::npos);
  for (const std::string& label : PlanTexts{}.kinds) EXPECT_EQ(roll->Picture().find(label), std::string::npos);
  // The roll stands above the buttons; the window grew to hold it.
  EXPECT_LT(roll->geometry().bottom(), window->findChild<QPushButton*>(QStringLiteral("1000"))->y());
  EXPECT_GT(window->height(), small.height());

  // Converted into a temporary file, which is gone again; its samples play.
  ASSERT_EQ(conversions.size(), 1u);
  EXPECT_EQ(conversions[0].first, *PathFromUtf8(song));
  EXPECT_FALSE(Exists(Cp932ToUtf8Lossy(conversions[0].second)));
  const std::vector<std::uint8_t> wave = Wave(44100);
  EXPECT_EQ(audio->played, std::vector<std::uint8_t>(wave.begin() + 44, wave.end()));
  EXPECT_TRUE(window->IsPlaying());
  EXPECT_EQ(play->text(), QString::fromUtf8("停止"));

  // The playhead follows the sound: half-way through the first line it
  // stands half-way along the first row.
  const RollRow& first = roll->Layout().rows[0];
  audio->playedUs = (first.fromUs + first.toUs) / 2;
  window->FollowPlayback();
  ASSERT_TRUE(roll->ShownPlayhead().has_value());
  EXPECT_NEAR(roll->ShownPlayhead()->x, roll->Layout().left + roll->Layout().rollWidth / 2, 1.0);
  EXPECT_EQ(roll->ShownPlayhead()->top, first.rollTop);

  // Stop, and at the end of the sound the player stops by itself.
  play->click();
  EXPECT_FALSE(window->IsPlaying());
  EXPECT_FALSE(audio->playing);
  EXPECT_FALSE(roll->ShownPlayhead().has_value());
  EXPECT_EQ(play->text(), QString::fromUtf8("再生"));
  play->click();  // the chosen song again, without asking
  EXPECT_EQ(picker.openCalls, 1);
  EXPECT_EQ(audio->starts, 2);
  audio->playing = false;
  window->FollowPlayback();
  EXPECT_FALSE(window->IsPlaying());
  EXPECT_EQ(play->text(), QString::fromUtf8("再生"));
  EXPECT_TRUE(sink.entries.empty()) << testing::PrintToString(sink.Utf8Texts());
}

TEST_F(RollPlayerTest, ADroppedSongIsChosenAndConvertShowsItsSongToo) {
  auto window = MakeWindow();
  window->show();
  auto drop = [&](const std::string& utf8Path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(utf8Path))});
    // Delivered to the window itself, as the drag and drop of the display
    // system would after the window accepted the drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(window.get())->event(&enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(window.get())->event(&event);
  };
  // Not a song: its message, nothing chosen.
  const std::string text = work.File("notes.txt");
  WriteText(text, "hello");
  drop(text);
  EXPECT_TRUE(window->ChosenSong().empty()) << window->ChosenSong();
  EXPECT_FALSE(sink.entries.empty());
  sink.entries.clear();
  drop(song);
  EXPECT_EQ(window->ChosenSong(), *PathFromUtf8(song));
  EXPECT_FALSE(window->Roll()->isHidden());
  EXPECT_TRUE(conversions.empty());  // choosing converts nothing
  sink.entries.clear();  // the dictionaries this test has none of

  // Convert's open dialog chooses the song it converts (shown while the
  // output is asked for), and a song that fails says so once, from the
  // conversion, not from the roll.
  const std::string other = work.File("other.mid");
  std::filesystem::copy_file(song, other);
  picker.openAnswer = other;
  picker.saveAnswer = std::nullopt;
  window->findChild<QPushButton*>(QStringLiteral("1000"))->click();
  EXPECT_EQ(window->ChosenSong(), *PathFromUtf8(other));
  picker.openAnswer = work.File("missing.mid");
  window->findChild<QPushButton*>(QStringLiteral("1000"))->click();
  EXPECT_TRUE(sink.entries.empty());
  EXPECT_EQ(window->ChosenSong(), *PathFromUtf8(other));
}

TEST_F(RollPlayerTest, TheNaturalAndAccompanimentSwitchesAreKeptInTheOptionsFile) {
  auto window = MakeWindow();
  auto* natural = window->findChild<QCheckBox*>(QStringLiteral("natural"));
  ASSERT_NE(natural, nullptr);
  EXPECT_FALSE(natural->isChecked());
  ASSERT_TRUE(window->ChooseSong(*PathFromUtf8(song)));
  natural->setChecked(true);
  EXPECT_TRUE(window->State().options.natural);
  EXPECT_TRUE(ReadOptionsFile(OptionsFilePath()).natural);
  natural->setChecked(false);
  EXPECT_FALSE(ReadOptionsFile(OptionsFilePath()).natural);
  EXPECT_TRUE(window->Roll()->HasPlan());
  // The accompaniment switch beside it, kept in the same file.
  auto* band = window->findChild<QCheckBox*>(QStringLiteral("accompaniment"));
  ASSERT_NE(band, nullptr);
  EXPECT_FALSE(band->isChecked());
  band->setChecked(true);
  EXPECT_TRUE(ReadOptionsFile(OptionsFilePath()).accompaniment);
  EXPECT_FALSE(ReadOptionsFile(OptionsFilePath()).natural);
}

TEST_F(RollPlayerTest, ThePainterDrawsThePlanPictureAsPng) {
  QtSvgPngPainter painter;
  ScopedPngPainter installed(&painter);
  const std::string png = work.File("plan.png");
  std::ostringstream out;
  const CommandResult result = RunCommandLine({"--plan-picture", png, song}, out);
  ASSERT_EQ(result.kind, CommandKind::Run);
  EXPECT_EQ(result.exitStatus, 0);
  QImage image;
  ASSERT_TRUE(image.load(QString::fromStdString(png), "PNG"));
  EXPECT_EQ(image.width(), 1600);
  EXPECT_GT(image.height(), 200);
  // Not blank: the notes' bars are coloured (here red: the voice has no
  // row for their syllables), the rest white and greys.
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (std::abs(c.red() - c.green()) > 60 || std::abs(c.green() - c.blue()) > 60) ++coloured;
    }
  EXPECT_GT(coloured, 4 * 700 * 5);

  // Without a painter the command is the window program's to run.
  ScopedPngPainter none(nullptr);
  EXPECT_EQ(RunCommandLine({"--plan-picture", work.File("other.png"), song}, out).kind, CommandKind::WindowProgram);
  EXPECT_FALSE(Exists(work.File("other.png")));
}

TEST_F(RollPlayerTest, TheRollsTitleAndLegendStayInViewAsThePlayheadMovesDown) {
  // Sixteen lyric lines: a roll taller than its view.
  TrackBuilder melody, words;
  for (int i = 0; i < 32; ++i) {
    melody.NoteOn(0, 0, 60 + i % 5, 100).NoteOff(480, 0, 60 + i % 5);
    words.Lyric(i == 0 ? 0 : 480, J(i % 2 ? "さ/" : "か"));
  }
  melody.EndOfTrack(0);
  words.EndOfTrack(480);
  const std::string tall = work.File("tall.mid");
  WriteSong(tall, MakeSongFile(melody.bytes(), MinimalXfih(), words.bytes()));
  auto window = MakeWindow();
  window->show();
  picker.openAnswer = tall;
  window->findChild<QPushButton*>(QStringLiteral("play"))->click();
  auto* roll = window->findChild<PlanRollView*>(QStringLiteral("roll"));
  ASSERT_NE(roll, nullptr);
  ASSERT_EQ(roll->Layout().rows.size(), 16u);
  QApplication::processEvents();
  const double scale = roll->viewport()->width() / roll->Layout().width;
  const int header = static_cast<int>(roll->Layout().rows.front().top * scale);
  ASSERT_GT(header, 20);
  const QImage before = roll->viewport()->grab().toImage();

  const RollRow& last = roll->Layout().rows.back();
  audio->playedUs = (last.fromUs + last.toUs) / 2;
  window->FollowPlayback();
  QApplication::processEvents();
  const int scrolled = roll->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  // The playhead is below the header, and the header is what it was.
  EXPECT_GE(roll->ShownPlayhead()->top * scale - scrolled, header);
  EXPECT_LE(roll->ShownPlayhead()->bottom * scale - scrolled, roll->viewport()->height());
  const QImage after = roll->viewport()->grab().toImage();
  EXPECT_EQ(after.copy(0, 0, after.width(), header - 2), before.copy(0, 0, before.width(), header - 2));
}

}  // namespace
}  // namespace lirabell::test
