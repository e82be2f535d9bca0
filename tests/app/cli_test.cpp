#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include <sstream>

#include "app/cli.h"
#include "app/app_state.h"
#include "app/driver.h"
#include "app/settings.h"
#include "platform/files.h"
#include "app_fixture.h"
#include "cli_run.h"
#include "platform/messages.h"
#include "support/song_builder.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::TrackBuilder;

using test::Cli;
using test::CliRun;

ConfigData ReadRecord(const std::string& path) {
  auto bytes = test::ReadBytes(path);
  EXPECT_EQ(bytes.size(), 276u);
  ConfigData c;
  c.UnpackPrefix(bytes.data(), bytes.size());
  return c;
}

TEST(Cli, WindowWhenNoOutputPathIsGiven) {
  EXPECT_EQ(Cli({}).status, -1);
  EXPECT_EQ(Cli({"song.mid"}).status, -1);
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
  test::WriteText(box.Library() + "/voice.csv", J("一") + ",v\r\n" + J("二") + ",w\r\n");

  EXPECT_EQ(Cli({"--set-folder", box.Library()}).status, 0);
  EXPECT_EQ(ReadRecord(box.SettingsFile()).Folder(), box.Library());
  EXPECT_EQ(Cli({"--set-voice", "1"}).status, 0);
  EXPECT_EQ(Cli({"--set-reverb", "25", "50", "3"}).status, 0);
  ConfigData c = ReadRecord(box.SettingsFile());
  EXPECT_EQ(c.voiceIndex, 1);
  EXPECT_EQ(c.reverbDelay, 25);
  EXPECT_EQ(c.reverbLevel, 50);
  EXPECT_EQ(c.reverbRepeats, 3);

  auto before = test::ReadBytes(box.SettingsFile());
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
  EXPECT_EQ(test::ReadBytes(box.SettingsFile()), before);

  CliRun shown = Cli({"--show-settings"});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find(" * 1  二"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("   0  一"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("delay 25"), std::string::npos);
}

TEST(Cli, ErrorsGoThroughTheMessageSink) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  CliRun r = Cli({"--bogus"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{"lirabell-conv: unknown option --bogus; see lirabell-conv --help."});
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
  for (const char* wrong : {"--messages=box", "--messages=", "--messages=STDERR"}) {
    CliRun r = Cli({wrong, "--version"});
    EXPECT_EQ(r.status, kExitUsage) << wrong;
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
  EXPECT_EQ(r.status, kExitNotWritten);
  EXPECT_NE(r.err.find("voice.csv"), std::string::npos);
  EXPECT_EQ(test::ReadBytes(box.SettingsFile()), before);
  EXPECT_NE(Cli({"--show-settings"}).out.find("voices: none"), std::string::npos);
}

class CliConversion : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteText(box_.Work() + "/kanji.csv", "");
    test::WriteText(box_.Work() + "/english.csv", "");
    box_.MakeLibrary("ka.wav," + J("か") + ",60\r\n");
    test::WriteBytes(box_.VoiceFolder() + "/ka.wav", test::MakeWav(std::vector<std::int16_t>(22050, 1000), 1, 44100));
    box_.WriteSettings();
    // か on the first note; に, which the voice lacks, on the second.
    TrackBuilder melody;
    melody.NoteOn(0, 0, 60, 100).NoteOff(480, 0, 60).NoteOn(0, 0, 62, 100).NoteOff(480, 0, 62).EndOfTrack(480);
    TrackBuilder lyrics;
    lyrics.Lyric(0, J("か")).Lyric(480, J("に")).EndOfTrack(480);
    song_ = box_.dir().File("song.mid");
    test::WriteSong(song_, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), lyrics.bytes()));
  }
  test::AppSandbox box_;
  std::string song_;
};

