// What the platform layer does alike on every system (platform_linux.cpp and
// platform_windows.cpp hold the rest).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <new>
#include <thread>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;

TEST(Cp932, LeadBytesAreTheCodePageRanges) {
  for (int b = 0; b < 256; ++b) {
    bool expected = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(static_cast<unsigned char>(b)), expected) << b;
  }
}

TEST(Cp932, ConvertsBothWaysAndRefusesWhatHasNoForm) {
  EXPECT_EQ(J("あ"), std::string("\x82\xA0"));
  EXPECT_EQ(*Cp932ToUtf8("\x95\x5C"), "表");
  EXPECT_FALSE(Utf8ToCp932("😀").has_value());
  EXPECT_FALSE(Cp932ToUtf8("\x82").has_value());  // a lone lead byte
  EXPECT_EQ(Cp932ToUtf8Lossy("a\x82"), "a?");
  // One "?" for each character without a form, and for each stray byte.
  EXPECT_EQ(Utf8ToCp932Lossy("表😀x\xC3"), J("表") + "?x?");
  EXPECT_EQ(Utf8ToCp932Lossy("\x80あ"), "?" + J("あ"));
}

TEST(Cp932, CutNeverSplitsADoubleByteCharacter) {
  const struct {
    std::string text;
    std::size_t maxBytes;
    std::string cut;
  } cases[] = {
      {J("あい"), 4, J("あい")},  // fits exactly
      {J("あい"), 3, J("あ")},    // a lead byte as the last byte that fits goes
      {J("あい"), 1, ""},
      {J("あい"), 0, ""},
      {"abc", 2, "ab"},
      {"abc", 0, ""},
      {"ab", 9, "ab"},  // shorter than the limit
      {"", 0, ""},
      {"a" + J("あ"), 2, "a"},
      {"a\x82", 2, "a\x82"},         // a lone lead byte at the end is one byte
      {"a\x82", 1, "a"},
      {"\x82", 1, "\x82"},
      {J("あ") + "\x82", 3, J("あ") + "\x82"},
      {J("あ") + "\x82" + "b", 3, J("あ")},  // that lead byte has a second byte here
      {"\x80\xA0\xFD\xFE\xFF", 3, "\x80\xA0\xFD"},  // single bytes in code page 932
      {"\xA0\x81\x40", 2, "\xA0"},
      {"\x9F\x40\xE0\x40\xFC\x40", 5, "\x9F\x40\xE0\x40"},  // the edges of the lead ranges
      {"\x7F\x81", 1, "\x7F"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutCp932(c.text, c.maxBytes), c.cut) << testing::PrintToString(c.text) << " at " << c.maxBytes;
  }
}

TEST(Messages, CodedMessagesAreTaggedAndSystemModal) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ShowCodedMessage("GNLL", 0x1E000003, J("リストの件数が多すぎます。"));
  ShowMessage("err");
  ASSERT_EQ(sink.entries.size(), 2u);
  EXPECT_EQ(sink.entries[0].text, "GNLL1E000003 " + J("リストの件数が多すぎます。"));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::SystemModal);
  EXPECT_EQ(sink.entries[1].text, "err");
  EXPECT_EQ(sink.entries[1].style, MessageStyle::Plain);
}

TEST(Messages, StderrSinkWritesUtf8AndOneLineEnd) {
  testing::internal::CaptureStderr();
  StderrSink sink;
  sink.Show(J("分解能警告") + "\n" + "x", MessageStyle::Plain);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "分解能警告\nx\n");
}

TEST(Messages, Utf8TextsReachStderrAsTheyAreAndOtherSinksInCodePage932) {
  testing::internal::CaptureStderr();
  StderrSink().ShowUtf8("x 😀");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "x 😀\n");
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ShowUtf8Message("表 😀");
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text, J("表 ?"));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::Plain);
}

TEST(Messages, CatalogueEntriesShowTheirTagCodeAndText) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ShowCodedMessage(msg::kListTooManyRows);
  ShowCodedMessage(msg::kZeroDivision);
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{"GNLL1E000003 " + J("リストの件数が多すぎます。"),
                                                    "M0DT04000005 " + J("分解能が0のため、曲の長さを計算できません。")}));
}

TEST(Messages, TemplatesAreFilledInOrderAndValuesAreNeverSearched) {
  struct Case {
    const char* text;
    std::vector<std::string> values;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"「{}」と「{}」", {"a", "b"}, "「a」と「b」"},
      {"{}行目", {"12"}, "12行目"},
      {"「{}」", {"{}x{}"}, "「{}x{}」"},  // a path that holds the placeholder itself
      {"「{}」と「{}」", {"a"}, "「a」と「{}」"},
      {"なし", {"a"}, "なし"},
      {"{}", {""}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> views(c.values.begin(), c.values.end());
    std::string filled;
    switch (views.size()) {
      case 1: filled = FillMessage(c.text, {views[0]}); break;
      case 2: filled = FillMessage(c.text, {views[0], views[1]}); break;
    }
    EXPECT_EQ(filled, c.expected) << c.text;
  }
  // In code page 932 the template's text is converted and the values (code
  // page 932 already) stay as they are: here ボ, whose second byte is "{",
  // before a "}".
  const std::string path = J("ボ") + "}";
  ASSERT_EQ(path, "\x83\x7B}");
  EXPECT_EQ(FillSjisMessage("出力先「{}」です。", {path}), J("出力先「") + path + J("」です。"));
}

