// The list-file reader: rows and cells from comma-separated Shift-JIS text,
// the messages for every problem, and the rows that survive them.
#include "list/list_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;
using test::ScopedChdir;
using test::TempDir;
using test::WriteText;
using Rows = std::vector<std::vector<std::string>>;

const std::string kCannotOpen = "GNLL1E000001 リストファイルが開けません。ドラッグ＆ドロップの操作はコピーではなく、"
                                "ショートカットに対して行ってください。";
const std::string kDataError = "GNLL1E000002 リストファイルのデータにエラーがあります。";
const std::string kTooManyRows = "GNLL1E000003 リストの件数が多すぎます。";
const std::string kNoDirectory = "GNLL1E000005 ディレクトリが取得できませんでした。";
const std::string kCellTooLong = "GNLL1E000006 リスト内の文字列が長すぎます。";

std::string RowError(int rows) { return std::to_string(rows) + "行目にエラーがあります。"; }

// Writes `content` to a fresh file and loads it; the messages shown on the
// way are in `sink`.
struct Loaded {
  TempDir dir;
  RecordingSink sink;
  std::string path;
  std::unique_ptr<CListFile> list;
};

std::unique_ptr<Loaded> LoadText(const std::string& content, int columns) {
  auto out = std::make_unique<Loaded>();
  out->path = out->dir.File("list.csv");
  WriteText(out->path, content);
  ScopedMessageSink scope(&out->sink);
  out->list = CListFile::Load(out->path, columns);
  return out;
}

Rows AllRows(const CListFile& list) {
  Rows rows;
  for (int r = 0; r < list.rowCount; ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < list.columnCount; ++c) row.push_back(list.Cell(r, c));
    rows.push_back(row);
  }
  return rows;
}

// ---------------------------------------------------------------- line ends

struct RowsCase {
  const char* name;
  std::string content;
  int columns;
  Rows rows;
};

class ListRowsTest : public ::testing::TestWithParam<RowsCase> {};

TEST_P(ListRowsTest, ReadsTheRowsWithoutAMessage) {
  const RowsCase& c = GetParam();
  auto loaded = LoadText(c.content, c.columns);
  EXPECT_EQ(AllRows(*loaded->list), c.rows);
  EXPECT_TRUE(loaded->sink.entries.empty()) << loaded->sink.Utf8Texts()[0];
}

INSTANTIATE_TEST_SUITE_P(
    LineEnds, ListRowsTest,
    ::testing::Values(
        RowsCase{"CrLf", "a,b\r\nc,d\r\n", 2, {{"a", "b"}, {"c", "d"}}},
        RowsCase{"Lf", "a,b\nc,d\n", 2, {{"a", "b"}, {"c", "d"}}},
        RowsCase{"Cr", "a,b\rc,d\r", 2, {{"a", "b"}, {"c", "d"}}},
        RowsCase{"ThreeColumns", "x.wav,ka,60\r\ny.wav,ki,62\r\n", 3,
                 {{"x.wav", "ka", "60"}, {"y.wav", "ki", "62"}}},
        // With CR LF a short line gives a row whose missing fields are empty.
        RowsCase{"CrLfShortLine", "a\r\nb,c\r\n", 2, {{"a", ""}, {"b", "c"}}},
        // A long line leaves its extra fields to start the next row.
        RowsCase{"CrLfLongLine", "a,b,c\r\nd,e\r\n", 2, {{"a", "b"}, {"c", ""}, {"d", "e"}}},
        RowsCase{"LfLongLine", "a,b,c\nd,e,f\n", 3, {{"a", "b", "c"}, {"d", "e", "f"}}},
        // An empty line between CR LF lines gives a row of empty cells.
        RowsCase{"CrLfEmptyLine", "a,b\r\n\r\nc,d\r\n", 2, {{"a", "b"}, {"", ""}, {"c", "d"}}},
        RowsCase{"EmptyFields", ",\r\n,x\r\n", 2, {{"", ""}, {"", "x"}}},
        RowsCase{"OneColumn", "a\r\nb\r\n", 1, {{"a"}, {"b"}}},
        RowsCase{"OneColumnLf", "a\nb\n", 1, {{"a"}, {"b"}}},
        // Quoted fields keep commas and line ends; no escape for a quote.
        RowsCase{"QuotedComma", "\"x,y\",b\r\n", 2, {{"x,y", "b"}}},
        RowsCase{"QuotedLineEnd", "\"l1\r\nl2\",b\r\n", 2, {{"l1\r\nl2", "b"}}},
        RowsCase{"EmptyQuoted", "\"\",b\r\n", 2, {{"", "b"}}},
        // A quoted field followed directly by CR LF ends the row.
        RowsCase{"QuotedThenCrLf", "\"q\"\r\nc,d\r\n", 2, {{"q", ""}, {"c", "d"}}},
        // The byte after a closing quote is skipped whatever it is.
        RowsCase{"QuotedThenAnyByte", "\"q\"xb,c\r\n", 2, {{"q", "b"}, {"c", ""}}},
        // A quoted field in the last column needs no line end.
        RowsCase{"QuotedLastFieldNoLineEnd", "a,b\r\nc,\"d\"", 2, {{"a", "b"}, {"c", "d"}}},
        // Shift-JIS text is kept byte for byte.
        RowsCase{"ShiftJis", J("か,カ\r\n漢字,かんじ\r\n"), 2, {{J("か"), J("カ")}, {J("漢字"), J("かんじ")}}},
        // Two backslashes read back as a comma; three as a comma and a backslash.
        RowsCase{"Unescape", "a\\\\b,a\\\\\\b\r\n", 2, {{"a,b", "a,\\b"}}}),
    [](const ::testing::TestParamInfo<RowsCase>& info) { return info.param.name; });

