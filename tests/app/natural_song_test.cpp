// Natural singing end to end: small songs, one fault of real karaoke files
// each, planned with --plan --natural; what each note sings is compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>

#include "app/cli.h"
#include "app/options_file.h"
#include "app/settings_dialog_actions.h"
#include "app/startup.h"
#include "app_fixture.h"
#include "lyrics/ime_reading.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::TrackBuilder;

struct N {
  int tick;
  int duration;
  int key = 60;
};
struct L {
  int tick;
  std::string utf8;
};

// A song of the notes and lyric events given (absolute ticks, any order
// within a tick kept), at 120 beats a minute.
std::string WriteSong(const test::AppSandbox& box, const std::vector<N>& notes, const std::vector<L>& lyrics,
                      const std::string& name = "song.mid") {
  struct Timed {
    int tick;
    int order;
    std::vector<std::uint8_t> raw;
  };
  std::vector<Timed> events;
  for (const N& n : notes) {
    events.push_back({n.tick, 1, {0x90, static_cast<std::uint8_t>(n.key), 100}});
    events.push_back({n.tick + n.duration, 0, {0x80, static_cast<std::uint8_t>(n.key), 64}});
  }
  std::stable_sort(events.begin(), events.end(),
                   [](const Timed& a, const Timed& b) { return a.tick != b.tick ? a.tick < b.tick : a.order < b.order; });
  TrackBuilder melody;
  melody.Tempo(0, 500000);
  int last = 0;
  for (const Timed& e : events) {
    melody.Delta(static_cast<std::uint32_t>(e.tick - last)).Raw(e.raw);
    last = e.tick;
  }
  melody.EndOfTrack(480);
  TrackBuilder words;
  last = 0;
  for (const L& l : lyrics) {
    words.Lyric(static_cast<std::uint32_t>(l.tick - last), J(l.utf8));
    last = l.tick;
  }
  words.EndOfTrack(0);
  const std::string path = box.dir().File(name);
  test::WriteSong(path, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), words.bytes()));
  return path;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}

// What the plan sings: "tick:syllable" per line, joined by blanks.
std::string Sung(const std::string& plan) {
  std::stringstream in(plan);
  std::string line, out;
  while (std::getline(in, line)) {
    const auto f = Fields(line);
    if (f.size() < 6) continue;
    out += (out.empty() ? "" : " ") + f[0] + ":" + f[5];
  }
  return out;
}

std::string Plan(const std::string& song, std::string* err = nullptr) {
  std::ostringstream out;
  testing::internal::CaptureStderr();
  RunCommandLine({"--plan", "--natural", song}, out);
  const std::string messages = testing::internal::GetCapturedStderr();
  if (err) *err = messages;
  return out.str();
}

class NaturalSong : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteText(box_.Work() + "/kanji.csv", "");
    test::WriteText(box_.Work() + "/english.csv", "");
    box_.WriteSettings();  // no voice: the plan shows what is sung
  }
  test::AppSandbox box_;
};

const std::vector<N> kFour = {{0, 480}, {480, 480}, {960, 480}, {1440, 480}};

TEST_F(NaturalSong, LyricsOffTheNotesLandOnTheirNotes) {
  EXPECT_EQ(Sung(Plan(WriteSong(box_, kFour, {{0, "か"}, {420, "き"}, {1000, "く"}, {1380, "け"}}))),
            "0:か 480:き 960:く 1440:け");
}

TEST_F(NaturalSong, TheModeIsAskedForAnywhereOnTheCommandLine) {
  const std::string song = WriteSong(box_, kFour, {{0, "かー"}, {960, "き"}});
  const std::string natural = Plan(song);
  EXPECT_EQ(Sung(natural), "0:か 480:あ 960:き 1440:い");
  std::ostringstream after, before, standard;
  testing::internal::CaptureStderr();
  RunCommandLine({"--plan", song, "--natural"}, after);
  RunCommandLine({"--natural", "--plan", song}, before);
  RunCommandLine({"--plan", song}, standard);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(after.str(), natural);
  EXPECT_EQ(before.str(), natural);
  // One lyric per note, as always: the last note, with no lyric at or after
  // it, sings the empty syllable.
  EXPECT_EQ(Sung(standard.str()), "0:か 480:あ 960:き 1440:");
}

