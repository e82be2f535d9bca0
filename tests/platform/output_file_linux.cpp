// What the writer does to the file it replaces, and what the readers refuse
// to wait for.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/files.h"
#include "platform/signals.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::ReadBytes;
using test::TempDir;

// Differs from the bytes the tests put in place beforehand ({9} or "old"), so comparing the
// content tells a replaced file from an untouched one.
const std::vector<std::uint8_t> kNew = {1, 2, 3};

bool Write(const std::string& path) { return WriteFileReplacing(path, kNew.data(), kNew.size()); }

// Sorted because a directory iterator promises no order. The names include those starting with a
// dot, so comparing the whole list also shows a temporary file left behind.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, ASymbolicLinkStaysAndItsTargetGetsTheContent) {
  TempDir dir;
  test::WriteBytes(dir.File("target.wav"), {9});
  ASSERT_EQ(::symlink("target.wav", dir.File("link.wav").c_str()), 0);
  // A relative link target is resolved from the link's own folder, so writing through this link
  // has to create made.wav inside `dir`.
  ASSERT_EQ(::symlink("made.wav", dir.File("dangling.wav").c_str()), 0);
  EXPECT_TRUE(Write(dir.File("link.wav")));
  EXPECT_TRUE(Write(dir.File("dangling.wav")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.wav")));
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling.wav")));
  EXPECT_EQ(ReadBytes(dir.File("target.wav")), kNew);
  EXPECT_EQ(ReadBytes(dir.File("made.wav")), kNew);
  // Exactly four names: the two links, the old target and the newly made one. A temporary file
  // left beside either target would be a fifth.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"dangling.wav", "link.wav", "made.wav", "target.wav"}));
}

TEST(OutputFile, TheReplacementKeepsThePermissionBits) {
  TempDir dir;
  test::WriteBytes(dir.File("private.wav"), {9});
  ASSERT_EQ(::chmod(dir.File("private.wav").c_str(), 0600), 0);
  EXPECT_EQ(InspectOutputTarget(dir.File("private.wav")), OutputTarget::kRegularFile);
  EXPECT_TRUE(Write(dir.File("private.wav")));
  struct stat st{};
  ASSERT_EQ(::stat(dir.File("private.wav").c_str(), &st), 0);
  // st_mode also holds the file type: a regular file with these permissions reads 0100600, and the
  // mask leaves 0600.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(OutputFile, WhatIsNoWritableRegularFileIsNotReplaced) {
  TempDir dir;
  test::WriteBytes(dir.File("readonly.wav"), {9});
  ASSERT_EQ(::chmod(dir.File("readonly.wav").c_str(), 0444), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo.wav").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("folder.wav"));
  EXPECT_EQ(InspectOutputTarget(dir.File("readonly.wav")), OutputTarget::kReadOnly);
  EXPECT_EQ(InspectOutputTarget(dir.File("fifo.wav")), OutputTarget::kNotAFile);
  EXPECT_EQ(InspectOutputTarget(dir.File("folder.wav")), OutputTarget::kNotAFile);
  EXPECT_EQ(InspectOutputTarget(dir.File("new.wav")), OutputTarget::kNew);
  EXPECT_EQ(InspectOutputTarget("/dev/null"), OutputTarget::kNotAFile);
  // Opening a FIFO for writing normally blocks until a reader comes, and none does here, so a
  // write that opened it that way would hang this loop instead of returning false.
  for (const char* name : {"readonly.wav", "fifo.wav", "folder.wav"}) EXPECT_FALSE(Write(dir.File(name))) << name;
  EXPECT_EQ(ReadBytes(dir.File("readonly.wav")), std::vector<std::uint8_t>{9});
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"fifo.wav", "folder.wav", "readonly.wav"}));
}