TEST(ListFileTest, LfShortLineGoesOnWithTheNextLine) {
  // The first row holds the first line's field and the second line's first
  // field; the next row starts with the second line's second field, and the
  // last line ends short of its second field.
  auto loaded = LoadText("a\nb,c\n", 2);
  EXPECT_EQ(AllRows(*loaded->list), (Rows{{"a", "b"}}));
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kDataError, RowError(1), loaded->path}));
}

TEST(ListFileTest, CrShortLastLineFails) {
  auto loaded = LoadText("a,b\rc\r", 2);
  EXPECT_EQ(AllRows(*loaded->list), (Rows{{"a", "b"}}));
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kDataError, RowError(1), loaded->path}));
}

// ----------------------------------------------------------------- messages

TEST(ListFileTest, EmptyFileHasNoRowsAndNoMessage) {
  auto loaded = LoadText("", 2);
  EXPECT_EQ(loaded->list->rowCount, 0);
  EXPECT_EQ(loaded->list->dataLength, 0);
  EXPECT_TRUE(loaded->sink.entries.empty());
}

TEST(ListFileTest, MissingFileShowsOneMessageAndNoPath) {
  TempDir dir;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  auto list = CListFile::Load(dir.File("missing.csv"), 2);
  EXPECT_EQ(list->rowCount, 0);
  EXPECT_EQ(list->dataLength, 0);
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text, J(kCannotOpen));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::SystemModal);
}

TEST(ListFileTest, FolderCannotBeOpened) {
  TempDir dir;
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  auto list = CListFile::Load(dir.path(), 2);
  EXPECT_EQ(list->rowCount, 0);
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kCannotOpen}));
}

TEST(ListFileTest, UnquotedLastFieldWithoutLineEndFails) {
  auto loaded = LoadText("a,b\r\nc,d", 2);
  EXPECT_EQ(AllRows(*loaded->list), (Rows{{"a", "b"}}));
  ASSERT_EQ(loaded->sink.entries.size(), 3u);
  EXPECT_EQ(loaded->sink.entries[0].text, J(kDataError));
  EXPECT_EQ(loaded->sink.entries[0].style, MessageStyle::SystemModal);
  // The row-count box: system-modal, without a code.
  EXPECT_EQ(loaded->sink.entries[1].text, J(RowError(1)));
  EXPECT_EQ(loaded->sink.entries[1].style, MessageStyle::SystemModal);
  // The path as it was given, in a plain box.
  EXPECT_EQ(loaded->sink.entries[2].text, loaded->path);
  EXPECT_EQ(loaded->sink.entries[2].style, MessageStyle::Plain);
}

