// Planning natural singing: a song's lyric events are split into morae and
// aligned to its melody notes the way a Japanese singer reads a karaoke file
// (lyrics a little off the note starts, several morae in one event,
// melismas, display marks), and each mora is given the nearest recording of
// the voice.
//
// The conversion plans this after ConvertLyricsForNatural
// (lyrics/natural_lyrics.h) instead of walking the notes one lyric each. The
// plan has one line per sung sample, so a note that sings two morae gives
// two, each with its own start and end, and one silent line for each note
// before the first mora.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "list/list_file.h"
#include "lyrics/natural_lyrics.h"
#include "midi/event_list.h"
#include "sing/song_plan.h"
#include "singer/join_table.h"

namespace lirabell {

// One melody note: absolute tick, note number, length in ticks.
struct MelodyNote {
  std::int64_t tick = 0;
  int note = 0;
  int duration = 0;
};

// The lyric events of the song's lyric track (absolute tick and text), in
// track order.
std::vector<TimedLyric> LyricEventsOf(const MidiSong& song);

// The notes of the melody channel (0) of the song's melody track, in order.
std::vector<MelodyNote> MelodyNotesOf(const MidiSong& song);

// Plans the song's melody with its converted lyric events. sampleList may be
// null (no row is chosen). With a VCV voice's `joins` each sung line takes
// its recording as join_choice.h says.
SongPlan PlanNaturally(const MidiSong& song, const CListFile* sampleList,
                       const std::vector<singer::JoinEntry>& joins = {});

// A mora that the voice has no row for, and what it sang instead.
struct Substitution {
  std::string sungAs;  // the row's syllable; empty: the first row of the list
  int count = 0;
};

// What a natural plan did with the song's notes and morae.
struct NaturalSummary {
  int notes = 0;         // melody notes
  int silentNotes = 0;   // notes before the first mora (nothing to hold yet)
  int melismaNotes = 0;  // notes that hold the vowel of the mora before them
  int unplacedEvents = 0;  // lyric events too far from every note to be sung
  std::map<std::string, Substitution> substitutions;  // by mora (code page 932)
  // What the lyric steps left out, one UTF-8 line each (without its line
  // end), for the user to fix: each comment, each kanji with no reading,
  // each Latin word, and the lines read event by event.
  std::vector<std::string> lyricNotes;
};

NaturalSummary SummarizeNaturalPlan(const SongPlan& plan);

// The lyric text a natural plan does not sing, by tick (in tick order), as
// lines of --plan (UTF-8, starting with "#", without their line end): each
// comment, each kanji with no reading and each Latin word left out.
std::vector<std::pair<std::int64_t, std::string>> NotSungPlanLines(const SongPlan& plan);

}  // namespace lirabell
