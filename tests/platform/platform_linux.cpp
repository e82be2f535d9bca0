// The platform layer on Linux: "/" paths, the XDG folders, permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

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

}  // namespace
}  // namespace lirabell
