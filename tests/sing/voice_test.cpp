/*
 * Exercises the choice of a recording for a syllable and a note from small sample lists built in
 * memory, each row giving file, syllable and recorded note. ChooseSample walks the rows by note,
 * and its results are checked through ExpectChoices. DropRowsOutsideTheNoteRange edits a list in
 * place and reports through a message sink. NaturalSampleChooser works a step earlier, turning a
 * mora into a spelling the list holds and grading how close it is.
 */
#include "sing/voice.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "support/sample_list.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;
using test::SampleList;

// File names carry the recorded note after a one-letter prefix ("a64" is recorded at 64), so the
// expected note needs no field of its own.
struct Choice {
  int note;
  std::string file;
};

void ExpectChoices(const CListFile& list, const std::string& syllable, const std::vector<Choice>& cases,
                   bool matched = true) {
  for (const Choice& c : cases) {
    const SampleChoice choice = ChooseSample(list, syllable, c.note);
    // Guards the Cell lookup below against row -1. A failure here leaves this helper only; the
    // calling test runs on.
    ASSERT_GE(choice.row, 0);
    EXPECT_EQ(choice.file, c.file) << "note " << c.note;
    EXPECT_EQ(list.Cell(choice.row, 0), c.file) << "note " << c.note;
    EXPECT_EQ(choice.recordedNote, std::stoi(c.file.substr(1))) << "note " << c.note;
    EXPECT_EQ(choice.matched, matched) << "note " << c.note;
  }
}

TEST(ChooseSample, AscendingRowsGiveTheNearestAndTheLowerOnATie) {
  const std::string a = J("あ");
  const CListFile list = SampleList({{"k60", J("か"), "60"}, {"a60", a, "60"}, {"a64", a, "64"}, {"a67", a, "67"}});
  // Note 62 is 2 from both 60 and 64 and takes the lower; 66 is 2 from 64 but 1 from 67 and goes
  // up. The か row at 60 is never taken.
  ExpectChoices(list, a, {{62, "a60"}, {63, "a64"}, {70, "a67"}, {55, "a60"}, {64, "a64"}, {60, "a60"}, {66, "a67"}});
}

TEST(ChooseSample, OtherOrdersFollowTheWalk) {
  const std::string a = J("あ");
  // Note 65 meets a67 first and stops there, though 64 is only 1 away. Note 70 finds nothing to
  // stop at, so the last row, a60, is left.
  const CListFile list = SampleList({{"a67", a, "67"}, {"a64", a, "64"}, {"a60", a, "60"}});
  // The first row at or above the note stops the walk; a row below replaces
  // any earlier one, however far.
  ExpectChoices(list, a, {{62, "a67"}, {64, "a67"}, {55, "a67"}, {70, "a60"}, {65, "a67"}});
}

TEST(ChooseSample, UnsungSyllablesFallBackToTheFirstRowAndSaySo) {
  const CListFile list = SampleList({{"k62", J("か"), "62"}, {"a60", J("あ"), "60"}, {"e50", "", "50"}});
  ExpectChoices(list, J("ん"), {{40, "k62"}, {90, "k62"}}, false);
  // An empty syllable matches only a row whose syllable is empty.
  ExpectChoices(list, "", {{62, "e50"}});
  // No rows: nothing to choose.
  const SampleChoice none = ChooseSample(SampleList({}), J("あ"), 60);
  // Unlike the fallback above, which still gives a usable row, an empty list gives -1, so the row
  // must be checked before it is used as an index.
  EXPECT_EQ(none.row, -1);
  EXPECT_FALSE(none.matched);
  EXPECT_EQ(none.file, "");
}

TEST(ChooseSample, NoteNumbersReadLikeAtoi) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"60", 60},  {"  64", 64}, {"+7", 7}, {"-5", -5}, {"62abc", 62}, {"abc", 0}, {"", 0},
      {"\t 3 4", 3}, {"- 5", 0}, {"99999999999", std::numeric_limits<int>::max()},
      {"-99999999999", std::numeric_limits<int>::min()}};
  for (const auto& [text, value] : cases) {
    // The only row has the syllable asked for, so it is chosen whatever its note text reads as,
    // and recordedNote shows the parsed value, held at the int limits on overflow.
    EXPECT_EQ(ChooseSample(SampleList({{"x.wav", "s", text}}), "s", 60).recordedNote, value) << "'" << text << "'";
  }
}

TEST(DropRowsOutsideTheNoteRange, EachDroppedRowIsNamedFromOne) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  CListFile list = SampleList({{"a", "x", "0"}, {"b", "x", "128"}, {"c", "x", "127"}, {"d", "x", "-1"}});
  DropRowsOutsideTheNoteRange(list);
  ASSERT_EQ(list.rowCount, 2);
  EXPECT_EQ(list.Cell(0, 0), "a");
  EXPECT_EQ(list.Cell(1, 0), "c");
  const std::vector<std::string> texts = sink.Texts();
  ASSERT_EQ(texts.size(), 2u);
  // Messages begin with the row's place in the list as it was: "d" is still 4 although "b" has
  // already gone.
  EXPECT_EQ(texts[0].substr(0, 1), "2");
  EXPECT_NE(texts[0].find("128"), std::string::npos);
  EXPECT_EQ(texts[1].substr(0, 1), "4");
}

TEST(NaturalSampleChooser, SaysHowFarTheRowIsFromTheMora) {
  using Match = NaturalSampleChooser::Match;
  // Katakana and hiragana rows are one syllable; the first spelling wins.
  const CListFile list = SampleList({{"ka", J("カ"), "60"}, {"se", J("せ"), "60"}, {"u", J("う"), "60"},
                                     {"e", J("え"), "60"}, {"a", J("あ"), "60"}, {"ka2", J("か"), "60"}});
  struct Case {
    const char* mora;
    const char* spelling;
    Match match;
  };
  // び lacks a row for its own vowel い, and ヴォ one for お; both end at あ and still count as kVowel.
  const std::vector<Case> cases = {
      {"か", "カ", Match::kExact},      {"カ", "カ", Match::kExact},     {"しぇ", "せ", Match::kSubstitute},
      {"ん", "う", Match::kSubstitute}, {"ね", "え", Match::kVowel},     {"び", "あ", Match::kVowel},
      {"ヴォ", "あ", Match::kVowel}};
  const NaturalSampleChooser chooser(&list);
  for (const Case& c : cases) {
    Match match = Match::kNone;
    EXPECT_EQ(chooser.Resolve(J(c.mora), match), J(c.spelling)) << c.mora;
    EXPECT_EQ(match, c.match) << c.mora;
  }
  // A voice without any of them: nothing; without a list: the mora itself.
  const CListFile other = SampleList({{"ka", J("か"), "60"}});
  // Starts at a value the call must change, so a result left unwritten would fail.
  Match match = Match::kExact;
  EXPECT_EQ(NaturalSampleChooser(&other).Resolve(J("ね"), match), "");
  EXPECT_EQ(match, Match::kNone);
  EXPECT_EQ(NaturalSampleChooser(nullptr).Resolve(J("ね"), match), J("ね"));
  EXPECT_EQ(match, Match::kExact);
}

}  // namespace
}  // namespace lirabell
