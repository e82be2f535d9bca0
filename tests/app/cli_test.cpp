// The command line, run in this process (cli_linux.cpp: what needs Linux's
// links, FIFOs, file modes and resource limits).
#include <gtest/gtest.h>

#include <sstream>

#include "app/cli.h"
#include "app/app_state.h"
#include "app/startup.h"
#include "app/settings.h"
#include "app/startup.h"
#include "cli_fixture.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

using test::Cli;
using test::CliConversion;
using test::CliRun;
using test::J;
using test::ReadRecord;
using test::TrackBuilder;

// Checks the command line from its arguments to the exit status, the two output streams and the
// files it leaves. Tests of settings build their own AppSandbox, and successive Cli calls in one
// test work on the same record on disk; tests of conversions start from the fixture's two-note
// song and its settings. Two of the last tests also hold an AppState open between RunStartup and
// Shutdown, to let another run change the record in the middle. Refusals are checked twice over:
// by the message, and by files that must stay as they were.
TEST(Cli, WindowWhenNoOutputPathIsGiven) {
  EXPECT_EQ(Cli({}).status, -1);
  EXPECT_EQ(Cli({"song.mid"}).status, -1);
  // An empty output path counts as none given.
  EXPECT_EQ(Cli({"song.mid", ""}).status, -1);
  EXPECT_EQ(Cli({"--bogus"}).status, kExitUsage);
  CliRun help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("lirabell-conv SONG.mid OUT.wav"), std::string::npos);
  EXPECT_EQ(Cli({"--version"}).out, "lirabell-conv " LIRABELL_VERSION "\n");
}

