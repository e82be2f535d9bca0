// Giving a display line's reading back to its lyric events.
#include "lyrics/line_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace lirabell::test {
namespace {

std::vector<std::string> Cp932(const std::vector<std::string>& utf8) {
  std::vector<std::string> out;
  for (const std::string& text : utf8) out.push_back(J(text));
  return out;
}

TEST(LineReading, EachEventGetsThePartOfTheReadingForItsCharacters) {
  struct Case {
    std::vector<std::string> texts;
    const char* reading;
    std::vector<std::string> expected;  // empty: the reading does not fit
  };
  const Case cases[] = {
      // The kanji takes what its okurigana in the next event leaves.
      {{"閉", "じ"}, "とじ", {"と", "じ"}},
      {{"迷", "う"}, "まよう", {"まよ", "う"}},
      {{"抱", " く"}, "だく", {"だ", " く"}},
      // The okurigana's kana also stand inside the kanji's reading.
      {{"歌", "う"}, "うたう", {"うた", "う"}},
      {{"美", "しい"}, "うつくしい", {"うつく", "しい"}},
      // The shortest reading for the kanji leaves the rest unmatched.
      {{"歌", "う", "の"}, "うううの", {"うう", "う", "の"}},
      // A run of kanji over two events shares its morae by its characters.
      {{"大", "切", "な"}, "たいせつな", {"たい", "せつ", "な"}},
      {{"今日", "は"}, "きょうは", {"きょう", "は"}},
      // Katakana in the text match hiragana in the reading; other
      // characters stay where they were.
      {{"ラ", "ー", "麺!"}, "らーめん", {"ラ", "ー", "めん!"}},
      {{"空", "の", "青"}, "そらのあお", {"そら", "の", "あお"}},
      // What does not fit: another kana, reading left over or missing, a
      // kanji the service left as written.
      {{"閉", "じ"}, "とざす", {}},
      {{"か", "空"}, "かそらだ", {"か", "そらだ"}},
      {{"か", "な"}, "かなだ", {}},
      {{"閉", "じ"}, "じ", {}},
      {{"閉", "じ"}, "閉じ", {}},
      {{"閉", "じ"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reading);
    std::vector<std::string> out = {"untouched"};
    const bool fits = SplitLineReading(Cp932(c.texts), J(c.reading), out);
    EXPECT_EQ(fits, !c.expected.empty());
    EXPECT_EQ(out, c.expected.empty() ? std::vector<std::string>{"untouched"} : Cp932(c.expected));
  }
}

TEST(LineReading, TheServiceReadsKanaAndKanjiOfTheLineWithBlanksBetweenWords) {
  EXPECT_EQ(LineTextForReading(Cp932({"閉", "じ", "て", "PitchBend", "！", "迷", "う"})), J("閉じて 迷う"));
  EXPECT_TRUE(NeedsReading(J("か空")));
  EXPECT_TRUE(NeedsReading(J("ヶ")));
  EXPECT_FALSE(NeedsReading(J("かカーDJ！")));
  EXPECT_EQ(WithoutKanji(J("か空の々")), J("かの"));
}

TEST(LineReading, LongLinesAndLongKanjiRunsStayCheap) {
  // A line longer than the limit is not read as a whole.
  std::string many;
  for (int i = 0; i < 10000; ++i) many += J("漢");
  EXPECT_EQ(LineTextForReading({many}), "");
  // A run of kanji followed by kana that the reading never shows is given
  // up after a bounded search.
  std::string kanji, reading;
  for (int i = 0; i < 200; ++i) kanji += J("漢"), reading += J("かん");
  std::vector<std::string> out;
  EXPECT_FALSE(SplitLineReading({kanji, J("の")}, reading, out));
  EXPECT_TRUE(SplitLineReading({kanji, J("の")}, reading + J("の"), out));
  EXPECT_EQ(out[0], reading);
}

}  // namespace
}  // namespace lirabell::test
