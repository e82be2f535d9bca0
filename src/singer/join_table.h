// The joins of an imported VCV voice (joins.txt beside samples.txt): each
// recorded passage from the vowel of one syllable into the next syllable
// ("a か"), and each syllable after a rest ("- か"), with its oto timing.
//
//   previous,kana,file,offset,consonant,cutoff,preutterance,overlap,note
//
// UTF-8, one join per line; previous is "a" "i" "u" "e" "o", "n" (ん) or
// "-" (after a rest); times are milliseconds from the start of the file in
// the voice folder, cutoff negative (minus the length); several rows with
// the same previous, kana and note are takes of one join.
#pragma once

#include <string>
#include <vector>

namespace lirabell::singer {

struct JoinEntry {
  std::string previous;  // "a" "i" "u" "e" "o" "n" or "-"
  std::string kana;      // code page 932, as the lyrics have it
  std::string file;      // code page 932, in the voice folder
  double offsetMs = 0;
  double consonantMs = 0;
  double cutoffMs = 0;
  double preutteranceMs = 0;
  double overlapMs = 0;
  int note = 0;  // the recorded note
};

inline constexpr const char* kJoinFileName = "joins.txt";

// The rows of a joins file in file order. Lines that do not read (a wrong
// number of cells, a time that is no finite number, a previous vowel not of
// the list, a kana or file without a code-page-932 form) are skipped.
std::vector<JoinEntry> ParseJoinText(const std::string& text);
// joins.txt of a voice folder (code page 932 path); none when it is missing.
std::vector<JoinEntry> ReadJoinTable(const std::string& voiceFolder);

// The join from `previous` into `kana` (code page 932) recorded nearest to
// `note` (the lower one when two are as near); `take` picks among the takes
// at that note (counted round). nullptr when the voice has no such join.
const JoinEntry* FindJoin(const std::vector<JoinEntry>& joins, const std::string& previous, const std::string& kana,
                          int note, int take = 0);

// The vowel a syllable (code page 932 kana) ends on, as the previous column
// names it: "a" for か and きゃ, "n" for ん; empty for っ, ー and what is no
// kana.
std::string EndingVowel(const std::string& kana);

}  // namespace lirabell::singer