TEST(ListFileTest, SingleByteFileFails) {
  auto loaded = LoadText("a", 1);
  EXPECT_EQ(loaded->list->rowCount, 0);
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kDataError, RowError(0), loaded->path}));
}

TEST(ListFileTest, UnclosedQuoteFailsWithoutTheRowCountBox) {
  auto loaded = LoadText("a,b\r\n\"cd", 2);
  EXPECT_EQ(AllRows(*loaded->list), (Rows{{"a", "b"}}));
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kDataError, loaded->path}));
}

TEST(ListFileTest, QuoteAsLastByteFails) {
  auto loaded = LoadText("a,\"", 2);
  EXPECT_EQ(loaded->list->rowCount, 0);
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kDataError, loaded->path}));
}

TEST(ListFileTest, QuotedFieldBeforeTheLastColumnAtTheEndFails) {
  // The next field would start past the end of the data.
  auto loaded = LoadText("\"a\"", 2);
  EXPECT_EQ(loaded->list->rowCount, 0);
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kDataError, RowError(0), loaded->path}));
}

TEST(ListFileTest, CellOf254BytesIsStored) {
  const std::string cell(kListMaxCellLength, 'x');
  auto loaded = LoadText("a,b\r\n" + cell + ",c\r\n", 2);
  EXPECT_EQ(AllRows(*loaded->list), (Rows{{"a", "b"}, {cell, "c"}}));
  EXPECT_TRUE(loaded->sink.entries.empty());
}

TEST(ListFileTest, CellOf255BytesFailsAndItsRowIsDropped) {
  const std::string cell(kListMaxCellLength + 1, 'x');
  auto loaded = LoadText("a,b\r\nc," + cell + "\r\nd,e\r\n", 2);
  EXPECT_EQ(AllRows(*loaded->list), (Rows{{"a", "b"}}));
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kCellTooLong, loaded->path}));
  EXPECT_EQ(loaded->sink.entries[0].style, MessageStyle::SystemModal);
}

TEST(ListFileTest, LongCellIsMeasuredBeforeUnescaping) {
  // 256 bytes in the file, 128 after the backslash pairs become commas: the
  // field is refused because its length in the file counts.
  auto loaded = LoadText(std::string(256, '\\') + "\r\n", 1);
  EXPECT_EQ(loaded->list->rowCount, 0);
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kCellTooLong, loaded->path}));
}

TEST(ListFileTest, ZeroByteEndsACell) {
  auto loaded = LoadText(std::string("ab\0cd,e\r\n", 9), 2);
  EXPECT_EQ(AllRows(*loaded->list), (Rows{{"ab", "e"}}));
  EXPECT_TRUE(loaded->sink.entries.empty());
}

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::to_string(i) + ",v\r\n";
  return text;
}

TEST(ListFileTest, Rows39999LoadWithoutAMessage) {
  auto loaded = LoadText(Lines(kListMaxRows - 1), 2);
  EXPECT_EQ(loaded->list->rowCount, kListMaxRows - 1);
  EXPECT_EQ(loaded->list->Cell(kListMaxRows - 2, 0), std::to_string(kListMaxRows - 2));
  EXPECT_TRUE(loaded->sink.entries.empty());
}

TEST(ListFileTest, Rows40000KeepAllAndReportTooMany) {
  auto loaded = LoadText(Lines(kListMaxRows), 2);
  EXPECT_EQ(loaded->list->rowCount, kListMaxRows);
  EXPECT_EQ(loaded->list->Cell(kListMaxRows - 1, 0), std::to_string(kListMaxRows - 1));
  ASSERT_EQ(loaded->sink.entries.size(), 2u);
  EXPECT_EQ(loaded->sink.entries[0].text, J(kTooManyRows));
  EXPECT_EQ(loaded->sink.entries[0].style, MessageStyle::SystemModal);
  EXPECT_EQ(loaded->sink.entries[1].text, loaded->path);
}