TEST_F(CliConversion, BatchRunWritesAndSummarises) {
  std::string out = box_.dir().File("out.wav");
  CliRun r = Cli({song_, out});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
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

TEST_F(CliConversion, OutputsThatMustNotBeWrittenAreRefused) {
  const std::vector<std::uint8_t> songBytes = test::ReadBytes(song_);
  // The song as its own output, also through a link.
  ASSERT_EQ(::symlink(song_.c_str(), box_.dir().File("alias.wav").c_str()), 0);
  for (const std::string& out : {song_, box_.dir().File("alias.wav")}) {
    CliRun r = Cli({song_, out});
    EXPECT_EQ(r.status, kExitNotWritten) << out;
    EXPECT_NE(r.err.find("曲のファイルそのもの"), std::string::npos) << r.err;
  }
  EXPECT_EQ(test::ReadBytes(song_), songBytes);
  // Three paths (a shell pattern that matched several songs): a usage error,
  // nothing written over the second.
  const std::string second = box_.dir().File("second.mid");
  test::WriteBytes(second, songBytes);
  CliRun three = Cli({song_, second, box_.dir().File("third.mid")});
  EXPECT_EQ(three.status, kExitUsage);
  EXPECT_NE(three.err.find("3 paths were given"), std::string::npos) << three.err;
  EXPECT_EQ(test::ReadBytes(second), songBytes);
  // A FIFO with a reader waiting: refused at once; the reader sees the
  // FIFO closed without data instead of a WAV, and nothing replaces it.
  const std::string fifo = box_.dir().File("fifo.wav");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  CliRun toFifo = Cli({song_, fifo});
  EXPECT_EQ(toFifo.status, kExitNotWritten);
  EXPECT_NE(toFifo.err.find("ふつうのファイルではない"), std::string::npos) << toFifo.err;
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0);
  ::close(reader);
  struct stat st{};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // A read-only file stays as it is.
  const std::string readOnly = box_.dir().File("readonly.wav");
  test::WriteBytes(readOnly, {7});
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  CliRun toReadOnly = Cli({song_, readOnly});
  EXPECT_EQ(toReadOnly.status, kExitNotWritten);
  EXPECT_NE(toReadOnly.err.find("読み取り専用"), std::string::npos) << toReadOnly.err;
  EXPECT_EQ(test::ReadBytes(readOnly), std::vector<std::uint8_t>{7});
}

TEST_F(CliConversion, PlanPrintsOneLinePerNote) {
  CliRun r = Cli({"--plan", song_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "0\t60\t480\t0\t500000\tか\tka.wav\t60\n"
            "480\t62\t480\t500000\t1000000\tに\tka.wav\t60\n");
  // The messages option is no song, also after --plan.
  EXPECT_EQ(Cli({"--plan", "--messages=stderr", song_}).out, r.out);
}

TEST(CliPlan, ShowsWhatTheLyricPipelineMadeOfKanjiEnglishAndMarks) {
  test::AppSandbox box;
  box.WriteSettings();  // no voice list: the sample fields stay empty
  test::WriteText(box.Work() + "/kanji.csv", J("漢字,かんじ") + "\r\n");
  test::WriteText(box.Work() + "/english.csv", "love," + J("らぶ") + "\r\n");
  // 漢 字 | か ー | love | 3: six notes of 240 ticks.
  const std::vector<std::string> lyrics = {J("漢"), J("字"), J("か"), J("ー"), "love", "3"};
  TrackBuilder melody;
  TrackBuilder words;
  for (std::size_t i = 0; i < lyrics.size(); ++i) {
    melody.NoteOn(0, 0, 60 + static_cast<int>(i), 100).NoteOff(240, 0, 60 + static_cast<int>(i));
    words.Lyric(i == 0 ? 0 : 240, lyrics[i]);
  }
  melody.EndOfTrack(0);
  words.EndOfTrack(240);
  std::string song = box.dir().File("song.mid");
  test::WriteSong(song, test::MakeSongFile(melody.bytes(), test::MinimalXfih(), words.bytes()));
  CliRun r = Cli({"--plan", song});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "err\n");  // the missing voice list, as at every start
  EXPECT_EQ(r.out,
            "0\t60\t240\t0\t250000\tかん\t\t\n"
            "240\t61\t240\t250000\t500000\tじ\t\t\n"
            "480\t62\t240\t500000\t750000\tか\t\t\n"
            "720\t63\t240\t750000\t1000000\tあ\t\t\n"
            "960\t64\t240\t1000000\t1250000\tらぶ\t\t\n"
            "1200\t65\t240\t1250000\t1500000\tさん\t\t\n");
}

}  // namespace
}  // namespace lirabell

