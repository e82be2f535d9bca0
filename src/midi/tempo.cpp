/*
 * Converts ticks to microseconds in two ways, each walking the track once in a constructor and
 * answering lookups from what that walk stored. TempoMap adds one truncated share per event and
 * knows only ticks where an event stands. TickClock stores just the tempo changes, sums in double
 * and truncates once per lookup, so the two can differ slightly.
 */
#include "midi/tempo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lirabell {

namespace {

// ticks / division * tempo in double precision, in that order, truncated
// toward zero. Saturates where a damaged song would leave 64 bits.
std::int64_t ShareMicroseconds(std::int64_t ticks, int division, double tempo) {
  const double share = static_cast<double>(ticks) / static_cast<double>(division) * tempo;
  constexpr double kLimit = 9.0e18;
  // The negated comparison also catches NaN, which gives 0. The limit lies below 2^63, so the cast
  // stays defined.
  if (!(share < kLimit)) return share > 0 ? static_cast<std::int64_t>(kLimit) : 0;
  if (share <= -kLimit) return -static_cast<std::int64_t>(kLimit);
  return static_cast<std::int64_t>(share);
}

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  // Overflow needs operands of the same sign, so the sign of b alone picks the end.
  if (__builtin_add_overflow(a, b, &sum))
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
  return sum;
}

}  // namespace

TempoMap::TempoMap(const MidiTrack& track, int division)
    : division_(division), empty_(track.count() == 0 || division == 0) {
  if (empty_) return;
  double tempo = static_cast<double>(kDefaultTempo);
  std::int64_t total = 0;
  WalkTicks(track, [&](const MidiEvent& event, std::int64_t tick) {
    // The delta elapsed under the old tempo, so it is charged before a tempo event replaces it:
    // 240 ticks at division 480 and tempo 500000 add 250000.
    total = SaturatingAdd(total, ShareMicroseconds(event.delta, division, tempo));
    if (event.IsTempo()) tempo = static_cast<double>(event.value);
    // try_emplace ignores later events at the same tick, including their tempo.
    firstAt_.try_emplace(tick, Point{total, tempo});
  });
  totalMicroseconds_ = total;
}

std::int64_t TempoMap::Microseconds(std::int64_t targetTick, std::int64_t extraTicks) const {
  if (empty_) return 0;
  const auto found = firstAt_.find(targetTick);
  if (found == firstAt_.end()) return totalMicroseconds_;
  return SaturatingAdd(found->second.microseconds, ShareMicroseconds(extraTicks, division_, found->second.tempo));
}

TickClock::TickClock(const MidiTrack& track, int division) : division_(division > 0 ? division : 480) {
  double microseconds = 0;
  std::int64_t at = 0;
  double tempo = static_cast<double>(kDefaultTempo);
  WalkTicks(track, [&](const MidiEvent& event, std::int64_t tick) {
    if (!event.IsTempo() || event.value <= 0) return;
    microseconds += static_cast<double>(tick - at) / division_ * tempo;
    at = tick;
    tempo = static_cast<double>(event.value);
    changes_.push_back({tick, tempo, microseconds});
  });
}

std::int64_t TickClock::Microseconds(std::int64_t tick) const {
  // A change exactly at the tick is passed over, as its stored time already follows from the tempo
  // before it.
  const auto after =
      std::partition_point(changes_.begin(), changes_.end(), [tick](const Change& change) { return change.tick < tick; });
  double microseconds = 0;
  std::int64_t at = 0;
  double tempo = static_cast<double>(kDefaultTempo);
  if (after != changes_.begin()) {
    const Change& last = *(after - 1);
    microseconds = last.microseconds;
    at = last.tick;
    tempo = last.tempo;
  }
  microseconds += static_cast<double>(tick - at) / division_ * tempo;
  if (!(microseconds < 9.0e18)) return std::numeric_limits<std::int64_t>::max() / 2;
  return static_cast<std::int64_t>(microseconds);
}

std::int64_t TicksToMicroseconds(const MidiTrack& track, std::int64_t targetTick, int division,
                                 std::int64_t extraTicks) {
  return TempoMap(track, division).Microseconds(targetTick, extraTicks);
}

}  // namespace lirabell
