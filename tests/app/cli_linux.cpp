// The command line where it needs Linux: links, FIFOs, file modes, a
// file-size limit, /dev/full, the account's home folder, and the program run
// by fork and exec.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/app_state.h"
#include "app/cli.h"
#include "app/external_path.h"
#include "app/startup.h"
#include "cli_fixture.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/message_catalog.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

using test::Cli;
using test::CliConversion;
using test::CliRun;
using test::J;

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

// On Linux "\" is a character of a name, but the program joins folders with
// it: a path from outside holding one would be looked up somewhere else
// ("x\y.mid" as "x/y.mid"), so every way in refuses it with its reason.
TEST_F(CliConversion, ABackslashInANameIsRefusedNotLookedUpElsewhere) {
  const std::string folder = box_.dir().File("x");
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  std::filesystem::copy_file(song_, folder + "/y.mid");
  const std::vector<std::uint8_t> settings = test::ReadBytes(box_.SettingsFile());
  struct Case {
    std::vector<std::string> args;
    std::string what;
  };
  const std::vector<Case> cases = {
      {{box_.dir().File("x\\y.mid"), box_.dir().File("out.wav")}, "song file"},
      {{song_, box_.dir().File("x\\out.wav")}, "output file"},
      {{"--plan", box_.dir().File("x\\y.mid")}, "song file"},
      {{"--set-folder", box_.dir().File("x\\lib")}, "folder"},
      {{"--import-voice", box_.dir().File("x\\bank")}, "voicebank folder"},
      {{"--out-dir", box_.dir().File("x\\o"), song_}, "output folder"},
  };
  for (const Case& c : cases) {
    CliRun r = Cli(c.args);
    EXPECT_NE(r.status, 0) << c.args[0];
    EXPECT_NE(r.err.find(c.what + " \""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot tell from a folder separator"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder + "/out.wav"));
  EXPECT_FALSE(std::filesystem::exists(box_.dir().File("out.wav")));
  EXPECT_EQ(std::filesystem::directory_iterator(folder)->path().filename(), "y.mid");
  EXPECT_EQ(test::ReadBytes(box_.SettingsFile()), settings);

  // A file or folder picked in the window's dialogs.
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  EXPECT_EQ(AcceptExternalPath(box_.dir().File("x\\y.mid")), std::nullopt);
  EXPECT_EQ(AcceptBrowsedFolder(folder + "\\"), std::nullopt);
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].text.rfind(Sjis(msg::kPathHasBackslash), 0), 0u);
  EXPECT_EQ(AcceptExternalPath(folder + "/y.mid"), Sjis(folder + "/y.mid"));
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

TEST_F(CliConversion, ThePlanWithTheOptionsOfAConversionIsPrinted) {
  const std::string planFile = box_.dir().File("plan.txt");
  const int planOut = ::open(planFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(planOut, 0);
  const int status = RunProgram({"--plan", "--quiet", song_}, box_.dir().File("err.txt"), 0, planOut);
  ::close(planOut);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), kExitWritten);
  const auto plan = test::ReadBytes(planFile);
  EXPECT_EQ(std::string(plan.begin(), plan.end()), Cli({"--plan", song_}).out);
  EXPECT_FALSE(plan.empty());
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

TEST(CliSettings, ShowSettingsNamesWhatStandsInPlaceOfTheRecord) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> make;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "a FIFO"},
      {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "a folder"},
      {"device", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/null", p.c_str()), 0); }, "a device"},
  };
  for (const Case& c : cases) {
    test::AppSandbox box;
    std::filesystem::create_directories(box.SettingsFolder());
    c.make(box.SettingsFile());
    CliRun shown = Cli({"--show-settings"});
    EXPECT_EQ(shown.status, 0) << c.what;
    EXPECT_NE(shown.out.find("settings file: " + box.SettingsFile() + " (" + c.shown +
                             ", not a settings record: it is never replaced; defaults shown)\n"),
              std::string::npos)
        << shown.out;
  }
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
