#include <gtest/gtest.h>

#include "app/app_state.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "platform/byte_order.h"
#include "platform/messages.h"
#include "render/note_render.h"
#include "render/reverb.h"
#include "render/sample_cache.h"
#include "render/wave_data.h"
#include "sing/melody_plan.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::TrackBuilder;

// Sample values with odd and negative numbers, so that halving shows its
// truncation toward zero.
std::vector<std::int16_t> Ramp(int count) {
  std::vector<std::int16_t> s(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i % 201) * 301 - 30001);
  return s;
}

std::int16_t OutputSample(const std::vector<std::uint8_t>& file, std::size_t index) {
  std::size_t at = 44 + 2 * index;
  return GetSample(file.data() + at);
}

class ConversionTest : public testing::Test {
 protected:
  void SetUp() override {
    // Empty dictionaries: nothing to look up, nothing to report.
    test::WriteText(box_.Work() + "/kanji.csv", "");
    test::WriteText(box_.Work() + "/english.csv", "");
  }
  std::string Song(const test::Bytes& bytes) {
    std::string path = box_.dir().File("song.mid");
    test::WriteSong(path, bytes);
    return path;
  }
  // The conversion as the command line starts it from the settings.
  static ConversionReport Convert(const AppState& state, const std::string& song, const std::string& out) {
    ConvertOptions options;
    options.dictionaryFolder = state.startDirectory;
    return ConvertSong(song, out, VoiceOf(state), EchoOf(state.config), options);
  }
  test::AppSandbox box_;
  RecordingSink sink_;
  ScopedMessageSink scope_{&sink_};
};

