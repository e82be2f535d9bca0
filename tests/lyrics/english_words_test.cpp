// English words: runs of ASCII letters replaced through english.csv.
#include "lyrics/english_words.h"

#include <gtest/gtest.h>

#include "lyric_song.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell::test {
namespace {

// A table loaded from the given english.csv (code page 932).
struct Table {
  explicit Table(const std::string& csv) {
    // The file is written first because the table is built from its path on the next line.
    WriteText(dir.File("english.csv"), csv);
    english = std::make_unique<CEnglishToKana>(JoinPath(dir.path(), "english.csv"));
  }
  // Declared before the table, so the folder exists when the constructor body runs and is
  // destroyed only after the table.
  TempDir dir;
  std::unique_ptr<CEnglishToKana> english;
};

TEST(ConvertText, ReplacesRunsOfLetters) {
  // "la" has an empty replacement, so "la-la-love" leaves its two hyphens in front of ラブ. "I" has
  // no row and stays, and the apostrophes in "rock'n'roll" end a run, so "n" is looked up alone.
  Table table(J("love,ラブ\r\nyou,ユー\r\nrock,ロック\r\nn,ン\r\nroll,ロール\r\nla,\r\nlover,ラバー\r\nlover,ラヴァー\r\n"));
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"I love you!", "I ラブ ユー!"},
      {"LOVE", "ラブ"},
      {"Love", "ラブ"},
      {"lover", "ラヴァー"},  // the last row carrying the word wins
      {"rock'n'roll", "ロック'ン'ロール"},
      {"ｌｏｖｅ", "ｌｏｖｅ"},
      {"la-la-love", "--ラブ"},
      {"かきく", "かきく"},
      {"love空you", "ラブ空ユー"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The old content shows that the result is replaced, not appended to, even for an empty text.
    std::string out = "stale";
    ConvertText(*table.english, J(c.text), out);
    EXPECT_EQ(out, J(c.expected)) << c.text;
  }
}

TEST(ConvertWord, LowersTheWordAndReturnsTheLength) {
  Table table(J("love,ラブ\r\n"));
  std::string word = "LoVe";
  std::string out;
  EXPECT_EQ(ConvertWord(*table.english, word, out), 4);
  EXPECT_EQ(word, "love");
  EXPECT_EQ(out, J("ラブ"));
  // Without a row the output is the word with its capitals, although the lookup goes by lower
  // case.
  word = "Hello";
  EXPECT_EQ(ConvertWord(*table.english, word, out), 5);
  EXPECT_EQ(out, "Hello");
}

TEST(LowerCaseLetters, LowersAsciiAndFullWidthLetters) {
  std::string text = "AbZ" + J("ＡｂＺ漢") + "Q";
  LowerCaseLetters(text);
  EXPECT_EQ(text, "abz" + J("ａｂｚ漢") + "q");
}

TEST(ConvertText, LongRunsAreLookedUpInPiecesOf255) {
  // The key has 45 letters because 300 - 255 = 45: the first piece has no row and keeps its
  // capitals, the rest matches.
  Table table(std::string(45, 'a') + "," + J("ア") + "\r\n");
  std::string out;
  ConvertText(*table.english, std::string(300, 'A'), out);
  EXPECT_EQ(out, std::string(255, 'A') + J("ア"));
  // The output stops at 2047 bytes, inside a piece: eight pieces give 2040 and the ninth adds only
  // 7.
  ConvertText(*table.english, std::string(5000, 'b'), out);
  EXPECT_EQ(out, std::string(2047, 'b'));
}

TEST(EnglishStep, MissingTableLeavesWordsAndIsReported) {
  TempDir dir;
  MidiSong song = MakeSong({}, OnBeats({"love", J("か")}));
  RecordingSink sink;
  {
    ScopedMessageSink scope(&sink);
    // The constructor does the whole step, so declaring the object is enough.
    CCantorixConvertEnglish step(dir.path(), song);
  }
  EXPECT_EQ(LyricTexts(song), (std::vector<std::string>{"love", J("か")}));
  ASSERT_EQ(sink.Texts().size(), 1u);
  EXPECT_EQ(sink.Texts()[0].substr(0, 12), "GNLL1E000001");
}

TEST(EnglishStep, AnEmptyReplacementEmptiesNothingButTheWord) {
  TempDir dir;
  WriteText(dir.File("english.csv"), "oh,\r\n");
  MidiSong song = MakeSong({}, OnBeats({"oh", "oh!"}));
  { CCantorixConvertEnglish step(dir.path(), song); }
  // An event whose whole text disappears keeps its text (an empty result is
  // not written); the sign stays with the other.
  EXPECT_EQ(LyricTexts(song), (std::vector<std::string>{"oh", "!"}));
}

}  // namespace
}  // namespace lirabell::test