TEST_F(NaturalSong, SeveralMoraeInOneEventTakeConsecutiveNotes) {
  // A ruby of three morae over three notes, then a note of its own.
  EXPECT_EQ(Sung(Plan(WriteSong(box_, kFour, {{0, "光[ひかり]"}, {1440, "を"}}))), "0:ひ 480:か 960:り 1440:を");
  // A kanji that only the reading service reads.
  struct Service : ReadingService {
    bool Read(const std::string& utf8Text, std::string& reading) override {
      reading = utf8Text == "光" ? "ヒカリ" : utf8Text;
      return true;
    }
  };
  ScopedReadingService service([] { return std::make_unique<Service>(); });
  EXPECT_EQ(Sung(Plan(WriteSong(box_, kFour, {{30, "光"}, {1400, "を"}}))), "0:ひ 480:か 960:り 1440:を");
}

TEST_F(NaturalSong, NotesWithoutALyricHoldTheVowel) {
  const std::vector<N> six = {{0, 240}, {240, 240}, {480, 240}, {720, 240}, {960, 240}, {1200, 240}};
  EXPECT_EQ(Sung(Plan(WriteSong(box_, six, {{0, "きょ"}, {720, "ん"}}))),
            "0:きょ 240:お 480:お 720:ん 960:ん 1200:ん");
  // Notes before the first lyric are silent; a long mark gives its vowel.
  EXPECT_EQ(Sung(Plan(WriteSong(box_, kFour, {{960, "とー"}}))), "960:と 1440:お");
}

TEST_F(NaturalSong, MarksAndBlankEventsAreNeverSung) {
  EXPECT_EQ(Sung(Plan(WriteSong(box_, kFour,
                                {{0, "<か"}, {0, "/"}, {470, "^"}, {480, " "}, {480, "き%"}, {960, "　"},
                                 {960, ">く/"}, {1440, "け^"}}))),
            "0:か 480:き 960:く 1440:け");
}

TEST_F(NaturalSong, MoraeBeyondTheNotesShareTheLastNote) {
  const std::string plan = Plan(WriteSong(box_, {{0, 480}, {480, 480}}, {{0, "ひかり"}, {480, "を"}}));
  EXPECT_EQ(Sung(plan), "0:ひ 0:か 0:り 480:を");
  // The note's time is split evenly between them.
  std::stringstream in(plan);
  std::string line;
  std::vector<std::string> spans;
  while (std::getline(in, line)) spans.push_back(Fields(line)[3] + "-" + Fields(line)[4]);
  EXPECT_EQ(spans, (std::vector<std::string>{"0-166666", "166666-333333", "333333-500000", "500000-1000000"}));
}

TEST_F(NaturalSong, LongAndClosedMoraeSingTheirKana) {
  EXPECT_EQ(Sung(Plan(WriteSong(box_, {{0, 480}, {480, 480}, {960, 480}}, {{0, "とー"}, {480, "みょー"}, {960, "かっ"}}))),
            "0:と 480:みょ 960:か");
  // A small kana in an event of its own completes the mora before it.
  EXPECT_EQ(Sung(Plan(WriteSong(box_, {{0, 480}, {480, 480}}, {{0, "ち"}, {0, "ょ"}, {480, "う"}}))), "0:ちょ 480:う");
}