TEST(Cli, SettingsOptionsChangeTheRecordWithinTheirRanges) {
  test::AppSandbox box;
  box.MakeLibrary("a.wav," + J("あ") + ",60\r\n");
  // Two voices, at index 0 and 1; that is why --set-voice 1 is accepted below while 2 is refused.
  test::WriteText(box.Library() + "/voice.csv", J("一") + ",v\r\n" + J("二") + ",w\r\n");

  EXPECT_EQ(Cli({"--set-folder", box.Library()}).status, 0);
  EXPECT_EQ(ReadRecord(box.SettingsFile()).Folder(), box.Library());
  EXPECT_EQ(Cli({"--set-voice", "1"}).status, 0);
  EXPECT_EQ(Cli({"--set-reverb", "25", "50", "3"}).status, 0);
  // Each option was a separate run, so the record must hold all of them together: a run changes
  // its own fields and keeps the others.
  ConfigData c = ReadRecord(box.SettingsFile());
  EXPECT_EQ(c.voiceIndex, 1);
  EXPECT_EQ(c.reverbDelay, 25);
  EXPECT_EQ(c.reverbLevel, 50);
  EXPECT_EQ(c.reverbRepeats, 3);

  auto before = test::ReadBytes(box.SettingsFile());
  // The first three rows each put one value just outside its range: delay 101 (at most 100), level
  // -1 (at least 0), repeats 8 (at most 7). The rest are text that is not a whole number, a
  // missing value, a voice index outside the list, and a folder missing or empty.
  const std::vector<std::vector<std::string>> refused = {
      {"--set-reverb", "101", "0", "0"}, {"--set-reverb", "0", "-1", "0"}, {"--set-reverb", "0", "0", "8"},
      {"--set-reverb", "x", "0", "0"},   {"--set-reverb", "1", "2"},       {"--set-voice", "2"},
      {"--set-voice", "-1"},             {"--set-voice", "1x"},            {"--set-folder"},
      {"--set-folder", ""},
  };
  for (const auto& args : refused) {
    CliRun r = Cli(args);
    EXPECT_EQ(r.status, kExitUsage) << args[0] << " " << (args.size() > 1 ? args[1] : "");
    EXPECT_FALSE(r.err.empty());
  }
  // Taken after all the refusals, so one of them writing even part of its values would show here.
  EXPECT_EQ(test::ReadBytes(box.SettingsFile()), before);

  CliRun shown = Cli({"--show-settings"});
  EXPECT_EQ(shown.status, 0);
  // The star marks the chosen voice, which is index 1 since the --set-voice above; the other line
  // has a blank in its place.
  EXPECT_NE(shown.out.find(" * 1  二"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("   0  一"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("delay 25"), std::string::npos);
}

TEST(Cli, ErrorsGoThroughTheMessageSink) {
  test::AppSandbox box;
  RecordingSink sink;
  // While this scope lasts the messages go into the sink, so the text Cli captures from standard
  // error must stay empty.
  ScopedMessageSink scope(&sink);
  CliRun r = Cli({"--bogus"});
  EXPECT_EQ(r.err, "");
  // The voicebank import refuses a name without a Shift-JIS form before it
  // reads anything; a character without one is shown as "?".
  CliRun import = Cli({"--import-voice", box.Work(), "--name", "歌😀"});
  EXPECT_EQ(import.status, kExitUsage);
  EXPECT_EQ(import.err, "");
  // Both messages arrive in the order of the runs. 歌 has a Shift-JIS form and is kept; only the
  // emoji turns into "?".
  EXPECT_EQ(sink.Utf8Texts(),
            (std::vector<std::string>{"lirabell-conv: unknown option --bogus; see lirabell-conv --help.",
                                      "lirabell-conv: \"歌?\" cannot be written in Shift-JIS (code page 932)."}));
}

TEST(Cli, MessagesToStderrIsAnOptionAnywhereAndOnlyStderrIsAPlace) {
  // Standard error is the place already on Linux: the option changes nothing
  // else, wherever it stands.
  CliRun before = Cli({"--messages=stderr", "--bogus"});
  EXPECT_EQ(before.status, kExitUsage);
  EXPECT_EQ(before.err, "lirabell-conv: unknown option --bogus; see lirabell-conv --help.\n");
  CliRun after = Cli({"--version", "--messages=stderr"});
  EXPECT_EQ(after.status, kExitWritten);
  EXPECT_EQ(after.out, "lirabell-conv " LIRABELL_VERSION "\n");
  // Another place, no place at all, and the right word in capitals: the value is compared exactly,
  // with its case.
  for (const char* wrong : {"--messages=box", "--messages=", "--messages=STDERR"}) {
    CliRun r = Cli({wrong, "--version"});
    EXPECT_EQ(r.status, kExitUsage) << wrong;
    // The wrong option stands before --version, and the version must still not be printed.
    EXPECT_EQ(r.out, "") << wrong;
    EXPECT_EQ(r.err, std::string("lirabell-conv: ") + wrong +
                         ": the only place for messages to go is stderr (--messages=stderr).\n");
  }
  EXPECT_NE(UsageText().find("--messages=stderr"), std::string::npos);
}

TEST(Cli, SetVoiceNeedsAVoiceList) {
  test::AppSandbox box;
  box.WriteSettings();  // points at a library that has no voice.csv
  auto before = test::ReadBytes(box.SettingsFile());
  CliRun r = Cli({"--set-voice", "0"});
  // The arguments are well formed but there is no list to choose from, so the status is that of a
  // failed write, not of wrong usage.
  EXPECT_EQ(r.status, kExitNotWritten);
  EXPECT_NE(r.err.find("voice.csv"), std::string::npos);
  // A failed change leaves the record byte for byte as it was.
  EXPECT_EQ(test::ReadBytes(box.SettingsFile()), before);
  EXPECT_NE(Cli({"--show-settings"}).out.find("voices: none"), std::string::npos);
}

TEST_F(CliConversion, BatchRunWritesAndSummarises) {
  std::string out = box_.dir().File("out.wav");
  CliRun r = Cli({song_, out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The melody track ends at tick 480 + 480 + 480 = 1440, and 480 ticks last 0.5 s, hence 1.50 s.
  // The voice lacks に, yet that note counts as sung, not skipped, because the first sample stands
  // in for it.
  EXPECT_EQ(r.out, "wrote " + out + " (1.50 s)\nnotes sung: 2, skipped: 0\n"
                   "no sample for \"に\": 1 note(s) sang the first sample instead\n");
  EXPECT_EQ(Cli({"--quiet", song_, box_.dir().File("quiet.wav")}).out, "");
  EXPECT_TRUE(test::Exists(box_.dir().File("quiet.wav")));
  // A song that cannot be read: messages on standard error, exit 1, no file.
  CliRun missing = Cli({box_.dir().File("none.mid"), box_.dir().File("x.wav")});
  EXPECT_EQ(missing.status, kExitNotWritten);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("GENE01000007"), std::string::npos);
  EXPECT_FALSE(test::Exists(box_.dir().File("x.wav")));
}

TEST_F(CliConversion, ASongInPlaceOfTheOutputIsRefusedBeforeAnythingIsWritten) {
  // `lirabell-conv *.mid` in a folder of two songs names the second as the
  // output: whatever its name, a file that is a song is never written over.
  const std::vector<std::uint8_t> songBytes = test::ReadBytes(song_);
  // One name looks like a song and the other like a WAV file; both are refused, so the content
  // decides and not the extension.
  for (const char* name : {"two.mid", "song-copy.wav"}) {
    const std::string second = box_.dir().File(name);
    test::WriteBytes(second, songBytes);
    CliRun r = Cli({song_, second});
    EXPECT_EQ(r.status, kExitUsage) << name;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(r.err, "lirabell-conv: \"" + second +
                         "\" is a song file (a Standard MIDI file), not a WAV file to write; it is not written "
                         "over. Give one song file and one WAV file, or convert several songs into a folder with "
                         "--out-dir DIR SONG...\n")
        << name;
    EXPECT_EQ(test::ReadBytes(second), songBytes) << name;
  }
  // A WAV file there is replaced as before.
  const std::string old = box_.dir().File("old.wav");
  // Eight bytes that are no song. Any other size after the run shows that the file was replaced.
  test::WriteText(old, "RIFF old");
  EXPECT_EQ(Cli({"--quiet", song_, old}).status, 0);
  EXPECT_NE(test::ReadBytes(old).size(), 8u);
}

TEST_F(CliConversion, PlanPrintsOneLinePerNote) {
  CliRun r = Cli({"--plan", song_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0\t60\t480\t0\t500000\tか\tka.wav\t60\n"
            "480\t62\t480\t500000\t1000000\tに\tka.wav\t60\n");
  // The options of a conversion are no song either, before or after it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--plan", "--messages=stderr", song_},
                                               {"--plan", "--quiet", song_},
                                               {"--plan", "--jobs", "2", song_},
                                               {song_, "--quiet", "--plan"}}) {
    CliRun same = Cli(args);
    EXPECT_EQ(same.status, 0) << testing::PrintToString(args) << same.err;
    EXPECT_EQ(same.out, r.out) << testing::PrintToString(args);
  }
}

TEST_F(CliConversion, JobsAreOneTo256ForOneSongAsForACatalogue) {
  const std::string out = box_.dir().File("out.wav");
  // A single song has no use for several jobs, but the number is still checked, and before any
  // output is made.
  CliRun many = Cli({"--jobs", "1000", song_, out});
  EXPECT_EQ(many.status, kExitUsage);
  EXPECT_EQ(many.err, "lirabell-conv: --jobs needs a whole number from 1 to 256, not \"1000\".\n");
  EXPECT_FALSE(test::Exists(out));
  // 256 is the last value allowed.
  EXPECT_EQ(Cli({"--quiet", "--jobs", "256", song_, out}).status, kExitWritten);
}

TEST(CliPlan, ShowsWhatTheLyricPipelineMadeOfKanjiEnglishAndMarks) {
  test::AppSandbox box;
  box.WriteSettings();  // no voice list: the sample fields stay empty
  // The two dictionaries are filled in after the sandbox is set up, so that the kanji and the
  // English word below have readings to be replaced with.
  test::WriteText(box.Work() + "/kanji.csv", J("漢字,かんじ") + "\r\n");
  test::WriteText(box.Work() + "/english.csv", "love," + J("らぶ") + "\r\n");
  // 漢 字 | か ー | love | 3: six notes of 240 ticks.
  const std::vector<std::string> lyrics = {J("漢"), J("字"), J("か"), J("ー"), "love", "3"};
  TrackBuilder melody;
  TrackBuilder words;
  for (std::size_t i = 0; i < lyrics.size(); ++i) {
    melody.NoteOn(0, 0, 60 + static_cast<int>(i), 100).NoteOff(240, 0, 60 + static_cast<int>(i));
    // The first lyric comes at tick 0 and each later one 240 ticks after the last, which is where
    // the matching note starts. Both tracks then end at tick 6 × 240 = 1440.
    words.Lyric(i == 0 ? 0 : 240, lyrics[i]);
  }
  melody.EndOfTrack(0);
  words.EndOfTrack(240);
  std::string song = box.dir().File("song.mid");
  test::WriteSong(song, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), words.bytes()));
  CliRun r = Cli({"--plan", song});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "err\n");  // the missing voice list, as at every start
  // かんじ is divided as かん and じ, the long mark ー after か becomes its vowel あ, love takes its
  // reading from english.csv, and the digit 3 is read さん. A note of 240 ticks lasts 250000 µs. The
  // last two fields are empty but their tabs remain.
  EXPECT_EQ(r.out,
            "0\t60\t240\t0\t250000\tかん\t\t\n"
            "240\t61\t240\t250000\t500000\tじ\t\t\n"
            "480\t62\t240\t500000\t750000\tか\t\t\n"
            "720\t63\t240\t750000\t1000000\tあ\t\t\n"
            "960\t64\t240\t1000000\t1250000\tらぶ\t\t\n"
            "1200\t65\t240\t1250000\t1500000\tさん\t\t\n");
}

