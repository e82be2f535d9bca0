// The lyric text steps for natural singing.
//
// Natural singing does not need one lyric event per note: the morae of an
// event are aligned to the notes afterwards (lyrics/natural_alignment.h).
// So the text steps run without the split at note starts and without
// turning long-vowel marks and small っ into vowels; the karaoke display
// marks are removed before the reading service sees the text.
//
// A singer reads the lyrics the way the karaoke display shows them:
//  - the events of one display line are read together
//    (lyrics/line_reading.h), so a kanji whose okurigana stands in the next
//    event is read as the word it belongs to;
//  - text in parentheses, "（…）" or "(...)", is a note for the singer and is
//    not sung, also when it closes in a later event of the line (an
//    unclosed one ends with the line);
//  - a Latin word that english.csv does not carry is spelled letter by
//    letter when it has at most 3 letters ("DJ": でぃー じぇー), and left
//    out otherwise;
//  - a kanji that gets no reading is left out rather than sung.
// What was left out is reported, so that the user can fix the lyrics.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "midi/event_list.h"

namespace lirabell {

// A piece of lyric text and the tick of its event: a lyric event of the
// song, or a part of one that the text steps report.
struct TimedLyric {
  std::int64_t tick = 0;
  std::string text;  // code page 932
};

// What ConvertLyricsForNatural left out and how it read the lines.
struct NaturalLyricsReport {
  std::vector<TimedLyric> comments;      // with their parentheses, at the tick where each opens
  std::vector<TimedLyric> unread;        // events whose kanji got no reading (their text as written)
  std::vector<TimedLyric> skippedWords;  // Latin words of more than 3 letters with no entry
  int linesReadByEvent = 0;  // display lines whose reading did not fit their events, read event by event
};

// Display lines also end where the melody rests for at least this many
// beats (songs without line or page marks).
inline constexpr int kLineRestBeats = 1;

// Rewrites the lyric events of a loaded song in place: ruby readings, the
// comments taken out, blanks and the marks "<", ">", "/", "%", "^", digits,
// the kanji dictionary (which also thins the melody channel to one note at a
// time), the reading service line by line, and the Latin words.
// dictionaryFolder as for ConvertLyrics.
NaturalLyricsReport ConvertLyricsForNatural(MidiSong& song, const std::string& dictionaryFolder);

}  // namespace lirabell
