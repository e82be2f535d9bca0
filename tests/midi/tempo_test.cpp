/*
 * Checks how MIDI ticks become microseconds, by a direct function, by a map built once per track
 * and by a clock for any tick. Fixed cases settle which tempo applies at a tick, how shares are
 * rounded and what empty or zero input gives. Random tracks then compare the map with a plain walk
 * over the events. Each delta costs delta / division * tempo, at 500000 microseconds per quarter
 * note until a tempo event is met.
 */
#include "midi/tempo.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <random>

#include "midi_test_util.h"

namespace lirabell::test {
namespace {

MidiTrack MakeTrack(std::vector<std::unique_ptr<MidiEvent>> events) {
  MidiTrack track;
  track.events = std::move(events);
  return track;
}

// Takes the events by value because a unique_ptr can only be moved, which rules out an initializer
// list. The comma fold pushes them left to right, so argument order is track order.
template <typename... E>
MidiTrack Track(E... events) {
  std::vector<std::unique_ptr<MidiEvent>> list;
  (list.push_back(std::move(events)), ...);
  return MakeTrack(std::move(list));
}

TEST(TempoTest, Examples) {
  struct Case {
    const char* name;
    MidiTrack track;
    std::int64_t target;
    int division;
    std::int64_t extra;
    std::int64_t expected;
  };
  std::vector<Case> cases;
  cases.push_back({"note start, default tempo", Track(MakeEvent(16, 480, 60, 240), EndEvent(480)), 480, 480, 0, 500000});
  cases.push_back({"note end", Track(MakeEvent(16, 480, 60, 240), EndEvent(480)), 480, 480, 240, 750000});
  cases.push_back({"tempo 400000, note start",
                   Track(TempoEvent(0, 400000), MakeEvent(16, 960), EndEvent(480)), 960, 480, 0, 800000});
  cases.push_back({"tempo 400000, song length",
                   Track(TempoEvent(0, 400000), MakeEvent(16, 960), EndEvent(480)), 1440, 480, 0, 1200000});
  // The first event that lands on the target ends the count. Here that is the note, so the extra
  // 480 ticks still cost 500000; in the next case the tempo event itself lands on 480, so the
  // extra costs 1000000.
  cases.push_back({"tempo after the note at its tick does not count",
                   Track(MakeEvent(16, 480), TempoEvent(0, 1000000), EndEvent(480)), 480, 480, 480, 1000000});
  cases.push_back({"tempo before the note at its tick counts",
                   Track(TempoEvent(480, 1000000), MakeEvent(16, 0), EndEvent(480)), 480, 480, 480, 1500000});
  cases.push_back({"target between events: whole list, no extra",
                   Track(MakeEvent(16, 480), EndEvent(480)), 700, 480, 480, 1000000});
  cases.push_back({"no end of track (-1)", Track(MakeEvent(16, 480), EndEvent(480)), -1, 480, 0, 1000000});
  // Each delta is 1 / 3 * 500000 = 166666.67, cut to 166666 before it is added, so the sum is
  // 499998 and not 500000.
  cases.push_back({"each share truncated",
                   Track(MakeEvent(16, 1), MakeEvent(16, 1), MakeEvent(16, 1)), 3, 3, 0, 499998});
  cases.push_back({"empty track", Track(), 0, 480, 100, 0});
  cases.push_back({"division 0", Track(MakeEvent(16, 480)), 480, 0, 0, 0});
  // 5000 quarter notes at 0.5 s: 2500 s, past the 32-bit range of microseconds.
  cases.push_back({"longer than 35 minutes", Track(EndEvent(480 * 5000)), 480 * 5000, 480, 0, 2500000000LL});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TicksToMicroseconds(c.track, c.target, c.division, c.extra), c.expected);
  }
}

TEST(TempoTest, HugeValuesSaturate) {
  std::vector<std::unique_ptr<MidiEvent>> events;
  events.push_back(TempoEvent(0, 0xFFFFFF));
  for (int i = 0; i < 1000; ++i) events.push_back(MakeEvent(16, INT_MAX));
  MidiTrack track = MakeTrack(std::move(events));
  // No delta is negative, so -5 is never reached and the whole track counts: 1000 deltas of about
  // 3.6e16 microseconds each, past the 64-bit maximum of about 9.2e18.
  EXPECT_EQ(TicksToMicroseconds(track, -5, 1, 0), std::numeric_limits<std::int64_t>::max());
  EXPECT_GT(TicksToMicroseconds(track, 0, 1, std::numeric_limits<std::int64_t>::max()), 0);
}

