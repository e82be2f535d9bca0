// The catalogue on Linux only: output folders no file can be made in (a
// read-only file system, a folder without write permission), and a run at
// the limit on open files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "app/cli.h"
#include "catalogue_fixture.h"

namespace lirabell {
namespace {

using test::Catalogue;
using test::Cli;
using test::CliRun;

TEST_F(Catalogue, AFolderThatTakesNoFileStopsTheRunBeforeAnySong) {
  const std::string song = Song("song.mid", 2);
  CliRun proc = Cli({"--out-dir", "/proc", song});
  EXPECT_EQ(proc.status, kExitNotWritten);
  EXPECT_NE(proc.err.find("no file can be made in the output folder \"/proc\""), std::string::npos) << proc.err;
  EXPECT_EQ(proc.out, "");
  if (::geteuid() != 0) {  // root writes anywhere
    ASSERT_EQ(::chmod(out_.c_str(), 0500), 0);
    CliRun r = Cli({"--out-dir", out_, song});
    EXPECT_EQ(r.status, kExitNotWritten);
    EXPECT_NE(r.err.find("no file can be made"), std::string::npos) << r.err;
    ::chmod(out_.c_str(), 0700);
  }
}

// Runs the command line in a copy of this process whose descriptors are
// only 0, 1 and 2 (its output and errors going to files) and which may open
// at most `freeDescriptors` more.
CliRun CliWithOpenFiles(const std::vector<std::string>& args, int freeDescriptors, const std::string& dir) {
  const std::string outPath = dir + "/limited.out", errPath = dir + "/limited.err";
  std::cout.flush();
  std::cerr.flush();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(99);
    ::close_range(3, ~0U, 0);
    const rlimit limit{static_cast<rlim_t>(3 + freeDescriptors), static_cast<rlim_t>(3 + freeDescriptors)};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(98);
    std::ostringstream text;
    const int status = RunCommandLine(args, text).exitStatus;
    const std::string printed = text.str();
    if (::write(1, printed.data(), printed.size()) < 0) ::_exit(97);
    ::_exit(status);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  auto slurp = [](const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), slurp(outPath), slurp(errPath)};
}

// With room for about two children at once, four jobs still write every
// song: a child that cannot be started waits for one to end. With room for
// none, each song fails, and the message names the limit.
TEST_F(Catalogue, TheLimitOnOpenFilesMakesSongsWaitAndIsNamedWhenNoneRuns) {
  std::vector<std::string> args = {"--jobs", "4", "--out-dir", out_};
  for (int i = 0; i < 6; ++i) args.push_back(Song("s" + std::to_string(i) + ".mid", 2));
  struct Case {
    int freeDescriptors;
    int status;
    const char* summary;
    std::size_t failures;
  } cases[] = {{10, kExitWritten, "written: 6 of 6", 0}, {2, kExitNotWritten, "written: 0 of 6", 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freeDescriptors);
    std::filesystem::remove_all(out_);
    std::filesystem::create_directory(out_);
    const CliRun r = CliWithOpenFiles(args, c.freeDescriptors, box_.dir().path());
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.out.find(c.summary), std::string::npos) << r.out << r.err;
    std::size_t named = 0;
    for (std::size_t at = 0; (at = r.err.find("the limit on open files (ulimit -n) was reached", at)) != std::string::npos; ++at)
      ++named;
    EXPECT_EQ(named, c.failures) << r.err;
    EXPECT_EQ(r.err.find("too many processes"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace lirabell