TEST_F(NaturalSong, BadInputGivesAClearResult) {
  // Only marks: nothing is sung.
  EXPECT_EQ(Sung(Plan(WriteSong(box_, kFour, {{0, "/"}, {480, "^"}, {960, " "}}))), "");
  // No lyric anywhere in the song, or lyrics long after the last note.
  EXPECT_EQ(Sung(Plan(WriteSong(box_, kFour, {}))), "");
  EXPECT_EQ(Sung(Plan(WriteSong(box_, kFour, {{0, "あ"}, {20000, "い"}}))), "0:あ 480:あ 960:あ 1440:あ");
  // Thousands of morae on one note: the text steps keep 2047 bytes of a
  // lyric, 1023 kana, and the note sings them all in turn.
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "か";
  const std::string plan = Plan(WriteSong(box_, {{0, 480}}, {{0, many}}));
  EXPECT_EQ(std::count(plan.begin(), plan.end(), '\n'), 1023);
}

TEST(NaturalVoice, AMoraTheVoiceLacksFallsBackAndIsCounted) {
  test::AppSandbox box;
  test::WriteText(box.Work() + "/kanji.csv", "");
  test::WriteText(box.Work() + "/english.csv", "");
  // A voice of か, せ (katakana row), あ, え.
  box.MakeLibrary("ka.wav," + J("か") + ",60\r\nse.wav," + J("セ") + ",60\r\na.wav," + J("あ") + ",60\r\ne.wav," +
                  J("え") + ",60\r\n");
  for (const char* file : {"ka.wav", "se.wav", "a.wav", "e.wav"})
    test::WriteBytes(box.VoiceFolder() + "/" + file, test::MakeWav(std::vector<std::int16_t>(4410, 3000), 1, 44100));
  box.WriteSettings();
  const std::string song = WriteSong(box, kFour, {{0, "か"}, {480, "しぇ"}, {960, "ね"}, {1440, "カ"}});
  const std::string plan = Plan(song);
  std::vector<std::string> files;
  std::stringstream in(plan);
  std::string line;
  while (std::getline(in, line)) files.push_back(Fields(line)[6]);
  EXPECT_EQ(files, (std::vector<std::string>{"ka.wav", "se.wav", "e.wav", "ka.wav"})) << plan;

  std::ostringstream summary;
  testing::internal::CaptureStderr();
  const CommandResult r = RunCommandLine({"--natural", song, box.dir().File("out.wav")}, summary);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exitStatus, kExitWritten);
  EXPECT_EQ(summary.str(), "wrote " + box.dir().File("out.wav") + " (2.50 s)\n"
                           "mode: natural singing\n"
                           "notes: 4 (0 holding a vowel, 0 silent)\n"
                           "samples sung: 4, skipped: 0\n"
                           "no sample for \"しぇ\": 1 time(s) sang \"セ\" instead\n"
                           "no sample for \"ね\": 1 time(s) sang \"え\" instead\n");
}

TEST(NaturalVoice, WhatTheLyricsLeaveOutIsNamedInThePlanAndTheSummary) {
  test::AppSandbox box;
  test::WriteText(box.Work() + "/kanji.csv", "");
  test::WriteText(box.Work() + "/english.csv", "");
  box.MakeLibrary("a.wav," + J("あ") + ",60\r\n");
  test::WriteBytes(box.VoiceFolder() + "/a.wav", test::MakeWav(std::vector<std::int16_t>(4410, 3000), 1, 44100));
  box.WriteSettings();
  // No reading service: the kanji stays unread.
  const ScopedReadingService none([] { return std::unique_ptr<ReadingService>(); });
  const std::string song = WriteSong(box, kFour,
                                     {{0, "あ"}, {470, "<>>（ここからPitch Bendを"}, {500, "入れました）"},
                                      {960, "閉"}, {1440, "PitchBend"}});
  const std::string plan = Plan(song);
  std::vector<std::string> notSung;
  std::stringstream in(plan);
  std::string line;
  while (std::getline(in, line))
    if (line[0] == '#') notSung.push_back(line);
  EXPECT_EQ(notSung, (std::vector<std::string>{
                         "# not sung at tick 470: comment \"（ここからPitch Bendを入れました）\"",
                         "# not sung at tick 960: no reading for \"閉\"",
                         "# not sung at tick 1440: word \"PitchBend\"",
                     }))
      << plan;
  EXPECT_EQ(Sung(plan), "0:あ 480:あ 960:あ 1440:あ");

  std::ostringstream summary;
  testing::internal::CaptureStderr();
  const CommandResult r = RunCommandLine({"--natural", song, box.dir().File("out.wav")}, summary);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.exitStatus, kExitWritten);
  EXPECT_NE(summary.str().find("notes: 4 (3 holding a vowel, 0 silent)\n"
                               "samples sung: 4, skipped: 0\n"
                               "comment not sung at tick 470: \"（ここからPitch Bendを入れました）\"\n"
                               "no reading for the kanji of \"閉\" at tick 960 (not sung; give it a ruby reading)\n"
                               "word not sung at tick 1440: \"PitchBend\" (not in english.csv)\n"
                               "lyric lines read event by event (their reading did not fit their events): 1\n"),
            std::string::npos)
      << summary.str();
}

