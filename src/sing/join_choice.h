// Which recording of a VCV voice sings a syllable in natural singing: after
// a sung note (legato) the voice's join from that note's vowel into the
// syllable ("a か" after an あ), after a rest its word-initial entry ("- か");
// the recording nearest in pitch, and when the voice has no such join the
// word-initial entry, then the syllable's row of the sample list.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "singer/join_table.h"

namespace lirabell {

// What a line sings from.
enum class JoinTaken {
  kNone,      // the voice has no joins: its row, as always
  kFromVowel, // the join from the vowel before ("a か")
  kInitial,   // the word-initial entry ("- か")
  kRow,       // no entry of the syllable: its row of the sample list
};

struct JoinChoice {
  JoinTaken taken = JoinTaken::kNone;
  const singer::JoinEntry* entry = nullptr;  // kFromVowel and kInitial
};

class JoinChooser {
 public:
  // `joins` (a voice's joins.txt) must outlive the chooser.
  explicit JoinChooser(const std::vector<singer::JoinEntry>& joins) : joins_(joins) {}
  explicit JoinChooser(std::vector<singer::JoinEntry>&&) = delete;  // it would outlive them

  bool Any() const { return !joins_.empty(); }

  // The recording for `kana` (code page 932, the syllable of the row the
  // line sings) at `note`: `previousKana` is the syllable sung just before
  // it without a rest (empty after a rest). Takes of one join are used in
  // turn.
  JoinChoice Choose(const std::string& previousKana, const std::string& kana, int note);

 private:
  const std::vector<singer::JoinEntry>& joins_;
  std::map<std::pair<std::string, std::string>, int> used_;  // takes sung so far, by previous and kana
};

// The join a line names in --plan --natural: "a か", "- か" (UTF-8, from the
// entry) or "CV" for a row; empty for kNone.
std::string JoinLabel(const JoinChoice& choice);

}  // namespace lirabell
