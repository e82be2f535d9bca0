// Ticks to microseconds, following the tempo events of a track.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "midi/event_list.h"

namespace lirabell {

// The times of a track's events, worked out in one walk so that many
// lookups cost no further walks.
//
// Microseconds(targetTick, extraTicks) is the time in microseconds of the
// first event whose absolute tick equals `targetTick`, plus `extraTicks` at
// the tempo in force right after that event; the time of the whole list when
// no event is at that tick. Each event's share (delta / division x tempo, in
// double precision, truncated toward zero) counts on its own. 64-bit, so long
// songs do not wrap; sums that would leave 64 bits saturate. An empty track or
// a division of 0 gives 0.
class TempoMap {
 public:
  TempoMap(const MidiTrack& track, int division);
  std::int64_t Microseconds(std::int64_t targetTick, std::int64_t extraTicks) const;

 private:
  struct Point {
    std::int64_t microseconds;  // time of the event
    double tempo;               // microseconds per quarter note after it
  };
  int division_;
  bool empty_;
  std::int64_t totalMicroseconds_ = 0;                // the whole list
  std::unordered_map<std::int64_t, Point> firstAt_;  // absolute tick -> its first event
};

// The time of any tick, events or not, from a track's tempo changes (what a
// drawing of the song needs; the conversion's own times come from TempoMap).
// The start time of each change is summed once, change by change, in double
// precision; a lookup finds the last change before the tick. A tempo of 0 is
// left out; the default tempo holds until the first change. Times that would
// leave 64 bits come out as half the largest value.
class TickClock {
 public:
  TickClock() = default;
  TickClock(const MidiTrack& track, int division);
  std::int64_t Microseconds(std::int64_t tick) const;

 private:
  struct Change {
    std::int64_t tick;
    double tempo;         // microseconds per quarter note from the tick on
    double microseconds;  // the time of the tick
  };
  int division_ = 480;
  std::vector<Change> changes_;
};

// One lookup: TempoMap(track, division).Microseconds(targetTick, extraTicks).
std::int64_t TicksToMicroseconds(const MidiTrack& track, std::int64_t targetTick, int division,
                                 std::int64_t extraTicks);

}  // namespace lirabell