TEST(OutputFile, SameFileFollowsLinks) {
  TempDir dir;
  test::WriteBytes(dir.File("song.mid"), {1});
  ASSERT_EQ(::symlink("song.mid", dir.File("alias.mid").c_str()), 0);
  EXPECT_TRUE(IsSameFile(dir.File("song.mid"), dir.File("alias.mid")));
  // The two paths differ as text, so comparing strings would not be enough.
  EXPECT_TRUE(IsSameFile(dir.File("song.mid"), dir.path() + "/./song.mid"));
  // other.wav does not exist. A missing file is the same as no other, and asking about it gives
  // false rather than an error.
  EXPECT_FALSE(IsSameFile(dir.File("song.mid"), dir.File("other.wav")));
}

TEST(OutputFile, WhatStandsAtAPathIsNamedWithLinksFollowed) {
  TempDir dir;
  test::WriteBytes(dir.File("file"), {1});
  std::filesystem::create_directory(dir.File("folder"));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("folder", dir.File("to-folder").c_str()), 0);
  ASSERT_EQ(::symlink("none", dir.File("dangling").c_str()), 0);
  // The last column is about the path itself, the kind about what it leads to. "dangling" and
  // "none" are both kMissing, and only IsSymbolicLink tells them apart.
  const std::vector<std::tuple<std::string, FileKind, bool>> cases = {
      {dir.File("file"), FileKind::kRegular, false},   {dir.File("folder"), FileKind::kFolder, false},
      {dir.File("fifo"), FileKind::kFifo, false},      {"/dev/null", FileKind::kDevice, false},
      {dir.File("to-folder"), FileKind::kFolder, true}, {dir.File("dangling"), FileKind::kMissing, true},
      {dir.File("none"), FileKind::kMissing, false},
  };
  for (const auto& [path, kind, link] : cases) {
    EXPECT_EQ(KindOfFile(path), kind) << path;
    EXPECT_EQ(IsSymbolicLink(path), link) << path;
  }
}

TEST(ReadingFiles, AFifoInPlaceOfAFileIsRefusedWithoutWaiting) {
  // Nobody writes to the FIFO: a blocking open would wait for ever.
  TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("samples.txt").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileBytes(dir.File("samples.txt"), 100).has_value());
  EXPECT_FALSE(FileSize(dir.File("samples.txt")).has_value());
  EXPECT_FALSE(CanOpenForReading(dir.File("samples.txt")));
  // The song may come from a pipe or device.
  const auto zeros = ReadFileOrStreamBytes("/dev/zero", 16);
  ASSERT_TRUE(zeros.has_value());
  // /dev/zero never reaches an end, so the limit of 16 bytes is what stops this read.
  EXPECT_EQ(zeros->size(), 16u);
  EXPECT_FALSE(ReadFileOrStreamBytes(dir.path(), 16).has_value());
}

TEST(FilesWrittenTogether, NoneTakesItsNameUnlessEveryOneWasWritten) {
  // Three files, each "old" before; the third's place holds what is named.
  // A third that cannot be written leaves all three old and no temporary
  // file; otherwise all three are new after Commit, and old before it.
  const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
  const struct {
    const char* name;
    bool folder;  // a folder where the third goes
    bool written;
  } cases[] = {{"all three written", false, true}, {"the third a folder", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const char* name : {"a", "b"}) test::WriteBytes(dir.File(name), old);
    // The folder bears the name of the third file, so both cases begin with the same three names
    // and can share the listing check at the end.
    if (c.folder) std::filesystem::create_directory(dir.File("c"));
    else test::WriteBytes(dir.File("c"), old);
    FilesWrittenTogether files;
    EXPECT_TRUE(files.Add(dir.File("a"), kNew.data(), kNew.size()));
    EXPECT_TRUE(files.Add(dir.File("b"), kNew.data(), kNew.size()));
    // The failure has to show here, in Add, while a and b still hold their old bytes; after a
    // commit it would be too late to keep them.
    EXPECT_EQ(files.Add(dir.File("c"), kNew.data(), kNew.size()), c.written);
    EXPECT_EQ(ReadBytes(dir.File("a")), old);  // nothing placed before the commit
    if (c.written) {
      EXPECT_TRUE(files.Commit());
      for (const char* name : {"a", "b", "c"}) EXPECT_EQ(ReadBytes(dir.File(name)), kNew) << name;
    } else {
      // The run gives up: the files let go unplaced.
      files = FilesWrittenTogether();
      // Only a and b are read back, as c is a folder in this case.
      for (const char* name : {"a", "b"}) EXPECT_EQ(ReadBytes(dir.File(name)), old) << name;
    }
    // c is there as a file or as a folder, so the names are the same in both cases, and a
    // temporary file not cleaned up would be an extra one.
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"a", "b", "c"}));
  }
}