TEST(ListFileTest, Rows40001StopAt40000) {
  auto loaded = LoadText(Lines(kListMaxRows + 1), 2);
  EXPECT_EQ(loaded->list->rowCount, kListMaxRows);
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kTooManyRows, loaded->path}));
}

// ------------------------------------------------------------- the 1.4 MB cut

// Rows of 100 bytes ("NNNNN,xxx...x\r\n"), so that 1,400,000 bytes hold 14000.
std::string HundredByteRows(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(100000 + i).substr(1);  // 5 digits
    text += number + "," + std::string(100 - 5 - 1 - 2, 'x') + "\r\n";
  }
  return text;
}

TEST(ListFileTest, FileOfExactlyTheCapacityLoadsWhole) {
  const std::string text = HundredByteRows(kListDataCapacity / 100);
  ASSERT_EQ(text.size(), static_cast<std::size_t>(kListDataCapacity));
  auto loaded = LoadText(text, 2);
  EXPECT_EQ(loaded->list->dataLength, kListDataCapacity);
  EXPECT_EQ(loaded->list->rowCount, kListDataCapacity / 100);
  EXPECT_TRUE(loaded->sink.entries.empty());
}

TEST(ListFileTest, LongerFileIsCutInsideAField) {
  // The cut falls 100 bytes into the last row, inside its second field of
  // 200 bytes: that field runs to the end of the data, and the rows before
  // it stay.
  const int rowsBefore = kListDataCapacity / 100 - 1;
  const std::string text = HundredByteRows(rowsBefore) + "abcde," + std::string(200, 'z') + "\r\n" +
                           HundredByteRows(10);
  auto loaded = LoadText(text, 2);
  EXPECT_EQ(loaded->list->dataLength, kListDataCapacity);
  EXPECT_EQ(loaded->list->rowCount, rowsBefore);
  EXPECT_EQ(loaded->sink.Utf8Texts(), (std::vector<std::string>{kDataError, RowError(rowsBefore), loaded->path}));
}

TEST(ListFileTest, CutRightAfterAQuotedLastField) {
  // The file's bytes past the cut are never seen: a quoted last field closed
  // by the last byte before the cut ends the data cleanly.
  std::string text = HundredByteRows(kListDataCapacity / 100 - 1);
  text += "abcde," + std::string(1, '"') + std::string(100 - 6 - 2, 'q') + "\"";
  ASSERT_EQ(text.size(), static_cast<std::size_t>(kListDataCapacity));
  text += "\r\nmore,rows\r\n";
  auto loaded = LoadText(text, 2);
  EXPECT_EQ(loaded->list->rowCount, kListDataCapacity / 100);
  EXPECT_EQ(loaded->list->Cell(loaded->list->rowCount - 1, 0), "abcde");
  EXPECT_TRUE(loaded->sink.entries.empty());
}

// ------------------------------------------------------------ path handling

TEST(ListFileTest, BareFileNameIsReadFromTheWorkingDirectory) {
  TempDir dir;
  WriteText(dir.File("voice.csv"), "a,b\r\n");
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ScopedChdir cd(dir.path());
  std::string cwd;
  ASSERT_TRUE(GetWorkingDirectory(cwd));
  auto list = CListFile::Load("voice.csv", 2);
  EXPECT_EQ(list->path, cwd + "\\voice.csv");
  EXPECT_EQ(list->fileName, "voice.csv");
  EXPECT_EQ(AllRows(*list), (Rows{{"a", "b"}}));
  EXPECT_TRUE(sink.entries.empty());
}

TEST(ListFileTest, PathWithASeparatorIsUsedAsGiven) {
  TempDir dir;
  WriteText(dir.File("kanji.csv"), "a,b\r\n");
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  const std::string given = dir.path() + "\\kanji.csv";  // internal "\" form
  auto list = CListFile::Load(given, 2);
  EXPECT_EQ(list->path, given);
  EXPECT_EQ(list->fileName, "kanji.csv");
  EXPECT_EQ(list->rowCount, 1);
  EXPECT_TRUE(sink.entries.empty());
}

