// Morae: the sung units of a lyric text.
//
// A mora is one kana, or a kana and the small kana that follow it (きょ,
// ちゅ, ふぁ, ヴァ); ん is one mora of its own. The marks "ー", "－", "～" and
// the small "っ"/"ッ" are no morae: they lengthen or close the mora before
// them. Katakana are folded to hiragana, so that both spellings are the same
// syllable (ヴ stays ヴ: code page 932 has no hiragana for it). Texts are code
// page 932 in and out.
#pragma once

#include <string>
#include <vector>

namespace lirabell {

struct Mora {
  std::string kana;         // hiragana (code page 932), e.g. "か", "きょ"; a kanji or a Latin word as written
  bool lengthened = false;  // followed by a long-vowel mark
  bool closed = false;      // followed by a small っ
  bool glideOnly = false;   // a small kana with no kana before it in its text (ゃ, ぇ)
};

// The morae of a lyric text, in order. Blanks (single-byte and full-width),
// the karaoke display marks "/", "%", "<", ">", "^", other punctuation and
// control bytes are dropped. Each kanji left in the text is one mora, and so
// is each run of Latin letters. Marks before the first mora of the text are
// dropped as well (they belong to a mora of an earlier text).
std::vector<Mora> SplitMorae(const std::string& cp932Text);

// Katakana ァ..ヶ but ヴ become hiragana; everything else is kept.
std::string FoldKana(const std::string& cp932Text);

// The vowel a mora is held on: あ い う え お, or ん for ん; empty for a text
// that is no kana mora (a kanji, a Latin word, an empty text). The last kana
// decides (きょ gives お).
std::string MoraVowel(const std::string& cp932Mora);

// A kana and a small kana as the plain kana with the same consonant and the
// small kana's vowel (しぇ -> せ, ヴァ -> ば, きょ -> こ); empty when the mora
// has no small kana or no plain kana has that sound.
std::string WithoutGlide(const std::string& cp932Mora);

// A lone small kana as its full-size kana (ょ -> よ, ぇ -> え); anything else
// unchanged.
std::string FullSizeKana(const std::string& cp932Mora);

}  // namespace lirabell