TEST(Messages, EveryTemplateOfTheCatalogueTakesItsValues) {
  const auto count = [](std::string_view text) {
    int n = 0;
    for (std::size_t at = text.find("{}"); at != std::string_view::npos; at = text.find("{}", at + 2)) ++n;
    return n;
  };
  const std::vector<std::pair<const char*, int>> templates = {
      {msg::kNoVoice, 1},          {msg::kOutputIsSong, 1},        {msg::kOutputNotAFile, 1},
      {msg::kOutputsSameFile, 2},  {msg::kOutputReadOnly, 1},      {msg::kSettingsUnreadable, 1},
      {msg::kSampleNote, 2},       {msg::kSampleTooLarge, 1},      {msg::kOptionsUnreadable, 1},
  };
  for (const auto& [text, values] : templates) {
    EXPECT_EQ(count(text), values) << text;
    EXPECT_NO_THROW(Sjis(text)) << text;
  }
}

TEST(Files, ReplacingWritesWholeFilesOnly) {
  test::TempDir dir;
  std::string path = dir.File("out.bin");
  const std::uint8_t first[] = {1, 2, 3};
  ASSERT_TRUE(WriteFileReplacing(path, first, 3));
  EXPECT_EQ(test::ReadBytes(path), (std::vector<std::uint8_t>{1, 2, 3}));
  // A folder in the way, or a missing parent: false, and nothing is left.
  EXPECT_FALSE(WriteFileReplacing(dir.path(), first, 3));
  EXPECT_FALSE(WriteFileReplacing(dir.File("missing/out.bin"), first, 3));
  auto read = ReadFileBytes(path, 2);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size(), 2u);
  EXPECT_FALSE(ReadFileBytes(dir.File("none"), 10));
  EXPECT_FALSE(ReadFileBytes(dir.path(), 10));  // a folder is not a file
}

TEST(Files, PiecesThatStopOrFailLeaveTheOldFileAndNoTemporary) {
  test::TempDir dir;
  const std::string path = dir.File("out.bin");
  const std::uint8_t old[] = {9, 9};
  ASSERT_TRUE(WriteFileReplacing(path, old, 2));
  const std::uint8_t piece[] = {1, 2, 3};
  // Pieces in order make the file.
  EXPECT_TRUE(WriteFileReplacingWith(dir.File("new.bin"), [&](const PieceWriter& write) {
    return write(piece, 3) && write(piece, 1) && write(nullptr, 0);
  }));
  EXPECT_EQ(test::ReadBytes(dir.File("new.bin")), (std::vector<std::uint8_t>{1, 2, 3, 1}));
  // Given up half-way, or stopped by an exception (which goes on to the
  // caller): the old file stays, nothing else is left.
  EXPECT_FALSE(WriteFileReplacingWith(path, [&](const PieceWriter& write) { return write(piece, 3) && false; }));
  EXPECT_THROW(WriteFileReplacingWith(path,
                                      [&](const PieceWriter& write) -> bool {
                                        write(piece, 3);
                                        throw std::bad_alloc();
                                      }),
               std::bad_alloc);
  EXPECT_EQ(test::ReadBytes(path), (std::vector<std::uint8_t>{9, 9}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"new.bin", "out.bin"}));
}

TEST(Files, PlacedPiecesFromSeveralThreadsMakeTheFileInAnyOrder) {
  test::TempDir dir;
  const std::string path = dir.File("placed.bin");
  // 64 pieces of 4096 bytes, each filled with its number, written from the
  // last to the first by four threads at once.
  constexpr std::size_t kPiece = 4096, kPieces = 64;
  std::vector<std::uint8_t> expected(kPiece * kPieces);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<std::uint8_t>(i / kPiece);
  EXPECT_TRUE(WriteFileReplacingWithPlaced(path, [&](const PlacedPieceWriter& write) {
    std::atomic<bool> ok{true};
    {
      std::vector<std::jthread> threads;
      for (std::size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
          for (std::size_t i = kPieces - 1 - t; i < kPieces; i -= 4)
            if (!write(i * kPiece, expected.data() + i * kPiece, kPiece)) ok = false;
        });
    }
    return ok.load();
  }));
  EXPECT_TRUE(test::ReadBytes(path) == expected);
  // A failed one among them: the old file stays, nothing else is left.
  EXPECT_FALSE(WriteFileReplacingWithPlaced(path, [&](const PlacedPieceWriter& write) {
    return write(kPiece, expected.data(), kPiece) && false;
  }));
  EXPECT_TRUE(test::ReadBytes(path) == expected);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(Files, CreateFolderTreeMakesEveryLevel) {
  test::TempDir dir;
  CreateFolderTree(dir.path() + "/a\\b/c");
  EXPECT_TRUE(IsFolder(dir.path() + "/a/b/c"));
  CreateFolderTree(dir.path() + "/a\\b/c");  // all there: nothing happens
  EXPECT_TRUE(IsFolder(dir.path() + "/a/b/c"));
}

}  // namespace
}  // namespace lirabell
