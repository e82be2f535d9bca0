// Alignment of lyric morae to melody notes for songs whose lyric events do
// not sit exactly on the notes (karaoke files as they are really written).
//
// The lyric events come in tick order, each with the number of morae it
// carries; the notes come in tick order, one at a time. Every event's morae
// go, in order, to consecutive notes from a start note near the event's tick.
// When the next event starts before an event's morae have a note each, the
// remaining morae share the last note they reached. A note that gets no mora
// is a melisma (or, before the first mora, silent). An event farther than
// one beat from every note start is not placed.
#pragma once

#include <cstdint>
#include <vector>

namespace lirabell {

struct AlignmentEvent {
  std::int64_t tick = 0;  // absolute tick of the lyric event
  std::int64_t morae = 0;  // morae it carries, at least 1
};

struct MoraRange {
  std::int64_t begin = 0;  // first mora (numbered over all events, in order)
  std::int64_t end = 0;    // one past the last; begin == end: no mora
  bool empty() const { return begin == end; }
};

struct Alignment {
  // Per note, the morae it sings, in order: mostly one range; two events
  // that share a note give a range each. No range: a melisma or a silent note.
  std::vector<std::vector<MoraRange>> notes;
  std::vector<bool> placed;      // per event, false when it was too far from every note
};

// noteTicks: start ticks of the notes, non-decreasing. events: in tick
// order. division: ticks per quarter note (a beat), at least 1.
Alignment AlignMorae(const std::vector<std::int64_t>& noteTicks, const std::vector<AlignmentEvent>& events,
                     int division);

}  // namespace lirabell
