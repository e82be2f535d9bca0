// The alignment is a dynamic program over the lyric events: for each event,
// which note its first mora starts on. Each event considers only the notes
// within kBand of the note nearest its tick, so time and memory grow with
// the number of events and notes, whatever the number of morae.
//
// Costs (in beats, so that they do not depend on the division):
//   timing   kTimingPerBeat * |note start - event tick| / division for the
//            note an event starts on: an event goes to the nearest note
//            unless that forces worse elsewhere.
//   melisma  kEmptyNote for every note that gets no mora (before the first
//            event, between events, after the last): an event's morae
//            prefer notes of their own to leaving notes empty.
//   sharing  kSharedMora for every mora that has to share a note with the
//            mora before it (more morae than notes before the next event):
//            dearer than a melisma, so morae spread over the notes there are.
// An event's morae always take consecutive notes; the only choice is where
// each event starts, which keeps the program small and its result stable
// when lyrics sit a little early or late.
#include "lyrics/natural_alignment.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lirabell {
namespace {

constexpr double kTimingPerBeat = 1.0;
constexpr double kEmptyNote = 0.3;
constexpr double kSharedMora = 0.6;
constexpr std::int64_t kBand = 8;  // notes either side of the nearest note
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The index of the note whose start is nearest `tick` (the earlier on a tie).
std::int64_t NearestNote(const std::vector<std::int64_t>& starts, std::int64_t tick) {
  const auto it = std::lower_bound(starts.begin(), starts.end(), tick);
  std::int64_t after = it - starts.begin();
  if (after >= static_cast<std::int64_t>(starts.size())) return after - 1;
  if (after == 0) return 0;
  const std::int64_t before = after - 1;
  return tick - starts[static_cast<std::size_t>(before)] <= starts[static_cast<std::size_t>(after)] - tick ? before
                                                                                                            : after;
}

// Cost of the notes from one event's start note to the next event's, `gap`
// notes apart, for an event of `morae` morae.
double GapCost(std::int64_t morae, std::int64_t gap) {
  if (gap >= morae) return kEmptyNote * static_cast<double>(gap - morae);
  return kSharedMora * static_cast<double>(morae - gap);
}

}  // namespace

Alignment AlignMorae(const std::vector<std::int64_t>& noteTicks, const std::vector<AlignmentEvent>& events,
                     int division) {
  Alignment result;
  const auto noteCount = static_cast<std::int64_t>(noteTicks.size());
  result.notes.assign(noteTicks.size(), {});
  result.placed.assign(events.size(), false);
  if (noteCount == 0 || events.empty()) return result;
  const double beat = static_cast<double>(std::max(division, 1));

  // The events near enough to a note, with their first mora's number.
  struct Placed {
    std::size_t event;
    std::size_t lastEvent;  // the last event at the same tick, read with it
    std::int64_t firstMora;
    std::int64_t morae;
    std::int64_t low;   // first candidate note
    std::int64_t high;  // last candidate note
  };
  std::vector<Placed> placed;
  std::int64_t mora = 0;
  for (std::size_t e = 0; e < events.size(); ++e) {
    const std::int64_t count = std::max<std::int64_t>(events[e].morae, 0);
    const std::int64_t first = mora;
    mora = count > std::numeric_limits<std::int64_t>::max() - mora ? mora : mora + count;
    if (count == 0) continue;
    // Events at one tick are read as one event: their morae follow on.
    if (!placed.empty() && events[placed.back().lastEvent].tick == events[e].tick &&
        placed.back().firstMora + placed.back().morae == first) {
      placed.back().morae += count;
      placed.back().lastEvent = e;
      continue;
    }
    const std::int64_t nearest = NearestNote(noteTicks, events[e].tick);
    const double distance =
        std::fabs(static_cast<double>(noteTicks[static_cast<std::size_t>(nearest)]) - static_cast<double>(events[e].tick));
    if (distance > beat) continue;
    std::int64_t low = std::max<std::int64_t>(0, nearest - kBand);
    // Starts never go back: an event may not start before the one before it.
    if (!placed.empty()) low = std::max(low, placed.back().low);
    const std::int64_t high = std::max(low, std::min(noteCount - 1, nearest + kBand));
    placed.push_back({e, e, first, count, low, high});
  }
  if (placed.empty()) return result;

  // cost[p][c - low]: the least cost of events 0..p with event p starting on
  // note c; from[p][c - low]: the start note of event p - 1 there.
  std::vector<std::vector<double>> cost(placed.size());
  std::vector<std::vector<std::int64_t>> from(placed.size());
  for (std::size_t p = 0; p < placed.size(); ++p) {
    const Placed& ev = placed[p];
    const std::int64_t width = ev.high - ev.low + 1;
    cost[p].assign(static_cast<std::size_t>(width), kInfinite);
    from[p].assign(static_cast<std::size_t>(width), -1);
    const double tick = static_cast<double>(events[ev.event].tick);
    for (std::int64_t c = ev.low; c <= ev.high; ++c) {
      const double timing =
          kTimingPerBeat * std::fabs(static_cast<double>(noteTicks[static_cast<std::size_t>(c)]) - tick) / beat;
      double best = kInfinite;
      std::int64_t bestFrom = -1;
      if (p == 0) {
        best = kEmptyNote * static_cast<double>(c);  // the silent notes before the first event
      } else {
        const Placed& prev = placed[p - 1];
        for (std::int64_t q = prev.low; q <= std::min(prev.high, c); ++q) {
          const double before = cost[p - 1][static_cast<std::size_t>(q - prev.low)];
          if (before == kInfinite) continue;
          const double total = before + GapCost(prev.morae, c - q);
          if (total < best) {
            best = total;
            bestFrom = q;
          }
        }
      }
      if (best == kInfinite) continue;
      cost[p][static_cast<std::size_t>(c - ev.low)] = best + timing;
      from[p][static_cast<std::size_t>(c - ev.low)] = bestFrom;
    }
  }

  // The last event runs to the end of the melody.
  const Placed& last = placed.back();
  double best = kInfinite;
  std::int64_t start = -1;
  for (std::int64_t c = last.low; c <= last.high; ++c) {
    const double before = cost.back()[static_cast<std::size_t>(c - last.low)];
    if (before == kInfinite) continue;
    const double total = before + GapCost(last.morae, noteCount - c);
    if (total < best) {
      best = total;
      start = c;
    }
  }

  std::vector<std::int64_t> starts(placed.size(), 0);
  for (std::size_t p = placed.size(); p-- > 0;) {
    starts[p] = start;
    start = from[p][static_cast<std::size_t>(start - placed[p].low)];
  }
  for (std::size_t p = 0; p < placed.size(); ++p) {
    const Placed& ev = placed[p];
    for (std::size_t e = ev.event; e <= ev.lastEvent; ++e) result.placed[e] = events[e].morae > 0;
    // Notes of its own up to the next event's start (or the melody's end);
    // the morae left over share the last of them.
    const std::int64_t limit = p + 1 < placed.size() ? starts[p + 1] : noteCount;
    const std::int64_t own = std::max<std::int64_t>(1, std::min(ev.morae, limit - starts[p]));
    for (std::int64_t k = 0; k < own; ++k) {
      const std::int64_t begin = ev.firstMora + k;
      const std::int64_t end = k + 1 == own ? ev.firstMora + ev.morae : begin + 1;
      result.notes[static_cast<std::size_t>(starts[p] + k)].push_back({begin, end});
    }
  }
  return result;
}

}  // namespace lirabell