TEST_F(ConversionTest, SingsANoteWithItsSampleHalvedInBothChannels) {
  box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
  auto sample = Ramp(22050);  // exactly the note's 0.5 s: no stretch
  test::WriteBytes(box_.VoiceFolder() + "/ka.wav", test::MakeWav(sample, 1, 44100));
  box_.WriteSettings();
  TrackBuilder melody;
  melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack(480);
  TrackBuilder lyrics;
  lyrics.Lyric(0, J("か")).EndOfTrack(960);
  std::string song = Song(test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
  std::string out = box_.dir().File("out.wav");

  AppState state;
  RunStartup(state);
  ConversionReport report = Convert(state, song, out);
  state.Shutdown();

  EXPECT_TRUE(sink_.entries.empty()) << sink_.Utf8Texts()[0];
  ASSERT_TRUE(report.written);
  ASSERT_EQ(report.plan.lines.size(), 1u);
  EXPECT_TRUE(report.plan.lines[0].rendered);
  auto file = test::ReadBytes(out);
  ASSERT_EQ(file.size(), 44u + 176400u);
  for (std::size_t i = 0; i < sample.size(); ++i) {
    std::int16_t expected = static_cast<std::int16_t>(sample[i] / 2);
    ASSERT_EQ(OutputSample(file, 2 * i), expected) << i;
    ASSERT_EQ(OutputSample(file, 2 * i + 1), expected) << i;
  }
  for (std::size_t i = 2 * sample.size(); i < 88200; ++i) ASSERT_EQ(OutputSample(file, i), 0) << i;
  EXPECT_EQ(test::ReadBytes(box_.SettingsFile()).size(), 276u);
}

TEST_F(ConversionTest, SilentSongLastsItsExactLength) {
  box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
  box_.WriteSettings();
  // Tempo 400,000 us per quarter, end of track at 1440 ticks of 480: 1.2 s.
  TrackBuilder melody;
  melody.Tempo(0, 400000).NoteOn(0, 1, 60, 100).NoteOff(480, 1, 60).EndOfTrack(960);
  TrackBuilder lyrics;
  lyrics.Lyric(0, J("か")).EndOfTrack(0);
  std::string song = Song(test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
  std::string out = box_.dir().File("out.wav");
  AppState state;
  RunStartup(state);
  ConversionReport report = Convert(state, song, out);
  ASSERT_TRUE(report.written);
  auto file = test::ReadBytes(out);
  ASSERT_EQ(file.size(), 44u + 211680u);
  EXPECT_EQ(file[4] | file[5] << 8 | file[6] << 16, 211680 + 36);
  EXPECT_EQ(file[40] | file[41] << 8 | file[42] << 16, 211680);
  for (std::size_t i = 44; i < file.size(); ++i) ASSERT_EQ(file[i], 0);
}

TEST_F(ConversionTest, OutputLastsUntilTheFirstEndOfTrack) {
  box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
  // A delay of 0 keeps the output dry whatever the level and repeats say.
  box_.WriteSettings(0, 0, 50, 3);
  struct Case {
    const char* name;
    test::Bytes melody;  // notes on the second channel: timed, never sung
    std::uint32_t dataBytes;
  };
  const std::vector<Case> cases = {
      // The note-off goes with pairing; the control change then stands at 960.
      {"no end of track: the whole list",
       TrackBuilder().NoteOn(0, 1, 60, 100).NoteOff(480, 1, 60).Control(480, 0, 7, 100).bytes(), 176400},
      {"end of track at tick 0", TrackBuilder().EndOfTrack(0).NoteOn(0, 1, 60, 100).NoteOff(480, 1, 60).bytes(), 0},
      {"the first end of track counts",
       TrackBuilder().NoteOn(0, 1, 60, 100).NoteOff(240, 1, 60).EndOfTrack(0).Control(480, 0, 7, 1).EndOfTrack(480)
           .bytes(),
       44100},
      // 10 us: B = 10 x 176400 / 1000 / 1000 = 1, no whole frame.
      {"a partial frame is dropped", TrackBuilder().Tempo(0, 1).NoteOn(0, 1, 60, 100).NoteOff(1, 1, 60)
           .EndOfTrack(4799).bytes(), 0},
      // 1,000,020 us: B = 176403, 44100 frames.
      {"B truncated to whole frames",
       TrackBuilder().Tempo(0, 1000020).NoteOn(0, 1, 60, 100).NoteOff(240, 1, 60).EndOfTrack(240).bytes(), 176400},
  };
  AppState state;
  RunStartup(state);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sink_.entries.clear();
    const std::string out = box_.dir().File("out.wav");
    TrackBuilder lyrics;
    lyrics.Lyric(0, J("か")).EndOfTrack(0);
    ConversionReport report =
        Convert(state, Song(test::MakeSongFile(c.melody, test::MinimalXfih(), lyrics.bytes())), out);
    EXPECT_TRUE(sink_.entries.empty());
    ASSERT_TRUE(report.written);
    EXPECT_TRUE(report.plan.lines.empty());
    auto file = test::ReadBytes(out);
    ASSERT_EQ(file.size(), 44u + c.dataBytes);
    auto le32 = [&file](std::size_t at) { return GetLe32(file.data() + at); };
    EXPECT_EQ(le32(4), c.dataBytes + 36);
    EXPECT_EQ(le32(40), c.dataBytes);
  }
  state.Shutdown();
}

// One job writes the file behind the mix on the mixing thread, two on a
// thread of their own: the same file, messages and report, also when the
// file cannot be written (its folder is missing) and every note is mixed all
// the same.
TEST_F(ConversionTest, OneJobAndTwoGiveTheSameFileMessagesAndReport) {
  box_.MakeLibrary("ka.wav," + J("か") + ",60\r\nki.wav," + J("き") + ",60\r\n");  // ki.wav is missing
  test::WriteBytes(box_.VoiceFolder() + "/ka.wav", test::MakeWav(Ramp(30000), 1, 44100));
  box_.WriteSettings();
  TrackBuilder melody;
  melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).NoteOn(0, 0, 62, 100).NoteOff(240, 0, 62);
  melody.NoteOn(0, 0, 64, 100).NoteOff(360, 0, 64).EndOfTrack(480);
  TrackBuilder lyrics;
  lyrics.Lyric(0, J("か")).Lyric(480, J("き")).Lyric(240, J("か")).EndOfTrack(0);
  const std::string song = Song(test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
  AppState state;
  RunStartup(state);
  for (const std::string& out : {box_.dir().File("out.wav"), box_.dir().File("missing/out.wav")}) {
    SCOPED_TRACE(out);
    auto convert = [&](int jobs) {
      sink_.entries.clear();
      ConvertOptions options;
      options.dictionaryFolder = state.startDirectory;
      options.jobs = jobs;
      const ConversionReport report = ConvertSong(song, out, VoiceOf(state), EchoOf(state.config), options);
      std::vector<bool> rendered;
      for (const auto& line : report.plan.lines) rendered.push_back(line.rendered);
      const auto file = test::Exists(out) ? test::ReadBytes(out) : std::vector<std::uint8_t>{};
      return std::make_tuple(file, sink_.Texts(), report.written, report.dataBytes, rendered);
    };
    const auto one = convert(1);
    EXPECT_EQ(std::get<2>(one), out == box_.dir().File("out.wav"));
    EXPECT_EQ(std::get<4>(one), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(convert(2), one);
  }
  state.Shutdown();
}

// The file is written behind the mix, the output's memory given back as it
// goes: on a minute of song (several of the memory's large pages) every
// sample is that of the whole output mixed at once and then echoed, on one
// job and on several, with an echo that reaches seven seconds back and none.
TEST_F(ConversionTest, WritingBehindTheMixGivesTheSamplesOfTheWholeMix) {
  box_.MakeLibrary("ka.wav," + J("か") + ",60\r\nki.wav," + J("き") + ",64\r\n");
  test::WriteBytes(box_.VoiceFolder() + "/ka.wav", test::MakeWav(Ramp(30000), 1, 44100));
  test::WriteBytes(box_.VoiceFolder() + "/ki.wav", test::MakeWav(Ramp(17000), 2, 44100));
  box_.WriteSettings();
  TrackBuilder melody;
  TrackBuilder lyrics;
  for (int n = 0; n < 120; ++n) {
    const int key = 55 + (n * 7) % 17;
    const int ticks = 240 + (n * 37) % 480;
    melody.NoteOn(0, 0, key, 100).NoteOff(ticks, 0, key);
    lyrics.Lyric(n == 0 ? 0 : 240 + ((n - 1) * 37) % 480, n % 3 == 0 ? J("き") : J("か"));
  }
  melody.EndOfTrack(960);
  lyrics.EndOfTrack(0);
  const std::string song = Song(test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
  const std::string out = box_.dir().File("out.wav");
  AppState state;
  RunStartup(state);
  const auto samplesOf = [](const std::vector<std::uint8_t>& file) {
    return std::vector<std::uint8_t>(file.begin() + std::min<std::size_t>(44, file.size()), file.end());
  };
  for (const int jobs : {1, 2, 3}) {
    SCOPED_TRACE(jobs);
    ConvertOptions options;
    options.dictionaryFolder = state.startDirectory;
    options.jobs = jobs;
    const ConversionReport dry = ConvertSong(song, out, VoiceOf(state), Echo{}, options);
    ASSERT_TRUE(dry.written);
    const std::vector<std::uint8_t> dryFile = test::ReadBytes(out);
    // The whole output mixed at once.
    std::vector<PlannedNote> notes;
    for (const PlannedLine& line : dry.plan.lines)
      if (line.Sung()) notes.push_back(line);
    ASSERT_GT(notes.size(), 100u);
    WaveData whole;
    ASSERT_TRUE(CreateSilentOutput(whole, dry.dataBytes / 4));
    ASSERT_GT(whole.data.size(), std::size_t{8} << 20);
    SampleCache cache(VoiceOf(state).folder);
    RenderNotes(notes, whole, cache, 1);
    EXPECT_TRUE(samplesOf(dryFile) == whole.data);

    const Echo echo{100, 80, 7};
    const ConversionReport echoed = ConvertSong(song, out, VoiceOf(state), echo, options);
    ASSERT_TRUE(echoed.written);
    ApplyReverb(whole, echo.repeats, echo.delay / 100.0, echo.level / 100.0);
    EXPECT_EQ(echoed.dataBytes, whole.data.size());
    EXPECT_TRUE(samplesOf(test::ReadBytes(out)) == whole.data);
  }
  state.Shutdown();
}

// A song that ends where it starts has no samples: its file is the header,
// and with an echo the echo's silent tail, on any number of jobs.
TEST_F(ConversionTest, ASongOfNoLengthWritesTheHeaderAndTheEchosTail) {
  box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
  test::WriteBytes(box_.VoiceFolder() + "/ka.wav", test::MakeWav(Ramp(3000), 1, 44100));
  box_.WriteSettings();
  TrackBuilder melody;
  melody.NoteOn(0, 0, 60, 100).NoteOff(0, 0, 60).EndOfTrack(0);
  TrackBuilder lyrics;
  lyrics.Lyric(0, J("か")).EndOfTrack(0);
  const std::string song = Song(test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
  const std::string out = box_.dir().File("out.wav");
  AppState state;
  RunStartup(state);
  for (const int jobs : {1, 2}) {
    for (const Echo& echo : {Echo{}, Echo{10, 50, 3}}) {
      SCOPED_TRACE(testing::Message() << jobs << " jobs, echo delay " << echo.delay);
      ConvertOptions options;
      options.dictionaryFolder = state.startDirectory;
      options.jobs = jobs;
      const ConversionReport report = ConvertSong(song, out, VoiceOf(state), echo, options);
      ASSERT_TRUE(report.written);
      const std::uint32_t tail = echo.On() ? 4410 * 4 : 0;
      EXPECT_EQ(report.dataBytes, tail);
      const std::vector<std::uint8_t> file = test::ReadBytes(out);
      ASSERT_EQ(file.size(), 44u + tail);
      EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 44, file.end()), std::vector<std::uint8_t>(tail, 0));
    }
  }
  state.Shutdown();
}

TEST_F(ConversionTest, NothingIsWrittenWithoutLyricsVoiceOrDivision) {
  std::string out = box_.dir().File("out.wav");
  TrackBuilder melody;
  melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).EndOfTrack(0);
  TrackBuilder lyrics;
  lyrics.Lyric(0, J("か")).EndOfTrack(0);

  {  // no voice list: a clear message, no file
    box_.WriteSettings();
    AppState state;
    RunStartup(state);
    sink_.entries.clear();
    auto report = Convert(state, Song(test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes())),
                              out);
    EXPECT_FALSE(report.written);
    ASSERT_EQ(sink_.entries.size(), 1u);
    EXPECT_NE(sink_.Utf8Texts()[0].find("--set-folder"), std::string::npos);
    EXPECT_FALSE(test::Exists(out));
  }
  box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
  AppState state;
  RunStartup(state);
  sink_.entries.clear();
  // No XFKM chunk: the reader's one message, nothing from the driver.
  auto report = Convert(state, Song(test::MakeSongFile(melody.bytes(), test::MinimalXfih(), std::nullopt)), out);
  EXPECT_FALSE(report.written);
  EXPECT_EQ(sink_.Texts(), std::vector<std::string>{"XFDT2F000001 " + J("カラオケ用MIDIファイルではありません。")});
  EXPECT_FALSE(test::Exists(out));
  // Division 0 cannot be timed: refused with a message.
  sink_.entries.clear();
  test::SongOptions zero;
  zero.division = 0;
  report = Convert(state, Song(test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes(), zero)),
                       out);
  EXPECT_FALSE(report.written);
  ASSERT_EQ(sink_.entries.size(), 1u);
  EXPECT_EQ(sink_.entries[0].text.substr(0, 4), "M0DT");
  EXPECT_FALSE(test::Exists(out));
}

}  // namespace
}  // namespace lirabell
