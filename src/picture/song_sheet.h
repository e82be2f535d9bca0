// What a lyric sheet of a song shows besides its notes: the title, the bars
// and the display lines of the lyrics (from the line and page marks), read
// from the song as it was loaded, before its lyrics are converted.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "midi/event_list.h"
#include "midi/tempo.h"

namespace lirabell {

struct SheetLine {
  std::int64_t startTick = 0;
  std::string text;  // UTF-8: the events' texts without marks and ruby readings
};

class SongSheet {
 public:
  std::string title;                  // UTF-8; empty when the song names none
  std::vector<std::int64_t> barTicks;  // the start of every bar, from the time signatures
  std::vector<SheetLine> lines;        // display lines, in order; none without lyrics
  std::vector<SheetLine> words;        // each lyric event's display text, in order
  std::int64_t endTick = 0;            // the melody's end of track (or its last event)

  // A tick's time from the melody's tempo changes (any tick, not only an
  // event's).
  std::int64_t Microseconds(std::int64_t tick) const;

  friend SongSheet ReadSongSheet(const MidiSong& song);

 private:
  int division_ = 480;
  TickClock clock_;  // the melody's tempo changes
};

// At most this many bars are listed (a damaged song can claim millions).
inline constexpr std::size_t kMaxSheetBars = 20000;

SongSheet ReadSongSheet(const MidiSong& song);

// The display text of a lyric event: marks (/ % < > ^) and ruby readings
// ("[...]" after a kanji) removed; code page 932 in, code page 932 out.
std::string DisplayText(const std::string& cp932);

}  // namespace lirabell
