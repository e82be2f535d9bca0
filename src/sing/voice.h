// The voice a song is sung with: the sample list of the chosen voice
// ("samples.txt": file name, syllable, recorded note), the folder of its
// recordings, and how a row is chosen for a syllable and a note.
#pragma once

#include <map>
#include <string>

#include "list/list_file.h"

namespace lirabell {

// Notes a sample can have been recorded at: the MIDI note range.
inline constexpr int kLowestSampleNote = 0;
inline constexpr int kHighestSampleNote = 127;

// The voice of a conversion. It does not own the list: the caller keeps it
// for the conversion's length.
struct Voice {
  const CListFile* sampleList = nullptr;  // null: no voice is loaded
  std::string folder;                     // the voice's recordings (code page 932)
  std::string library;                    // the voice library it came from, for messages

  bool Loaded() const { return sampleList && sampleList->rowCount > 0; }
};

// The recorded note number of a sample-list row, read like the C library's
// text-to-integer conversion: leading blanks, an optional sign, digits; no
// number gives 0. Out-of-range values stop at the ends of int.
int ParseNoteNumber(const std::string& text);

// Removes the rows of a sample list whose recorded note (column 2) lies
// outside 0-127, each with a row-error box naming its row (from 1).
void DropRowsOutsideTheNoteRange(CListFile& sampleList);

// The row chosen for a syllable and a note.
struct SampleChoice {
  int row = -1;             // -1: the list has no rows
  bool matched = false;     // a row sings the syllable; false: the first row stands in
  std::string file;         // column 0 of the row
  std::string syllable;     // column 1 of the row
  int recordedNote = 0;     // column 2 of the row
};

// Chooses the row of the sample list for a syllable and note: among the rows
// of that syllable the nearest from below until the first at or above the
// note (which wins only when strictly closer); with no row of the syllable,
// the first row of the list.
SampleChoice ChooseSample(const CListFile& sampleList, const std::string& syllable, int note);

// The syllable a mora is sung with in a sample list: the mora itself, or
// without its small kana's glide (しぇ -> せ), or ん as う, or its bare vowel,
// or あ. Katakana and hiragana rows are the same syllable.
class NaturalSampleChooser {
 public:
  // How close the row is to the mora asked for.
  enum class Match {
    kExact,       // the mora itself
    kSubstitute,  // another row: the mora without its glide, or ん as う
    kVowel,       // its bare vowel, or あ
    kNone,        // no such row: the first row of the list stands in
  };
  explicit NaturalSampleChooser(const CListFile* sampleList);
  // The spelling of the row to choose for `mora` (empty with kNone) and how
  // it matches. Without a list the mora is its own spelling.
  std::string Resolve(const std::string& mora, Match& match) const;

 private:
  const CListFile* list_;
  std::map<std::string, std::string> spellings_;  // folded syllable -> spelling in the list
};

}  // namespace lirabell