TEST(ListFileTest, OverlongWorkingDirectoryIsReportedAndTheFileStillLoads) {
  TempDir dir;
  std::filesystem::path deep = dir.path();
  while (deep.string().size() <= 256) deep /= std::string(60, 'd');
  std::filesystem::create_directories(deep);
  WriteText((deep / "voice.csv").string(), "a,b\r\n");
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ScopedChdir cd(deep.string());
  auto list = CListFile::Load("voice.csv", 2);
  EXPECT_EQ(AllRows(*list), (Rows{{"a", "b"}}));
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kNoDirectory}));
}

struct FileNameCase {
  std::string path;
  std::string name;
};

TEST(ExtractFileNameTest, TakesThePartAfterTheLastSeparator) {
  const std::vector<FileNameCase> cases = {
      {"C:\\voices\\a\\samples.txt", "samples.txt"},
      {"dir/file.csv", "file.csv"},
      {"a\\b/c", "c"},
      {"noseparator.csv", "noseparator.csv"},
      {"", ""},
      {"dir\\", ""},
      // A separator at index 0 is never taken.
      {"\\file.csv", "\\file.csv"},
      {"/file.csv", "/file.csv"},
      {"a\\", ""},
      // The second byte of a double-byte character is no separator:
      // "ソ" is 0x83 0x5C.
      {J("dir\\ソ"), J("ソ")},
      {J("ソ"), J("ソ")},
      {"c" + J("ソ") + "x", "c" + J("ソ") + "x"},
      // ...unless the byte before the lead byte is a lead byte itself.
      {"\x83\x83\\name", "name"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
}

// ------------------------------------------------------------ small pieces

TEST(UnescapeCellTest, BackslashPairsBecomeCommas) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},           {"abc", "abc"},      {"a\\b", "a\\b"},     {"a\\\\b", "a,b"},
      {"a\\\\\\b", "a,\\b"}, {"\\\\\\\\", ",,"}, {"\\\\", ","},       {"\\", "\\"},
      // No lead-byte test: 0x83 0x5C ("ソ") followed by a backslash pairs up.
      {"\x83\\\\", "\x83,"},
  };
  for (const auto& [in, out] : cases) {
    std::string cell = in;
    CListFile::UnescapeCell(cell);
    EXPECT_EQ(cell, out) << in;
  }
}

TEST(ListFileTest, ParseOfNoDataSucceedsWithNoRows) {
  CListFile list;
  list.columnCount = 2;
  EXPECT_TRUE(list.Parse());
  EXPECT_EQ(list.rowCount, 0);
}

TEST(ListFileTest, CellOutsideTheTableIsEmpty) {
  auto loaded = LoadText("a,b\r\n", 2);
  const CListFile& list = *loaded->list;
  EXPECT_EQ(list.Cell(0, 1), "b");
  EXPECT_EQ(list.Cell(0, 2), "");
  EXPECT_EQ(list.Cell(1, 0), "");
  EXPECT_EQ(list.Cell(-1, 0), "");
  EXPECT_EQ(list.Cell(0, -1), "");
}

TEST(ListFileTest, FreeEmptiesTheTable) {
  auto loaded = LoadText("a,b\r\n", 2);
  loaded->list->Free();
  EXPECT_EQ(loaded->list->rowCount, 0);
  EXPECT_TRUE(loaded->list->data.empty());
  EXPECT_EQ(loaded->list->Cell(0, 0), "");
}

TEST(ListFileTest, ColumnCountIsKeptWithinItsRange) {
  auto many = LoadText("a\r\n", 500);
  EXPECT_EQ(many->list->columnCount, kListMaxColumns);
  EXPECT_EQ(many->list->rowCount, 1);
  auto none = LoadText("a\r\nb\r\n", 0);
  EXPECT_EQ(none->list->columnCount, 1);
  EXPECT_EQ(AllRows(*none->list), (Rows{{"a"}, {"b"}}));
}

}  // namespace
}  // namespace lirabell
