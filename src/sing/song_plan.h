// The plan of a song: one line per sung sample (and per note that sings
// nothing), in the order they are mixed, each saying what was asked, what is
// sung and why. Both ways of singing make one; the renderer, the summary and
// --plan read it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lyrics/natural_lyrics.h"
#include "render/note_render.h"
#include "sing/join_choice.h"
#include "sing/voice.h"

namespace lirabell {

// Why a line sings what it sings.
enum class SungBecause {
  kExact,       // a row of the voice sings the syllable asked for
  kSubstitute,  // another row stands in: the mora without its glide, or ん as う
  kVowel,       // the mora's bare vowel (or あ) stands in
  kFirstRow,    // no row fits: the first row of the list stands in
  kMelisma,     // the note holds the vowel of the mora before it
  kSilent,      // the note comes before the first mora: nothing is sung
};

// One line of the plan. The PlannedNote part is what the renderer mixes:
// `syllable` is what was asked (the lyric, the mora, or the held vowel),
// `sampleFile`/`sampleNote` the row chosen.
struct PlannedLine : PlannedNote {
  SungBecause because = SungBecause::kExact;
  // How the row was found (for a held vowel too): kExact, kSubstitute,
  // kVowel or kFirstRow; kExact when no voice was given.
  SungBecause match = SungBecause::kExact;
  int row = -1;          // the row of the sample list chosen; -1: none
  std::string sungAs;    // the row's syllable (code page 932); empty: none chosen
  bool rendered = false;  // mixed into the output (after rendering)
  // Natural singing with a VCV voice: what the line sings from, and the
  // entry of joins.txt (its file and note are the line's sample then).
  JoinTaken joinTaken = JoinTaken::kNone;
  std::optional<singer::JoinEntry> join;
  // Natural singing: the row of the syllable's bare vowel, sung instead when
  // the line's recording has no voice in it (empty: none).
  std::string vowelFile;
  int vowelNote = 0;

  // A line that sings something (every line but a silent note's).
  bool Sung() const { return because != SungBecause::kSilent; }

  // Sings the row chosen (none when the list had no rows).
  void SingWith(const SampleChoice& choice) {
    if (choice.row < 0) return;
    haveSample = true;
    row = choice.row;
    sampleFile = choice.file;
    sampleNote = choice.recordedNote;
    sungAs = choice.syllable;
  }
};

// A song's plan.
struct SongPlan {
  bool planned = false;  // the song had melody and lyrics
  bool natural = false;  // the notes were planned as natural singing
  std::vector<PlannedLine> lines;
  int melodyNotes = 0;     // the melody's notes
  int unplacedEvents = 0;  // natural singing: lyric events too far from every note (not sung)
  NaturalLyricsReport lyrics;  // natural singing: what the lyric steps left out
};

}  // namespace lirabell