namespace lirabell {
namespace {

// Runs the program itself with `args`, its standard output into `stdoutFd`
// (or /dev/null for -1) and its standard error into a file; `limitBytes` > 0
// sets a file-size limit first. Returns the wait status.
int RunProgram(const std::vector<std::string>& args, const std::string& stderrPath, long limitBytes = 0,
               int stdoutFd = -1) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (limitBytes > 0) {
      struct rlimit limit{static_cast<rlim_t>(limitBytes), static_cast<rlim_t>(limitBytes)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out = stdoutFd >= 0 ? stdoutFd : ::open("/dev/null", O_WRONLY);
    ::dup2(err, 2);
    ::dup2(out, 1);
    std::vector<char*> argv{const_cast<char*>(LIRABELL_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(LIRABELL_BINARY, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(CliConversion, AFileSizeLimitIsAWriteErrorAndLeavesNoTemporaryFile) {
  const std::string outDir = box_.dir().File("out");
  ::mkdir(outDir.c_str(), 0700);
  const int status = RunProgram({song_, outDir + "/big.wav"}, box_.dir().File("err.txt"), 64 * 1024);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kExitNotWritten);
  EXPECT_TRUE(Names(outDir).empty());
  const auto err = test::ReadBytes(box_.dir().File("err.txt"));
  EXPECT_NE(std::string(err.begin(), err.end()).find("ファイルが開けませんでした。"), std::string::npos);
}

TEST_F(CliConversion, AClosedStandardOutputDoesNotUndoAWrittenFile) {
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  ::close(pipeEnds[0]);  // nobody reads the summary
  const int status = RunProgram({song_, box_.dir().File("piped.wav")}, box_.dir().File("err.txt"), 0, pipeEnds[1]);
  ::close(pipeEnds[1]);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kExitWritten);
  EXPECT_TRUE(test::Exists(box_.dir().File("piped.wav")));
}

TEST_F(CliConversion, APlanThatCannotBeWrittenWholeIsAFailure) {
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full";
  const int status = RunProgram({"--plan", song_}, box_.dir().File("err.txt"), 0, full);
  ::close(full);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitNotWritten);
}

TEST(CliSettings, ASettingsFileThatCannotBeReadIsLeftAsItIs) {
  // A FIFO stands where the record should be: it is never waited for,
  // never replaced, and said so once.
  test::AppSandbox box;
  box.MakeLibrary("a.wav," + J("あ") + ",60\r\n");
  std::filesystem::create_directories(box.dir().File("config/LirabellConv"));
  ASSERT_EQ(::mkfifo(box.SettingsFile().c_str(), 0600), 0);
  CliRun shown = Cli({"--show-settings"});
  EXPECT_EQ(shown.status, 0);
  CliRun set = Cli({"--set-reverb", "10", "10", "1"});
  EXPECT_EQ(set.status, kExitNotWritten);
  EXPECT_NE(set.err.find("が読めないため"), std::string::npos) << set.err;
  {
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    AppState state;
    RunStartup(state);
    state.config.reverbDelay = 50;
    state.Shutdown();
    const std::vector<std::string> texts = sink.Utf8Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.find("が読めないため") != std::string::npos; }),
              1);
  }
  struct stat st{};
  ASSERT_EQ(::lstat(box.SettingsFile().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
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
  EXPECT_EQ(c.reverbDelay, 25);
  EXPECT_EQ(c.reverbRepeats, 3);
}

TEST(CliSettings, ARecordThatCannotBeSavedIsAFailure) {
  test::AppSandbox box;
  // "LirabellConv" is a file: no record can be written below it.
  std::filesystem::create_directories(box.dir().File("config"));
  test::WriteText(box.dir().File("config/LirabellConv"), "x");
  CliRun r = Cli({"--set-reverb", "25", "50", "3"});
  EXPECT_EQ(r.status, kExitNotWritten);
  EXPECT_NE(r.err.find("not saved"), std::string::npos) << r.err;
}

TEST(CliSettings, WithoutHomeOrXdgTheAccountsHomeIsUsed) {
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  test::AppSandbox box;  // restores XDG_CONFIG_HOME afterwards
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("HOME");
  const struct passwd* account = ::getpwuid(::getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(GetAppDataFolder(), std::string(account->pw_dir) + "/.config");
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(CliSettings, EchoValuesOutOfTheDialogsRangesAreUsedAsTheNearestInRange) {
  test::AppSandbox box;
  box.MakeLibrary("a.wav," + J("あ") + ",60\r\n");
  box.WriteSettings(0, 2000000, -5, 2147483647);
  CliRun shown = Cli({"--show-settings"});
  EXPECT_NE(shown.out.find("reverb: delay 100 (1/100 s), level 0 %, repeats 7"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("stored out of range: delay 2000000, level -5, repeats 2147483647"), std::string::npos);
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

TEST_F(CliConversion, SampleRowsOutsideTheNoteRangeAndFifoSamplesAreRefused) {
  // A row recorded at note 246 is dropped with a row box; a FIFO named as a
  // sample is not waited for. Both notes still convert.
  box_.MakeLibrary("ka.wav," + J("か") + ",246\r\nfifo.wav," + J("か") + ",62\r\nka.wav," + J("に") + ",60\r\n");
  test::WriteBytes(box_.VoiceFolder() + "/ka.wav", test::MakeWav(std::vector<std::int16_t>(22050, 1000), 1, 44100));
  ASSERT_EQ(::mkfifo((box_.VoiceFolder() + "/fifo.wav").c_str(), 0600), 0);
  CliRun r = Cli({"--quiet", song_, box_.dir().File("out.wav")});
  EXPECT_EQ(r.status, kExitWritten) << r.err;
  EXPECT_NE(r.err.find("1行目にエラーがあります。録音した音の高さ「246」"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("ファイルが見つかりませんでした。"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace lirabell
