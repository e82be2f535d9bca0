/*
 * Checks how a voicebank's alias is read as a single kana syllable, from kana or romaji, and when
 * it is refused with a reason instead. AliasToKana takes the alias and a set of romaji
 * conventions; an empty set gives the default readings. ConventionsOf derives that set from the
 * aliases a bank contains, so the same spelling can read differently in two banks, and
 * DescribeConventions reports the readings that depart from the default. The last test ties the
 * table of basic kana to the romaji reader by position.
 */
#include <gtest/gtest.h>

#include <set>

#include "voiceimport/alias_kana.h"

namespace lirabell::voiceimport {
namespace {

struct AliasCase {
  const char* alias;
  AliasKind kind;
  const char* kana;  // for Syllable
};

TEST(AliasToKana, KanaRomajiAndTheFormsThatAreNoSyllable) {
  // A leading hyphen is dropped with or without a space, but a vowel or n before a space, even a
  // full-width one, makes the alias Vcv. Katakana folds to hiragana except ヴ, which stays
  // katakana: ゔ becomes ヴ, and ヴァ becomes ヴぁ.
  const AliasCase cases[] = {
      {"か", AliasKind::Syllable, "か"},
      {"- か", AliasKind::Syllable, "か"},
      {"-か", AliasKind::Syllable, "か"},
      {"キャ", AliasKind::Syllable, "きゃ"},
      {"ン", AliasKind::Syllable, "ん"},
      {"ヴァ", AliasKind::Syllable, "ヴぁ"},
      {"ゔ", AliasKind::Syllable, "ヴ"},
      {"a か", AliasKind::Vcv, ""},
      {"a ka", AliasKind::Vcv, ""},
      {"n　か", AliasKind::Vcv, ""},
      {"ka", AliasKind::Syllable, "か"},
      {"- ka", AliasKind::Syllable, "か"},
      {"KA", AliasKind::Syllable, "か"},
      {"shi", AliasKind::Syllable, "し"},
      {"si", AliasKind::Syllable, "し"},
      {"chi", AliasKind::Syllable, "ち"},
      {"ti", AliasKind::Syllable, "ち"},
      {"tsu", AliasKind::Syllable, "つ"},
      {"tu", AliasKind::Syllable, "つ"},
      {"fu", AliasKind::Syllable, "ふ"},
      {"hu", AliasKind::Syllable, "ふ"},
      {"ji", AliasKind::Syllable, "じ"},
      {"zi", AliasKind::Syllable, "じ"},
      {"wo", AliasKind::Syllable, "を"},
      {"n", AliasKind::Syllable, "ん"},
      {"N", AliasKind::Syllable, "ん"},
      {"kya", AliasKind::Syllable, "きゃ"},
      {"sha", AliasKind::Syllable, "しゃ"},
      {"sya", AliasKind::Syllable, "しゃ"},
      {"cha", AliasKind::Syllable, "ちゃ"},
      {"tya", AliasKind::Syllable, "ちゃ"},
      {"ja", AliasKind::Syllable, "じゃ"},
      {"zya", AliasKind::Syllable, "じゃ"},
      {"fa", AliasKind::Syllable, "ふぁ"},
      {"xa", AliasKind::Syllable, "ぁ"},
      {"la", AliasKind::Syllable, "ぁ"},
      {"xtsu", AliasKind::Syllable, "っ"},
      {"qq", AliasKind::Unmapped, ""},
      {"kaa", AliasKind::Unmapped, ""},
      {"かき", AliasKind::Unmapped, ""},
      {"ゃ", AliasKind::Unmapped, ""},
      {"ー", AliasKind::Unmapped, ""},
      {"息", AliasKind::Unmapped, ""},
      {"-", AliasKind::Unmapped, ""},
      {"R", AliasKind::Unmapped, ""},
  };
  for (const AliasCase& c : cases) {
    // All rows share the assertions below, so the trace tells which alias failed.
    SCOPED_TRACE(c.alias);
    AliasReading r = AliasToKana(c.alias, {});
    EXPECT_EQ(r.kind, c.kind) << r.why;
    if (c.kind == AliasKind::Syllable) {
      EXPECT_EQ(r.kana, c.kana);
    } else {
      // For the other kinds kana is not compared; the reading has to say why there is no syllable.
      EXPECT_FALSE(r.why.empty());
    }
  }
}

TEST(AliasToKana, MarksTheBlankFormAndAnotherTake) {
  AliasReading blank = AliasToKana("- か", {});
  EXPECT_TRUE(blank.blankForm);
  EXPECT_FALSE(blank.anotherTake);
  AliasReading take = AliasToKana("か2", {});
  EXPECT_EQ(take.kind, AliasKind::Syllable);
  EXPECT_EQ(take.kana, "か");
  EXPECT_TRUE(take.anotherTake);
  // Both digits must go before the romaji is looked up, or ka1 would be left.
  EXPECT_EQ(AliasToKana("ka12", {}).kana, "か");
}

TEST(AliasToKana, SpellingsOfTwoMeaningsFollowTheBank) {
  // A kunrei bank: ti is ち.
  RomajiConventions kunrei = ConventionsOf({"ta", "ti", "tu", "si", "zi"});
  EXPECT_EQ(AliasToKana("ti", kunrei).kana, "ち");
  EXPECT_EQ(AliasToKana("tu", kunrei).kana, "つ");
  EXPECT_EQ(AliasToKana("si", kunrei).kana, "し");
  // The list has no di, yet it reads as ぢ.
  EXPECT_EQ(AliasToKana("di", kunrei).kana, "ぢ");
  // A Hepburn bank that also has ti, tu, di, du: those are the loanword syllables.
  RomajiConventions hepburn = ConventionsOf({"- chi", "tsu", "shi", "ji", "ti", "tu", "si", "zi", "di", "du2"});
  EXPECT_EQ(AliasToKana("ti", hepburn).kana, "てぃ");
  EXPECT_EQ(AliasToKana("tu", hepburn).kana, "とぅ");
  EXPECT_EQ(AliasToKana("si", hepburn).kana, "すぃ");
  EXPECT_EQ(AliasToKana("zi", hepburn).kana, "ずぃ");
  EXPECT_EQ(AliasToKana("di", hepburn).kana, "でぃ");
  // The list holds this spelling only as du2, with a take number.
  EXPECT_EQ(AliasToKana("du", hepburn).kana, "どぅ");
  EXPECT_EQ(AliasToKana("chi", hepburn).kana, "ち");
  // Six matches the spellings read as loanword syllables above: ti, tu, si, zi, di and du.
  EXPECT_EQ(DescribeConventions(hepburn).size(), 6u);
  EXPECT_TRUE(DescribeConventions(kunrei).empty());
  // A Hepburn bank of the plain syllables writes its da row da di du de do.
  RomajiConventions plain = ConventionsOf({"chi", "tsu", "ji", "zu", "da", "di", "du"});
  // Having chi, tsu and ji does not by itself turn di into でぃ; the bank before also had ti, tu, si
  // and zi.
  EXPECT_EQ(AliasToKana("di", plain).kana, "ぢ");
  EXPECT_EQ(AliasToKana("du", plain).kana, "づ");
}

TEST(AliasToKana, TheKanaListsAreTheBasicSyllablesAndTheYouon) {
  EXPECT_EQ(BasicKana().size(), 71u);
  // The set drops duplicates, so an equal size proves the entries distinct. The iterators come
  // from two calls, which must therefore refer to the same container.
  EXPECT_EQ(std::set<std::string>(BasicKana().begin(), BasicKana().end()).size(), 71u);
  EXPECT_EQ(Youon().size(), 33u);
  // Every one of them has a romaji spelling in the table.
  const char* romaji71[] = {
      "a",  "i",  "u",  "e",  "o",  "ka", "ki",  "ku",  "ke", "ko", "sa", "shi", "su", "se", "so", "ta", "chi", "tsu",
      "te", "to", "na", "ni", "nu", "ne", "no",  "ha",  "hi", "fu", "he", "ho",  "ma", "mi", "mu", "me", "mo",  "ya",
      "yu", "yo", "ra", "ri", "ru", "re", "ro",  "wa",  "wo", "n",  "ga", "gi",  "gu", "ge", "go", "za", "ji",  "zu",
      "ze", "zo", "da", "di", "du", "de", "do",  "ba",  "bi", "bu", "be", "bo",  "pa", "pi", "pu", "pe", "po"};
  // Entries pair by index, so both lists must keep the same order: ka at index 5 has to meet か
  // there.
  for (std::size_t i = 0; i < 71; ++i) EXPECT_EQ(AliasToKana(romaji71[i], {}).kana, BasicKana()[i]) << romaji71[i];
}

}  // namespace
}  // namespace lirabell::voiceimport
