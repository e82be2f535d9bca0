// Ticks to microseconds, following the tempo events of a track.
#pragma once

#include <cstdint>

#include "midi/event_list.h"

namespace lirabell {

// The time in microseconds of the first event whose absolute tick equals
// `targetTick`, plus `extraTicks` at the tempo in force there; the time of the
// whole list when no event is at that tick. Each event's share is truncated
// on its own. 64-bit so that long songs do not wrap; sums that would leave
// 64 bits saturate. Division 0 gives 0.
std::int64_t TicksToMicroseconds(const MidiTrack& track, std::int64_t targetTick, int division,
                                 std::int64_t extraTicks);

}  // namespace lirabell