TEST(CliSettings, AChangeMadeDuringAConversionSurvivesIt) {
  test::AppSandbox box;
  box.MakeLibrary("a.wav," + J("あ") + ",60\r\n");
  box.WriteSettings();
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  AppState running;
  RunStartup(running);  // a conversion has read the record ...
  EXPECT_EQ(Cli({"--set-reverb", "25", "50", "3"}).status, 0);  // ... another run changes it ...
  running.Shutdown();  // ... and the conversion, which changed nothing, ends
  const ConfigData c = ReadRecord(box.SettingsFile());
  // If Shutdown wrote back the values read at the start, the other run's echo settings would be
  // lost here.
  EXPECT_EQ(c.reverbDelay, 25);
  EXPECT_EQ(c.reverbRepeats, 3);
}

TEST(CliSettings, ARecordWrittenDuringAFirstRunSurvivesIt) {
  // No record yet when the conversion starts; another run writes one
  // meanwhile. Unless this run changed its settings (in the window), it
  // leaves that record as it is.
  for (const bool changedHere : {false, true}) {
    // A new sandbox for each pass, since the first pass leaves a record behind and the second also
    // has to start without one.
    test::AppSandbox box;
    box.MakeLibrary("a.wav," + J("あ") + ",60\r\n");
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    AppState running;
    RunStartup(running);
    // Starting up must not create the record itself, or the case of a first run would not be
    // tested.
    ASSERT_FALSE(test::Exists(box.SettingsFile()));
    EXPECT_EQ(Cli({"--set-folder", box.Library()}).status, 0);
    EXPECT_EQ(Cli({"--set-reverb", "25", "50", "3"}).status, 0);
    if (changedHere) running.config.reverbRepeats = 6;
    running.Shutdown();
    const ConfigData c = ReadRecord(box.SettingsFile());
    if (changedHere) {
      EXPECT_EQ(c.reverbRepeats, 6);
      // The record is saved whole from this run's own settings, not merged field by field: the
      // folder is therefore the default this run started with, not the one --set-folder stored
      // meanwhile.
      EXPECT_EQ(c.Folder(), DefaultVoiceLibraryFolder());
    } else {
      EXPECT_EQ(c.Folder(), box.Library());
      EXPECT_EQ(c.reverbDelay, 25);
      EXPECT_EQ(c.reverbRepeats, 3);
    }
  }
}

