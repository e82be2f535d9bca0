// Kana marks: small tsu and the long-vowel mark become the vowel before them.
#include "lyrics/kana_marks.h"

#include <gtest/gtest.h>

#include "lyric_song.h"
#include "lyrics/convert_pipeline.h"
#include "support/test_support.h"

namespace lirabell::test {
namespace {

std::string Utf8Char(char32_t c) {
  std::string s;
  s += static_cast<char>(0xE0 | (c >> 12));
  s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  s += static_cast<char>(0x80 | (c & 0x3F));
  return s;
}

TEST(VowelOf, CoversTheEightyKana) {
  const std::pair<const char*, const char*> rows[] = {
      {"あかさたなはまやらわがざだばぱぁゃ", "あ"}, {"いきしちにひみりぎじぢびぴぃ", "い"},
      {"うくすつぬふむゆるぐずづぶぷぅゅっ", "う"}, {"えけせてねへめれげぜでべぺぇ", "え"},
      {"おこそとのほもよろをごぞどぼぽぉょ", "お"}, {"ん", "ん"},
  };
  int keys = 0;
  for (const auto& [kana, vowel] : rows) {
    const std::string all = J(kana);
    for (std::size_t i = 0; i < all.size(); i += 2, ++keys) {
      EXPECT_EQ(VowelOf(all.substr(i, 2)), J(vowel)) << i;
    }
  }
  EXPECT_EQ(keys, 80);
  // Everything else gives あ: kanji, katakana, marks, small kana off the
  // table, an empty text, two kana.
  for (const char* other : {"漢", "カ", "ー", "ゎ", "ゐ", "", "かき"}) EXPECT_EQ(VowelOf(J(other)), J("あ")) << other;
}

TEST(KatakanaToHiragana, ConvertsEightyKatakana) {
  int converted = 0;
  for (char32_t c = 0x30A1; c <= 0x30F6; ++c) {
    const std::string katakana = J(Utf8Char(c));
    const std::string result = KatakanaToHiragana(katakana);
    const bool excluded = c == 0x30EE || c == 0x30F0 || c == 0x30F1 || c > 0x30F3;  // ヮ ヰ ヱ ヴ ヵ ヶ
    EXPECT_EQ(result, excluded ? katakana : J(Utf8Char(c - 0x60))) << static_cast<int>(c);
    if (result != katakana) ++converted;
  }
  EXPECT_EQ(converted, 80);
  EXPECT_EQ(KatakanaToHiragana(J("漢")), J("漢"));
  EXPECT_EQ(KatakanaToHiragana("a"), "a");
}

TEST(ResolveKanaMarks, ReplacesMarksByTheVowelBefore) {
  struct Case {
    std::vector<std::string> before;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {{"かー"}, {"かあ"}},
      {{"きっと"}, {"きいと"}},
      {{"ほんー"}, {"ほんん"}},
      {{"カー"}, {"カあ"}},
      {{"ー"}, {"う"}},                    // nothing before: the vowel of つ
      {{"か", "ー"}, {"か", "あ"}},        // the kana carries over to the next event
      {{"かッー"}, {"かあう"}},            // after ッ the kana is っ
      {{"漢ー"}, {"漢あ"}},                // a kanji is not in the table
      {{"かaー"}, {"かaあ"}},              // single bytes leave the kana as it was
      {{"いーっ"}, {"いいい"}},
      {{"abc", "ー"}, {"abc", "う"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts;
    for (const auto& t : c.before) texts.push_back(J(t));
    MidiSong song = MakeSong({}, OnBeats(texts));
    CCantorixConvert convert(song);
    ResolveKanaMarks(convert);
    std::vector<std::string> expected;
    for (const auto& t : c.after) expected.push_back(J(t));
    EXPECT_EQ(LyricTexts(song), expected) << c.before[0];
  }
}

TEST(ResolveKanaMarks, PassesOverEventsWithoutLength) {
  MidiSong song = MakeSong({}, OnBeats({J("ー"), J("か"), J("ー")}));
  song.lyricTrack->events[1]->SetLength(0);  // か is not looked at
  CCantorixConvert convert(song);
  ResolveKanaMarks(convert);
  EXPECT_EQ(LyricTexts(song), Js({"う", "か", "う"}));
}

}  // namespace
}  // namespace lirabell::test
