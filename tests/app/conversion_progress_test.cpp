// A conversion watched from another thread (sing/conversion.h's progress):
// it tells its stages and the notes sung and band frames rendered in order,
// writes the same file as without a watcher, and when asked to stop midway
// leaves no output, no temporary and no stem, an old file at the output's
// path as it was, and no message.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

#include "app/app_state.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "band/band_options.h"
#include "band/band_render.h"
#include "platform/messages.h"
#include "platform/work_progress.h"
#include "sing/conversion.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::TrackBuilder;
using Stage = WorkProgress::Stage;

// The song's notes: more than two of the plain mix's windows of 64.
constexpr int kNotes = 160;

struct Mode {
  const char* what;
  bool natural = false;
  bool band = false;
  int echoDelay = 0;  // 1/100 s; with a level of 30 %
  const char* outName = "out.wav";
  Stage stopIn = Stage::kSinging;  // the stage whose second report asks to stop
};

class ConversionProgressTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteText(box_.Work() + "/kanji.csv", "");
    test::WriteText(box_.Work() + "/english.csv", "");
    box_.MakeLibrary("ka.wav," + J("か") + ",69\r\n");
    std::vector<std::int16_t> tone(44100);
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<std::int16_t>(6000 * std::sin(2 * std::numbers::pi * 440 * i / 44100.0) +
                                          2000 * std::sin(2 * std::numbers::pi * 880 * i / 44100.0));
    test::WriteBytes(box_.VoiceFolder() + "/ka.wav", test::MakeWav(tone, 1, 44100));
    box_.WriteSettings();
    // kNotes notes of a quarter second with a quarter-second rest after each
    // (so that natural singing sings them one by one), a bass note under
    // every fourth.
    TrackBuilder melody, lyrics;
    melody.Tempo(0, 500000).Program(0, 1, 33);
    std::uint32_t rest = 0;
    for (int n = 0; n < kNotes; ++n) {
      melody.NoteOn(rest, 0, 69 + n % 5, 100);
      if (n % 4 == 0) melody.NoteOn(0, 1, 45, 100);
      melody.NoteOff(240, 0, 69 + n % 5);
      if (n % 4 == 0) melody.NoteOff(0, 1, 45);
      lyrics.Lyric(n == 0 ? 0 : 480, J("か"));
      rest = 240;
    }
    melody.EndOfTrack(480);
    lyrics.EndOfTrack(0);
    song_ = box_.dir().File("song.mid");
    test::WriteSong(song_, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
    state_ = std::make_unique<AppState>();
    RunStartup(*state_);
  }
  void TearDown() override {
    if (state_) state_->Shutdown();
  }

  static std::vector<Mode> Modes() {
    std::vector<Mode> modes = {
        {"one lyric per note, written behind the mix"},
        {"one lyric per note with an echo", false, false, 20},
        {"natural singing", true},
    };
    // FLAC and the band need the band's libraries (the Windows build has none).
    if (BandAvailable()) modes.push_back({"natural singing into FLAC", true, false, 0, "out.flac"});
    if (BandAvailable() && std::filesystem::exists(kDefaultSoundFont))
      modes.push_back({"natural singing with the band, stopped in the band", true, true, 0, "out.wav", Stage::kBand});
    return modes;
  }

  ConversionReport Convert(const Mode& mode, const std::string& out, WorkProgress* progress) {
    ConvertOptions options;
    options.dictionaryFolder = state_->startDirectory;
    options.natural = mode.natural;
    options.band.accompaniment = mode.band;
    options.band.stems = mode.band;
    options.progress = progress;
    Echo echo;
    echo.delay = mode.echoDelay;
    echo.level = mode.echoDelay > 0 ? 30 : 0;
    echo.repeats = mode.echoDelay > 0 ? 2 : 0;
    return ConvertSong(song_, out, VoiceOf(*state_), echo, options);
  }

  // The files of the output's folder, by name.
  std::map<std::string, std::vector<std::uint8_t>> Files(const std::string& folder) const {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      files[entry.path().filename().string()] = test::ReadBytes(entry.path().string());
    return files;
  }

  test::AppSandbox box_;
  RecordingSink sink_;
  ScopedMessageSink scope_{&sink_};
  std::string song_;
  std::unique_ptr<AppState> state_;
};

