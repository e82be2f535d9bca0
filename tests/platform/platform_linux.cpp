// The platform layer on Linux: "/" paths, the XDG folders, permissions.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/cp932.h"
#include "platform/files.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;

TEST(NativePath, ConvertsBeforeTurningBackslashesIntoSlashes) {
  // The second byte of 表 is 0x5C: it must not become a slash.
  EXPECT_EQ(*NativePath(J("/tmp\\表\\a.wav")), "/tmp/表/a.wav");
  EXPECT_EQ(JoinPath("/x", "voice.csv"), "/x\\voice.csv");
  // A three-byte folder is no drive root on Linux: the separator is added.
  EXPECT_EQ(JoinPath("C:\\", "a"), "C:\\\\a");
}

TEST(Folders, AppDataFollowsXdgConfigHomeThenHome) {
  const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
  std::string xdg = savedXdg ? savedXdg : "";
  setenv("XDG_CONFIG_HOME", "/cfg/x/", 1);
  EXPECT_EQ(GetAppDataFolder(), "/cfg/x");
  setenv("XDG_CONFIG_HOME", "", 1);
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(GetAppDataFolder(), "/home/u/.config");
  if (savedXdg) setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultVoiceLibraryFolder(), GetProgramFilesFolder() + "\\steinberg\\VSTplugins\\LIRABELL");
}

TEST(Files, AnUnwritableFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  test::TempDir dir;
  const std::string path = dir.File("out.bin");
  const std::uint8_t first[] = {1, 2, 3};
  ASSERT_TRUE(WriteFileReplacing(path, first, 3));
  chmod(dir.path().c_str(), 0500);
  const std::uint8_t second[] = {9};
  EXPECT_FALSE(WriteFileReplacing(path, second, 1));
  chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(test::ReadBytes(path).size(), 3u);
}

// A FIFO read as a stream: what a writer sends, or nothing when no writer
// comes (or one leaves without writing); never a wait without end. Each read
// runs in a child that an alarm ends after 20 seconds.
TEST(Files, AFifoReadsWhatIsWrittenOrNothingButNeverHangs) {
  enum class Writer { kNone, kLate, kSilent };
  struct Case {
    const char* name;
    Writer writer;
    const char* text;
  } cases[] = {{"no writer", Writer::kNone, ""}, {"a writer after 200 ms", Writer::kLate, "MThd song"},
               {"a writer that writes nothing", Writer::kSilent, ""}};
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fifo = dir.File("song.mid");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    pid_t writer = -1;
    if (c.writer != Writer::kNone) {
      writer = ::fork();
      if (writer == 0) {
        ::usleep(200000);
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd >= 0 && c.writer == Writer::kLate) {
          const std::string text = c.text;
          if (::write(fd, text.data(), text.size()) < 0) ::_exit(1);
        }
        ::_exit(0);
      }
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t reader = ::fork();
    if (reader == 0) {
      ::alarm(20);
      const auto bytes = ReadFileOrStreamBytes(fifo, 1000);
      const std::string got = bytes ? std::string(bytes->begin(), bytes->end()) : "(none)";
      if (::write(pipeFds[1], got.data(), got.size()) < 0) ::_exit(1);
      ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string got;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(reader, &status, 0);
    if (writer > 0) {
      ::kill(writer, SIGKILL);
      ::waitpid(writer, nullptr, 0);
    }
    EXPECT_TRUE(WIFEXITED(status)) << "the read did not end";
    EXPECT_EQ(got, c.text);
  }
}

}  // namespace
}  // namespace lirabell