TEST(NaturalMode, IsKeptInTheOptionsFileBesideTheRecord) {
  test::AppSandbox box;
  box.WriteSettings();
  const auto record = test::ReadBytes(box.SettingsFile());
  auto show = [] {
    std::ostringstream out;
    testing::internal::CaptureStderr();
    RunCommandLine({"--show-settings"}, out);
    testing::internal::GetCapturedStderr();
    return out.str();
  };
  EXPECT_NE(show().find("natural singing: off\n"), std::string::npos);
  std::ostringstream out;
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunCommandLine({"--set-natural", "on"}, out).exitStatus, kExitWritten);
  EXPECT_EQ(RunCommandLine({"--set-natural", "maybe"}, out).exitStatus, kExitUsage);
  testing::internal::GetCapturedStderr();
  EXPECT_NE(show().find("natural singing: on\n"), std::string::npos);
  const std::string options = box.OptionsFile();
  const auto bytes = test::ReadBytes(options);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "natural=on\n");
  EXPECT_EQ(test::ReadBytes(box.SettingsFile()), record);  // the record is untouched

  // Other lines of the file are kept; values it does not know are off.
  test::WriteText(options, "future=1\r\nnatural=yes\n");
  EXPECT_FALSE(ReadOptionsFile(PathFromUtf8(options).value()).natural);
  ExtraOptions on;
  on.natural = true;
  ASSERT_EQ(WriteOptionsFile(PathFromUtf8(options).value(), on), OptionsWrite::kWritten);
  const auto rewritten = test::ReadBytes(options);
  EXPECT_EQ(std::string(rewritten.begin(), rewritten.end()), "future=1\r\nnatural=on\n");
}

TEST(NaturalMode, IsReadOnceAtStartUpAndTheDialogsSwitchKeepsTheValueAndTheFileInStep) {
  test::AppSandbox box;
  box.WriteSettings();
  test::WriteText(box.OptionsFile(), "natural=on\n");
  RecordingSink sink;  // the missing voice list
  ScopedMessageSink scope(&sink);
  AppState state;
  RunStartup(state);
  EXPECT_TRUE(state.options.natural);
  const auto file = [&] {
    const auto bytes = test::ReadBytes(box.OptionsFile());
    return std::string(bytes.begin(), bytes.end());
  };
  StoreNaturalSinging(state.options, false);
  EXPECT_FALSE(state.options.natural);
  EXPECT_EQ(file(), "natural=off\n");
  // Another run changes the file: this one keeps what it has, and a switch
  // left as it was writes nothing.
  test::WriteText(box.OptionsFile(), "natural=on\n");
  EXPECT_FALSE(state.options.natural);
  StoreNaturalSinging(state.options, false);
  EXPECT_EQ(file(), "natural=on\n");
  state.Shutdown();
}

}  // namespace
}  // namespace lirabell
