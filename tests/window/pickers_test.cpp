/*
 * Checks how Windows filter strings become Qt ones, and how a picked file or folder becomes a code
 * page 932 path or a refusal. The prompt tests script the fixture's fake picker, call a helper,
 * then compare its return value, the output string and the messages recorded in the sink. An
 * answer left unset acts as a cancel. Picker and sink are new for each test, but within one test
 * their answers and entries carry over from call to call.
 */
#include <gtest/gtest.h>

#include "window/pickers.h"
#include "platform/cp932.h"
#include "platform/message_catalog.h"
#include "support/test_support.h"
#include "window_fixture.h"

namespace lirabell::test {
namespace {

TEST(QtFilterFromWindows, TurnsPairsIntoNameFilters) {
  EXPECT_EQ(QtFilterFromWindows("XF midi files|*.mid|"), QStringLiteral("XF midi files (*.mid)"));
  EXPECT_EQ(QtFilterFromWindows("wav files|*.wav|All|*.*|"), QStringLiteral("wav files (*.wav);;All (*.*)"));
  // Semicolons between patterns become spaces, while separate pairs are joined with two
  // semicolons.
  EXPECT_EQ(QtFilterFromWindows("Songs|*.mid;*.kar|"), QStringLiteral("Songs (*.mid *.kar)"));
}

using PromptTest = WindowTest;

TEST_F(PromptTest, OpenAsksForSongFilesAndGivesCodePage932) {
  picker.openAnswer = "/tmp/曲/うた.mid";
  std::string out;
  EXPECT_EQ(PromptOpenFile(picker, nullptr, out, "XF midi files|*.mid|"), 1);
  EXPECT_EQ(out, J("/tmp/曲/うた.mid"));
  EXPECT_EQ(picker.openFilter, QStringLiteral("XF midi files (*.mid)"));
  EXPECT_EQ(picker.openSuffix, QStringLiteral("mid"));
  EXPECT_TRUE(sink.entries.empty());
}

TEST_F(PromptTest, CancelledOpenReturnsZeroAndKeepsTheOutput) {
  std::string out = "keep";
  EXPECT_EQ(PromptOpenFile(picker, nullptr, out, "XF midi files|*.mid|"), 0);
  EXPECT_EQ(out, "keep");
}

TEST_F(PromptTest, SaveAsksForWavFiles) {
  picker.saveAnswer = "/tmp/out.wav";
  std::string out;
  EXPECT_EQ(PromptSaveFile(picker, nullptr, out), 1);
  EXPECT_EQ(out, "/tmp/out.wav");
  EXPECT_EQ(picker.saveFilter, QStringLiteral("wav files (*.wav)"));
  EXPECT_EQ(picker.saveSuffix, QStringLiteral("wav"));
  // An empty optional is the fake's cancel, so the next call must give 0.
  picker.saveAnswer.reset();
  EXPECT_EQ(PromptSaveFile(picker, nullptr, out), 0);
}

TEST_F(PromptTest, PathWithoutCodePage932FormIsRefusedWithAMessage) {
  picker.openAnswer = "/tmp/\xF0\x9F\x98\x80.mid";  // an emoji
  std::string out;
  EXPECT_EQ(PromptOpenFile(picker, nullptr, out, "XF midi files|*.mid|"), 0);
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(sink.entries.size(), 1u);
  // The four UTF-8 bytes of the emoji show up as a single question mark in the message.
  EXPECT_NE(sink.Utf8Texts()[0].find("/tmp/?.mid"), std::string::npos);
}

TEST_F(PromptTest, PathLongerThan259BytesIsRefusedWithAMessage) {
  // The slash makes this 260 bytes, one too many; the 258 letters below give exactly 259, which
  // still passes.
  picker.saveAnswer = "/" + std::string(259, 'a');
  std::string out;
  EXPECT_EQ(PromptSaveFile(picker, nullptr, out), 0);
  EXPECT_EQ(sink.entries.size(), 1u);
  picker.saveAnswer = "/" + std::string(258, 'a');
  EXPECT_EQ(PromptSaveFile(picker, nullptr, out), 1);
}

TEST_F(PromptTest, BrowseReturnsOneAndTheFolderOrTwoOnCancel) {
  std::string out = J("/前");
  EXPECT_EQ(BrowseForFolder(picker, nullptr, J("/初め\\steinberg"), out), 2);
  EXPECT_EQ(out, J("/前"));
  EXPECT_EQ(picker.folderTitle, QString::fromUtf8("リラベルフォルダー"));
  EXPECT_EQ(picker.folderInitial, "/初め/steinberg");  // native form for the browser

  picker.folderAnswer = "/voices/歌";
  EXPECT_EQ(BrowseForFolder(picker, nullptr, "", out), 1);
  EXPECT_EQ(out, J("/voices/歌"));
}

TEST_F(PromptTest, BrowsedRootStaysAndABackslashInANameIsRefused) {
  std::string out;
  picker.folderAnswer = "/";
  EXPECT_EQ(BrowseForFolder(picker, nullptr, "", out), 1);
  EXPECT_EQ(out, "/");
  picker.folderAnswer = "/ab";
  EXPECT_EQ(BrowseForFolder(picker, nullptr, "", out), 1);
  EXPECT_EQ(out, "/ab");
  // On Linux "C:\\" is a folder's name, not a drive root: a "\\" in a name
  // is refused (the program would take it for a separator).
  picker.folderAnswer = "C:\\";
  // The result is 1 even though the folder is refused: it reports that one was picked, not that
  // the output changed. The output still holds the path from the call before.
  EXPECT_EQ(BrowseForFolder(picker, nullptr, "", out), 1);
  EXPECT_EQ(out, "/ab");
  ASSERT_EQ(sink.entries.size(), 1u);
  // A reverse search limited to position 0 tests whether the message starts with this text.
  EXPECT_EQ(sink.entries[0].text.rfind(Sjis(msg::kPathHasBackslash), 0), 0u);
}

TEST_F(PromptTest, BrowsedFolderThatCannotBeStoredLeavesTheOutput) {
  std::string out = "/old";
  picker.folderAnswer = "/\xF0\x9F\x98\x80";
  // As with the backslash, only the unchanged output and the message reveal the refusal.
  EXPECT_EQ(BrowseForFolder(picker, nullptr, "", out), 1);
  EXPECT_EQ(out, "/old");
  EXPECT_EQ(sink.entries.size(), 1u);
}

}  // namespace
}  // namespace lirabell::test
