#include <gtest/gtest.h>

#include "lyrics/mora.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;

// The morae of a text as "kana" with "+" for a lengthened and "|" for a
// closed mora, joined by blanks.
std::string Morae(const std::string& utf8) {
  std::string out;
  for (const Mora& m : SplitMorae(J(utf8))) {
    if (!out.empty()) out += ' ';
    out += Cp932ToUtf8Lossy(m.kana);
    if (m.lengthened) out += '+';
    if (m.closed) out += '|';
    if (m.glideOnly) out += '~';
  }
  return out;
}

TEST(Mora, SplitsTextIntoMorae) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ひかり", "ひ か り"},
      {"きょう", "きょ う"},
      {"チュウ", "ちゅ う"},          // katakana are hiragana
      {"ふぁいと", "ふぁ い と"},
      {"ヴァイオリン", "ヴぁ い お り ん"},  // ヴ has no hiragana in code page 932
      {"とー", "と+"},
      {"みょー", "みょ+"},
      {"かっ", "か|"},
      {"ら－", "ら+"},
      {"ー", ""},                     // a mark before any mora belongs to an earlier text
      {"っと", "と"},
      {"/ か^な% ", "か な"},          // display marks and blanks are not sung
      {"<あ>い", "あ い"},
      {"　 ", ""},
      {"、。！", ""},
      {"ょ", "ょ~"},                  // a small kana without a kana before it
      {"んゃ", "ん ゃ~"},
      {"光ab", "光 ab"},              // a kanji and a Latin word are a mora each
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(Morae(text), expected) << text;
}

TEST(Mora, VowelsGlidesAndFullSizeKana) {
  const std::vector<std::vector<std::string>> cases = {
      // mora, vowel, without glide, full size
      {"か", "あ", "", "か"},
      {"きょ", "お", "こ", "きょ"},
      {"しぇ", "え", "せ", "しぇ"},
      {"ヴァ", "あ", "ば", "ヴァ"},
      {"てぃ", "い", "ち", "てぃ"},
      {"いぇ", "え", "え", "いぇ"},
      {"ん", "ん", "", "ん"},
      {"ョ", "お", "", "よ"},
      {"光", "", "", "光"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp932ToUtf8Lossy(MoraVowel(J(c[0]))), c[1]) << c[0];
    EXPECT_EQ(Cp932ToUtf8Lossy(WithoutGlide(J(c[0]))), c[2]) << c[0];
    EXPECT_EQ(Cp932ToUtf8Lossy(FullSizeKana(J(c[0]))), c[3]) << c[0];
  }
  EXPECT_EQ(FoldKana(J("カタカナとひらがな")), J("かたかなとひらがな"));
}

TEST(Mora, HostileTextGivesMoraeOrNothing) {
  // Bytes that are no code page 932 text, a lead byte at the end, a long run.
  EXPECT_NO_THROW(SplitMorae(std::string("\x82\xA0\xFF\x81", 4)));
  EXPECT_EQ(SplitMorae(std::string(10000, '/')).size(), 0u);
  std::string many;
  for (int i = 0; i < 3000; ++i) many += J("か");
  EXPECT_EQ(SplitMorae(many).size(), 3000u);
}

}  // namespace
}  // namespace lirabell
