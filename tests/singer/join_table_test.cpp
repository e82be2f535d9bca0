// The joins of an imported VCV voice as the singer reads them.
#include "singer/join_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "support/test_support.h"

namespace lirabell::singer {
namespace {

using test::J;

// Rows as the importer writes them, with lines a damaged or foreign file
// may hold among them.
const char* const kJoins =
    "-,か,0002.wav,0.000,450.000,-700.000,300.000,100.000,65\r\n"
    "a,か,j0001.wav,0.000,450.000,-700.000,300.000,100.000,65\r\n"
    "a,か,j0002.wav,0.000,440.500,-690.000,290.000,90.000,65\r\n"
    "a,か,j0003.wav,0.000,450.000,-700.000,300.000,100.000,72\r\n"
    "n,きゃ,j0004.wav,0.000,1.5,-2.5,3.5,4.5,60\n"
    "a,か,j0005.wav,0.000,450.000,-700.000,300.000,100.000\r\n"  // a cell short
    "x,か,j0006.wav,0,0,0,0,0,60\r\n"                              // no such vowel
    "a,か,j0007.wav,0,nan,0,0,0,60\r\n"                             // no number
    "a,か,j0008.wav,0,0,0,0,0,60.5\r\n"                             // no note
    "a,가,j0009.wav,0,0,0,0,0,60\r\n"                               // no Shift-JIS form
    "\r\n";

// Five rows survive in file order, which puts the "n" row at index 4. It alone among them ends in
// a bare line feed, so both line endings are covered. Its four nonzero times differ from each
// other, so swapped columns would show, and they are exact in binary, which allows plain equality.
TEST(JoinTable, ReadsTheImportersRowsAndSkipsWhatDoesNotRead) {
  const std::vector<JoinEntry> joins = ParseJoinText(kJoins);
  ASSERT_EQ(joins.size(), 5u);
  const JoinEntry& n = joins[4];
  EXPECT_EQ(n.previous, "n");
  EXPECT_EQ(n.kana, J("きゃ"));
  EXPECT_EQ(n.file, "j0004.wav");
  EXPECT_EQ(n.offsetMs, 0.0);
  EXPECT_EQ(n.consonantMs, 1.5);
  EXPECT_EQ(n.cutoffMs, -2.5);
  EXPECT_EQ(n.preutteranceMs, 3.5);
  EXPECT_EQ(n.overlapMs, 4.5);
  EXPECT_EQ(n.note, 60);
}

TEST(JoinTable, FindsTheJoinOfTheNearestPitchAndItsTakes) {
  const std::vector<JoinEntry> joins = ParseJoinText(kJoins);
  struct Case {
    const char* previous;
    const char* kana;
    int note;
    int take;
    const char* file;  // nullptr: none
  };
  // The nearest pitch is settled first, then the take picks among the rows at that pitch in file
  // order. Two rows share 65, so take 2 comes back to index 0, and take -1 wraps to index 1, where
  // C++'s % alone would give -1.
  const Case cases[] = {
      {"a", "か", 65, 0, "j0001.wav"}, {"a", "か", 65, 1, "j0002.wav"},  // the takes at 65, counted round
      {"a", "か", 65, 2, "j0001.wav"}, {"a", "か", 65, -1, "j0002.wav"},
      {"a", "か", 40, 0, "j0001.wav"},  // below all: the lowest
      {"a", "か", 71, 0, "j0003.wav"},  // nearer 72
      {"a", "か", 68, 0, "j0001.wav"},  // 3 from 65, 4 from 72
      {"-", "か", 90, 0, "0002.wav"},   {"n", "きゃ", 60, 0, "j0004.wav"},
      {"i", "か", 65, 0, nullptr},       {"a", "さ", 65, 0, nullptr},
  };
  for (const Case& c : cases) {
    const JoinEntry* join = FindJoin(joins, c.previous, J(c.kana), c.note, c.take);
    if (!c.file) {
      EXPECT_EQ(join, nullptr) << c.previous << " " << c.kana;
    } else {
      // Must stop the test here, since the next line reads through the pointer.
      ASSERT_NE(join, nullptr) << c.previous << " " << c.kana;
      EXPECT_EQ(join->file, c.file) << c.previous << " " << c.kana << " " << c.note << " " << c.take;
    }
  }
  // Equally near below and above: the lower note.
  const std::vector<JoinEntry> two = ParseJoinText("a,か,low.wav,0,0,0,0,0,60\na,か,high.wav,0,0,0,0,0,64\n");
  // 62 is 2 away from both 60 and 64.
  EXPECT_EQ(FindJoin(two, "a", J("か"), 62)->file, "low.wav");
}

TEST(JoinTable, ReadsTheFileOfAVoiceFolder) {
  test::TempDir temp;
  // A folder name outside ASCII, so the table is also read through a path converted from UTF-8.
  const std::string folder = *PathFromUtf8(temp.File("声"));
  ASSERT_TRUE(CreateOneFolder(folder));
  // Checked before the file is written: a voice folder without a join table gives an empty list,
  // not a failure.
  EXPECT_TRUE(ReadJoinTable(folder).empty());
  const std::string text = kJoins;
  ASSERT_TRUE(WriteFileReplacing(JoinPath(folder, kJoinFileName), reinterpret_cast<const std::uint8_t*>(text.data()),
                                 text.size()));
  // The same five rows as when the text is parsed directly, so the damaged lines are skipped on
  // this way in too.
  EXPECT_EQ(ReadJoinTable(folder).size(), 5u);
}

// A small kana decides the vowel: ふぃ ends on "i", not on the "u" of ふ. The results use the same
// letters as the previous cell of a join row, "n" included. っ, ー, Latin text and an empty syllable
// give an empty string, meaning no ending vowel is known.
TEST(JoinTable, TheVowelASyllableEndsOn) {
  const std::pair<const char*, const char*> cases[] = {
      {"か", "a"}, {"きゃ", "a"}, {"し", "i"}, {"ふぃ", "i"}, {"つ", "u"}, {"ヴ", "u"}, {"て", "e"},
      {"いぇ", "e"}, {"を", "o"}, {"ちょ", "o"}, {"ん", "n"}, {"ン", "n"}, {"っ", ""}, {"ー", ""}, {"a", ""}, {"", ""}};
  for (const auto& [kana, vowel] : cases) EXPECT_EQ(EndingVowel(J(kana)), vowel) << kana;
}

}  // namespace
}  // namespace lirabell::singer
