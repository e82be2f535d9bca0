// Aliases of an oto.ini as the kana a voice sings.
//
// A CV alias names one syllable: in kana ("か", "キャ"), in kana after a
// blank mark ("- か", the form sung after a rest), or in romaji ("ka",
// "kya", "tsu", "si"). Katakana become hiragana as the lyrics have them
// (ァ..ン; "ヴ" has no hiragana in code page 932 and stays). A VCV alias
// ("a か", "a tya", "n　か": the vowel a i u e o or ん ending the syllable
// before, a blank, then the syllable) is the join of the two as the singer
// sang it: read with its vowel, it becomes a join of the voice, not a
// sample. A VC alias ("a k", "ak": a vowel into the next consonant, the
// other half of a CVVC bank) is named as such. A trailing number ("か2")
// marks another take of the same syllable. Anything else maps to nothing and
// is reported, never guessed.
#pragma once

#include <string>
#include <vector>

namespace lirabell::voiceimport {

// Romaji spellings that mean two things, settled by what else the bank
// spells: a bank that has both "chi" and "ti" uses "ti" for てぃ, and so on.
struct RomajiConventions {
  bool tiIsTei = false;  // "chi" and "ti": "ti" is てぃ, not ち
  bool tuIsTou = false;  // "tsu" and "tu": "tu" is とぅ
  bool siIsSui = false;  // "shi" and "si": "si" is すぃ
  bool ziIsZui = false;  // "ji" and "zi": "zi" is ずぃ
  bool diIsDei = false;  // "ti" is てぃ and the bank has "di": でぃ, not ぢ
  bool duIsDou = false;  // "tu" is とぅ and the bank has "du": どぅ, not づ
};

// The conventions of a bank from all its aliases (as AliasToKana gets them).
RomajiConventions ConventionsOf(const std::vector<std::string>& aliases);
// One line per convention in force, for the report ("\"ti\" is てぃ (the bank spells ち \"chi\")").
std::vector<std::string> DescribeConventions(const RomajiConventions& conventions);

enum class AliasKind {
  Syllable,  // kana holds the syllable
  Vcv,       // a VCV alias: previous and kana hold the join
  Vc,        // a VC alias (vowel into consonant, of a CVVC bank): why says so
  Unmapped,  // maps to nothing: why says what it is
};

struct AliasReading {
  AliasKind kind = AliasKind::Unmapped;
  std::string kana;        // UTF-8 hiragana (ヴ as katakana) with a code-page-932 form
  bool blankForm = false;  // written "- か"
  bool anotherTake = false;  // a trailing number: another take of the syllable
  std::string previous;    // Vcv: the vowel before, "a" "i" "u" "e" "o" or "n" (ん)
  std::string why;         // for Vc and Unmapped
};

// `alias` is UTF-8 without the bank's pitch prefix and suffix.
AliasReading AliasToKana(const std::string& alias, const RomajiConventions& conventions);

// Whether a recording's alias or file name (without ".wav") names a breath:
// "息", "息1", "breath", "breathe-in", "br1", Yuki's "brlo1囁" ("br" and no
// syllable of the kana table after it).
bool IsBreathName(const std::string& utf8);

// The 71 kana of the plain syllables (あ..ん with を, the voiced and
// half-voiced rows), in the order of the kana table.
const std::vector<std::string>& BasicKana();
// The 33 youon (きゃ..ぴょ of the rows k s t n h m r g z b p).
const std::vector<std::string>& Youon();

}  // namespace lirabell::voiceimport