TEST_F(ConversionProgressTest, TellsItsStagesInOrderAndWritesTheSameFileAsWithoutAWatcher) {
  for (const Mode& mode : Modes()) {
    SCOPED_TRACE(mode.what);
    const std::string plainFolder = box_.dir().File(std::string("plain-") + mode.what);
    const std::string watchedFolder = box_.dir().File(std::string("watched-") + mode.what);
    std::filesystem::create_directories(plainFolder);
    std::filesystem::create_directories(watchedFolder);
    ASSERT_TRUE(Convert(mode, plainFolder + "/" + mode.outName, nullptr).written);

    WorkProgress progress;
    std::vector<WorkProgress::Figures> told;
    progress.SetListener([&told](const WorkProgress::Figures& figures) { told.push_back(figures); });
    const ConversionReport report = Convert(mode, watchedFolder + "/" + mode.outName, &progress);
    EXPECT_TRUE(report.written);
    EXPECT_FALSE(report.cancelled);
    EXPECT_NE(progress.Read().stage, Stage::kStopped);
    EXPECT_EQ(Files(watchedFolder), Files(plainFolder));

    // Planning, then the notes sung (counting up to all of them), then the
    // band's frames (counting up to the song's length) when it plays.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.front().stage, Stage::kPlanning);
    std::map<Stage, WorkProgress::Figures> last;
    Stage stage = Stage::kPlanning;
    for (const WorkProgress::Figures& figures : told) {
      EXPECT_GE(static_cast<int>(figures.stage), static_cast<int>(stage));
      if (figures.stage == stage && last.count(stage)) {
        EXPECT_GE(figures.done, last[stage].done);
      }
      stage = figures.stage;
      last[stage] = figures;
      EXPECT_LE(figures.done, figures.total);
    }
    EXPECT_EQ(last[Stage::kSinging].done, kNotes);
    EXPECT_EQ(last[Stage::kSinging].total, kNotes);
    // The song lasts 480 ticks a note less the last rest, and 480 ticks
    // more: 960 ticks a second.
    const std::int64_t songFrames = std::int64_t{kNotes * 480 - 240 + 480} * 44100 / 960;
    if (mode.band) {
      EXPECT_EQ(last[Stage::kBand].done, songFrames);
      EXPECT_EQ(last[Stage::kBand].total, songFrames);
    } else {
      EXPECT_EQ(last.count(Stage::kBand), 0u);
    }
    EXPECT_TRUE(sink_.entries.empty()) << testing::PrintToString(sink_.Utf8Texts());
  }
}

TEST_F(ConversionProgressTest, StoppedMidwayLeavesNoFileAndAnOldOneAsItWas) {
  for (const Mode& mode : Modes()) {
    SCOPED_TRACE(mode.what);
    const std::string folder = box_.dir().File(std::string("stopped-") + mode.what);
    std::filesystem::create_directories(folder);
    const std::string out = folder + "/" + mode.outName;
    for (const bool oldFile : {false, true}) {
      SCOPED_TRACE(oldFile ? "over an old file" : "no file before");
      const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
      if (oldFile) test::WriteBytes(out, old);
      WorkProgress progress;
      int reports = 0;
      progress.SetListener([&](const WorkProgress::Figures& figures) {
        if (figures.stage == mode.stopIn && ++reports == 2) progress.RequestStop();
      });
      const ConversionReport report = Convert(mode, out, &progress);
      EXPECT_EQ(reports, 2) << "the stop was asked for once, and nothing was told after it";
      EXPECT_TRUE(report.cancelled);
      EXPECT_EQ(progress.Read().stage, Stage::kStopped);
      EXPECT_FALSE(report.written);
      const auto files = Files(folder);
      if (oldFile) {
        EXPECT_EQ(files, (std::map<std::string, std::vector<std::uint8_t>>{{mode.outName, old}}));
      } else {
        EXPECT_TRUE(files.empty()) << files.size() << " files, the first " << files.begin()->first;
      }
      EXPECT_TRUE(sink_.entries.empty()) << testing::PrintToString(sink_.Utf8Texts());
    }
  }
}

}  // namespace
}  // namespace lirabell