TEST(Signals, TerminationRemovesEveryTemporaryFileNamed) {
  // The files of one run are written together: all their temporary files
  // go, not only the last one named.
  TempDir dir;
  std::vector<std::string> temporaries;
  for (int i = 0; i < 3; ++i) {
    temporaries.push_back(dir.File(".lirabell-" + std::to_string(i)));
    test::WriteBytes(temporaries.back(), {1});
  }
  // The signal ends the process that raises it, so this happens in a child, while the parent
  // survives to look at the exit status and the folder.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallSignalHandlers();
    // Death by a signal runs no destructors, so `first` and `second` cannot tidy up by themselves:
    // their files go only if the signal handler removes them.
    ScopedTemporaryFile first(temporaries[0]);
    ScopedTemporaryFile second(temporaries[1]);
    { ScopedTemporaryFile placed(temporaries[2]); }  // let go: no longer removed
    ::raise(SIGTERM);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A handler that merely cleaned up and called exit would make WIFSIGNALED false. The parent must
  // see a death by SIGTERM itself.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  // The third file outlives its ScopedTemporaryFile: the end of that scope gives up the name
  // without deleting the file, as is needed once a file has been put in its place.
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{".lirabell-2"});
}

TEST(Signals, TerminationRemovesTheTemporaryFileAndEndsAsTheSignalWould) {
  for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
    TempDir dir;
    // The X's are taken literally here: the file is created under exactly this name, which the
    // parent checks again after the child has ended.
    const std::string temporary = dir.File(".lirabell-XXXXXX");
    test::WriteBytes(temporary, {1, 2});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      InstallSignalHandlers();
      ScopedTemporaryFile named(temporary);
      ::raise(signalNumber);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Whoever started the program can tell from this status that it was interrupted; a shell, for
    // one, reports 128 plus the signal number, so 143 for SIGTERM (15).
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber;
    EXPECT_FALSE(test::Exists(temporary)) << signalNumber;
  }
}

TEST(Signals, ASignalIgnoredAtStartStaysIgnoredAndTheOthersStillCleanUp) {
  // nohup ignores HUP, a shell's background job INT; the handlers must not
  // take that back. The signal then ends nothing; a handled one still
  // removes the temporary file.
  const std::vector<std::pair<int, int>> ignoredThenHandled = {
      {SIGHUP, SIGTERM}, {SIGINT, SIGHUP}, {SIGTERM, SIGINT}};
  // Each of the three signals is ignored once and handled once, so none of them gets by on the
  // treatment of another.
  for (const auto& [ignored, handled] : ignoredThenHandled) {
    TempDir dir;
    const std::string temporary = dir.File(".lirabell-XXXXXX");
    test::WriteBytes(temporary, {1, 2});
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(ignored, SIG_IGN);
      // Has to come after the signal is set to ignored, since the handlers can only respect what
      // is already in force when they are installed.
      InstallSignalHandlers();
      ScopedTemporaryFile named(temporary);
      ::raise(ignored);
      // Reaching this line shows that the ignored signal did not end the process. If the file has
      // gone all the same, exit code 3 makes WIFSIGNALED false in the parent, which then prints
      // status 768 (3 x 256).
      if (!test::Exists(temporary)) ::_exit(3);
      ::raise(handled);
      ::_exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Had the ignored signal ended the child after all, WTERMSIG would give `ignored` instead of
    // `handled`.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == handled) << ignored << " status " << status;
    // The child saw the file still there after the first signal, so its absence now is the work of
    // the second.
    EXPECT_FALSE(test::Exists(temporary)) << ignored;
  }
}

}  // namespace
}  // namespace lirabell
