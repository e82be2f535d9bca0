// The platform layer on Windows: the drive-root rule of path joins, the
// shell's folders, paths kept with "\", and files with Japanese names through
// the wide-character calls.
#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include <filesystem>

#include "platform/child_process.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folder_ops.h"
#include "platform/wide_text_windows.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;

TEST(WindowsPaths, NoSeparatorIsAddedAfterADriveRoot) {
  // The length-3 root already ends in its separator, so adding one would double it.
  EXPECT_EQ(JoinPath("C:\\", "LirabellConv"), "C:\\LirabellConv");
  EXPECT_EQ(JoinPath("C:\\Users", "a"), "C:\\Users\\a");
  EXPECT_EQ(JoinPath("ab", "c"), "ab\\c");  // any other length gets one
  // In code page 932 the second byte of 表 is 0x5C, the same as a backslash, so code that handles
  // these paths byte by byte would take half a character for a separator.
  EXPECT_EQ(*NativePath(J("C:\\表\\a.wav")), "C:\\表\\a.wav");
}

TEST(WindowsPaths, ShellFoldersHaveNoTrailingSeparatorAndExist) {
  for (const std::string& folder : {GetAppDataFolder(), GetProgramFilesFolder()}) {
    // Asserted rather than expected, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    // Callers append "\\name" themselves, as the voice library path below does.
    EXPECT_NE(folder.back(), '\\') << folder;
    EXPECT_TRUE(IsFolder(folder)) << folder;
  }
  EXPECT_EQ(DefaultVoiceLibraryFolder(), GetProgramFilesFolder() + "\\steinberg\\VSTplugins\\LIRABELL");
  std::string cwd;
  ASSERT_TRUE(GetWorkingDirectory(cwd));
  // A relative name is resolved against the process's working directory, and the answer is UTF-8,
  // hence NativePath on the expected side.
  EXPECT_EQ(AbsoluteUtf8Path("a.wav"), *NativePath(JoinPath(cwd, "a.wav")));
  EXPECT_EQ(AbsoluteUtf8Path("D:\\x"), "D:\\x");
}

TEST(WindowsFiles, JapaneseNamesAreWrittenReadListedAndRemoved) {
  test::TempDir dir;
  const std::string folder = JoinPath(*PathFromUtf8(dir.path()), J("歌声フォルダ"));
  // The outer folder does not exist yet either, so this one call has to make both levels.
  CreateFolderTree(JoinPath(folder, J("表")));
  ASSERT_TRUE(IsFolder(JoinPath(folder, J("表"))));
  const std::string file = JoinPath(folder, J("声.wav"));
  const std::uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(WriteFileReplacing(file, bytes, 3));
  EXPECT_EQ(*ReadFileBytes(file, 10), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(FileSize(file), 3u);
  // The second path goes down into 表 and back up, so the two differ as text but name one file. The
  // join after 表 must still add a separator although the last byte before it is already 0x5C.
  EXPECT_TRUE(IsSameFile(file, JoinPath(JoinPath(folder, J("表")), "..\\" + J("声.wav"))));
  auto entries = ListFolder(folder);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 2u);  // no temporary file is left
  // The fixed indices rely on the listing putting 声.wav before 表.
  EXPECT_EQ((*entries)[0].name, J("声.wav"));
  EXPECT_FALSE((*entries)[0].folder);
  EXPECT_EQ((*entries)[1].name, J("表"));
  EXPECT_TRUE((*entries)[1].folder);
  // Looks the file up by its UTF-8 name, so a name garbled alike by the write and the read above
  // would still be noticed.
  EXPECT_TRUE(test::Exists(dir.path() + "/歌声フォルダ/声.wav"));
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_TRUE(RemoveEmptyFolder(JoinPath(folder, J("表"))));
  EXPECT_FALSE(PathExists(file));
}

TEST(WindowsFiles, AReadOnlyFileOrAFolderIsNotReplaced) {
  test::TempDir dir;
  const std::string file = JoinPath(*PathFromUtf8(dir.path()), "old.wav");
  const std::uint8_t first[] = {1, 2, 3};
  ASSERT_TRUE(WriteFileReplacing(file, first, 3));
  EXPECT_EQ(InspectOutputTarget(file), OutputTarget::kRegularFile);
  // On Windows, taking away the write permission sets the file's read-only attribute.
  std::filesystem::permissions(dir.path() + "/old.wav", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_EQ(InspectOutputTarget(file), OutputTarget::kReadOnly);
  const std::uint8_t second[] = {9};
  EXPECT_FALSE(WriteFileReplacing(file, second, 1));
  // The refused write must leave the three old bytes, not an empty or half-written file.
  EXPECT_EQ(test::ReadBytes(dir.path() + "/old.wav").size(), 3u);
  std::filesystem::permissions(dir.path() + "/old.wav", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(InspectOutputTarget(*PathFromUtf8(dir.path())), OutputTarget::kNotAFile);
  EXPECT_EQ(InspectOutputTarget(JoinPath(*PathFromUtf8(dir.path()), "new.wav")), OutputTarget::kNew);
}

TEST(WindowsPaths, SeparatorsAndTheirTrailingOnesButNotOfARoot) {
  EXPECT_TRUE(IsPathSeparator('\\'));
  EXPECT_TRUE(IsPathSeparator('/'));
  EXPECT_EQ(WithoutTrailingSeparators("C:\\out\\/"), "C:\\out");
  // Without its backslash "C:" would mean the current folder of that drive, not its root.
  EXPECT_EQ(WithoutTrailingSeparators("C:\\"), "C:\\");
  EXPECT_EQ(WithoutTrailingSeparators("\\"), "\\");
}

// The system's own splitting gives every quoted argument back as it was.
TEST(WindowsCommandLine, QuotedArgumentsComeBackThroughTheSystemsSplitting) {
  // Backslashes are special only before a quote: the one ending "C:\\my songs\\" must be doubled
  // inside quotes or it would escape the closing one. An empty argument needs quotes or it would
  // vanish.
  const std::vector<std::string> arguments = {
      "song.mid", "", "さくら さくら.mid", "a\tb", "C:\\songs\\", "C:\\my songs\\", "C:\\my songs\\\\",
      "say \"hi\"", "a\\\"b", "\\\\server\\share\\x y", "\"", "\\", " ", "a\\\\\"\"b c\\"};
  std::wstring line = L"\"C:\\Program Files\\lirabell-conv.exe\"";
  for (const std::string& a : arguments) line += L" " + *WideFromUtf8(QuoteWindowsArgument(a));
  int count = 0;
  LPWSTR* split = ::CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(split, nullptr);
  std::vector<std::string> back;
  // Starts at 1 because the first entry is the program's own path.
  for (int i = 1; i < count; ++i) back.push_back(*Utf8FromWide(split[i]));
  ::LocalFree(split);
  EXPECT_EQ(back, arguments);
}

}  // namespace
}  // namespace lirabell