// The walk the map replaces, one event at a time, kept here as the reference.
std::int64_t WalkedMicroseconds(const MidiTrack& track, std::int64_t target, int division, std::int64_t extra) {
  if (track.count() == 0 || division == 0) return 0;
  double tempo = 500000.0;
  std::int64_t total = 0, position = 0;
  auto share = [division](std::int64_t ticks, double t) {
    return static_cast<std::int64_t>(static_cast<double>(ticks) / division * t);
  };
  for (const auto& event : track.events) {
    position += event->delta;
    // The order matters: the delta before a tempo event runs at the old tempo, but the tempo
    // changes before the target test, so an extra counted from a tempo event uses the new one.
    total += share(event->delta, tempo);
    if (event->IsTempo()) tempo = static_cast<double>(event->value);
    if (position == target) return total + share(extra, tempo);
  }
  return total;
}

TEST(TempoTest, OneMapAnswersEveryTickAsTheWalkDoes) {
  // Random tracks with repeated ticks, tempo changes at notes' ticks and
  // (as only damaged songs have) deltas that go back.
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::unique_ptr<MidiEvent>> events;
    const int count = static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) {
      const int delta = static_cast<int>(random() % 5 == 0 ? 0 : random() % 500) - (random() % 20 == 0 ? 700 : 0);
      if (random() % 4 == 0) events.push_back(TempoEvent(delta, 100000 + static_cast<int>(random() % 900000)));
      else events.push_back(MakeEvent(kKindPairedNote, delta, 60, 240));
    }
    const MidiTrack track = MakeTrack(std::move(events));
    const int division = round % 10 == 0 ? 0 : 96 + static_cast<int>(random() % 900);
    const TempoMap map(track, division);
    for (std::int64_t target : AbsoluteTicks(track)) {
      for (std::int64_t extra : {std::int64_t{0}, std::int64_t{240}, std::int64_t{1000}}) {
        ASSERT_EQ(map.Microseconds(target, extra), WalkedMicroseconds(track, target, division, extra));
      }
    }
    ASSERT_EQ(map.Microseconds(-12345, 10), WalkedMicroseconds(track, -12345, division, 10));
  }
}

// Any tick, between events or past the last: the tempo in force there; a
// tempo of 0 is left out and a division of 0 counts as 480.
TEST(TickClockTest, TimesOfAnyTick) {
  const MidiTrack track = Track(MakeEvent(16, 0, 60, 240), TempoEvent(480, 1000000), TempoEvent(480, 0),
                                TempoEvent(0, 250000), EndEvent(480));
  const TickClock clock(track, 480);
  // Tick 1200 is 500000 for the first 480 ticks, 1000000 for the next 480 and 240 / 480 * 250000 =
  // 125000 for the rest. Tick -480 carries the opening tempo backwards.
  struct Case {
    std::int64_t tick;
    std::int64_t expected;
  } cases[] = {{0, 0}, {240, 250000}, {480, 500000}, {720, 1000000}, {960, 1500000},
               {1200, 1625000}, {4800, 3500000}, {-480, -500000}};
  for (const Case& c : cases) EXPECT_EQ(clock.Microseconds(c.tick), c.expected) << c.tick;
  EXPECT_EQ(TickClock(track, 0).Microseconds(240), 250000);
  EXPECT_EQ(TickClock().Microseconds(960), 1000000);
  // 2^50 quarter notes at this tempo come to about 1.9e22 microseconds, too many for 64 bits, and
  // the clock stops at half the maximum.
  EXPECT_EQ(TickClock(Track(TempoEvent(0, 0xFFFFFF)), 1).Microseconds(std::int64_t{1} << 50),
            std::numeric_limits<std::int64_t>::max() / 2);
}

}  // namespace
}  // namespace lirabell::test