TEST(CliSettings, EchoValuesOutOfTheDialogsRangesAreUsedAsTheNearestInRange) {
  test::AppSandbox box;
  box.MakeLibrary("a.wav," + J("あ") + ",60\r\n");
  // The values after the voice index are delay, level and repeats. They are shown as used, 2000000
  // as 100, -5 as 0 and 2147483647 as 7, and once more as stored.
  box.WriteSettings(0, 2000000, -5, 2147483647);
  CliRun shown = Cli({"--show-settings"});
  EXPECT_NE(shown.out.find("reverb: delay 100 (1/100 s), level 0 %, repeats 7"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("stored out of range: delay 2000000, level -5, repeats 2147483647"), std::string::npos);
  // The same limits without a file, with level and repeats now off the other end: 1000000 becomes
  // 100 and -1 becomes 0.
  ConfigData c;
  c.reverbDelay = 2000000;
  c.reverbLevel = 1000000;
  c.reverbRepeats = -1;
  EXPECT_EQ(c.UsedReverbDelay(), 100);
  EXPECT_EQ(c.UsedReverbLevel(), 100);
  EXPECT_EQ(c.UsedReverbRepeats(), 0);
  // The record keeps what was stored.
  EXPECT_EQ(ReadRecord(box.SettingsFile()).reverbDelay, 2000000);
}

}  // namespace
}  // namespace lirabell
