// Natural singing: a song's lyric events are split into morae and aligned to
// its melody notes the way a Japanese singer reads a karaoke file (lyrics a
// little off the note starts, several morae in one event, melismas, display
// marks), then each mora is sung with the nearest recording of the voice.
//
// The driver calls this after ConvertLyricsForNatural (lyrics/natural_lyrics.h)
// instead of walking the notes one lyric each. Plans and reports use the
// same NoteReport as the default conversion: one per sung sample, so a note
// that sings two morae gives two, each with its own start and end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "list/list_file.h"
#include "midi/event_list.h"
#include "render/note_render.h"
#include "render/wave_data.h"

namespace lirabell {

// One lyric event of the lyric track: its absolute tick and its text.
struct TimedLyric {
  std::int64_t tick = 0;
  std::string text;  // code page 932
};

// One melody note: absolute tick, note number, length in ticks.
struct MelodyNote {
  std::int64_t tick = 0;
  int note = 0;
  int duration = 0;
};

// The lyric events of the song's lyric track, in track order.
std::vector<TimedLyric> LyricEventsOf(const MidiSong& song);

// The notes of the melody channel (0) of the song's melody track, in order.
std::vector<MelodyNote> MelodyNotesOf(const MidiSong& song);

// A mora that the voice has no row for, and what it sang instead.
struct Substitution {
  std::string sungAs;  // the row's syllable; empty: the first row of the list
  int count = 0;
};

struct NaturalSummary {
  int notes = 0;         // melody notes
  int silentNotes = 0;   // notes before the first mora (nothing to hold yet)
  int melismaNotes = 0;  // notes that hold the vowel of the mora before them
  int unplacedEvents = 0;  // lyric events too far from every note to be sung
  std::map<std::string, Substitution> substitutions;  // by mora (code page 932)
};

// The syllable a mora is sung with in a sample list: the mora itself, or
// without its small kana's glide (しぇ -> せ), or its bare vowel, or あ.
// Katakana and hiragana rows are the same syllable. Empty when no such row
// exists (the first row then stands in).
class NaturalSampleChooser {
 public:
  explicit NaturalSampleChooser(const CListFile* sampleList);
  // The spelling of the row to choose for `mora`, and false in `exact` when
  // it is a substitute.
  std::string Resolve(const std::string& mora, bool& exact) const;

 private:
  const CListFile* list_;
  std::map<std::string, std::string> spellings_;  // folded syllable -> spelling in the list
};

// Plans (and with `output` renders) the song's melody with its converted
// lyric events: appends one report per sung sample to `reports` and fills
// `summary`. sampleList may be null (nothing is chosen or rendered).
void SingNaturally(const MidiSong& song, const CListFile* sampleList, const std::string& voiceFolder,
                   WaveData* output, std::vector<NoteReport>& reports, NaturalSummary& summary);

}  // namespace lirabell
