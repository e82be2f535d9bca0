// Kana marks: the small "っ"/"ッ" and the long-vowel mark "ー" cannot be sung
// as syllables of their own, so each is replaced by the vowel of the kana
// before it.
#pragma once

#include <string>

namespace lirabell {

class CCantorixConvert;

// The vowel (あ い う え お, or ん) that the hiragana `kana` ends in; any text
// that is not one of the 80 kana of the table (a kanji, a katakana, a mark,
// an empty text) gives あ. Code page 932 in and out.
std::string VowelOf(const std::string& kana);

// The hiragana of a katakana character from ァ to ン (except ヮ, ヰ, ヱ);
// every other text comes back unchanged.
std::string KatakanaToHiragana(const std::string& character);

// Replaces every "っ", "ッ" and "ー" of the lyric events, in list order, by the
// vowel of the kana before it. The kana before the first mark is つ, and it
// carries over from one lyric event to the next.
void ResolveKanaMarks(CCantorixConvert& convert);

}  // namespace lirabell
