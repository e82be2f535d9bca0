// What the natural singer takes from the melody channel: pitch bends at the
// range RPN 0 sets (2 semitones before it; wider ranges taken at most at 24),
// volume and expression, and each line's velocity.
#include "sing/singing_controls.h"

#include <gtest/gtest.h>

#include <memory>

#include "lyrics/lyric_song.h"

namespace lirabell {
namespace {

std::unique_ptr<MidiEvent> Channel(int kind, int channel, int first, int second) {
  auto event = std::make_unique<MidiEvent>();
  event->kind = kind;
  event->channel = channel;
  if (kind == kKindControl) {
    event->subtype = first;
    event->value = second;
  } else {  // a pitch bend: first the low seven bits, then the high
    event->note = first;
    event->value = second;
  }
  event->AssignData(nullptr, 3);
  return event;
}

// A song whose melody track holds the events at the ticks given (division
// 480, 500000 us a quarter: a tick is 1041.67 us).
MidiSong SongOf(std::vector<std::pair<int, std::unique_ptr<MidiEvent>>> events) {
  MidiSong song = test::MakeSong({}, {}, 4800);
  song.melodyTrack->events.clear();
  int last = 0;
  for (auto& [tick, event] : events) test::AppendAt(*song.melodyTrack, last, tick, std::move(event));
  test::AppendAt(*song.melodyTrack, last, 4800, test::MakeEndOfTrack());
  return song;
}

TEST(SingingControls, BendsFollowTheRangeOfRpnZero) {
  struct Case {
    int rangeSemitones;  // -1: no RPN
    int low, high;       // the bend's two data bytes
    double semitones;
  };
  const Case cases[] = {
      {-1, 127, 127, 2.0}, {-1, 0, 64, 0.0}, {-1, 0, 0, -2.0}, {12, 127, 127, 12.0},  {12, 0, 96, 6.0},
      {0, 127, 127, 0.0},  {0, 0, 0, 0.0},   {127, 127, 127, kMaxBendRange}, {24, 0, 0, -24.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rangeSemitones << " " << c.low << " " << c.high);
    std::vector<std::pair<int, std::unique_ptr<MidiEvent>>> events;
    if (c.rangeSemitones >= 0) {
      events.emplace_back(0, Channel(kKindControl, 0, 101, 0));
      events.emplace_back(0, Channel(kKindControl, 0, 100, 0));
      events.emplace_back(0, Channel(kKindControl, 0, 6, c.rangeSemitones));
    }
    events.emplace_back(480, Channel(kKindPitchBend, 0, c.low, c.high));
    events.emplace_back(480, Channel(kKindPitchBend, 1, 127, 127));  // another channel: not the melody's
    const singer::SongControls controls = SingingControlsOf(SongOf(std::move(events)));
    ASSERT_EQ(controls.bends.size(), 1u);
    EXPECT_NEAR(controls.bends[0].value, c.semitones, 0.01);
    EXPECT_EQ(controls.bends[0].us, 500000);
  }
}

TEST(SingingControls, VolumeAndExpressionOfTheMelodyChannelAtTheirTimes) {
  std::vector<std::pair<int, std::unique_ptr<MidiEvent>>> events;
  events.emplace_back(0, Channel(kKindControl, 0, 7, 90));
  events.emplace_back(960, Channel(kKindControl, 0, 11, 40));
  events.emplace_back(960, Channel(kKindControl, 2, 11, 10));
  const singer::SongControls controls = SingingControlsOf(SongOf(std::move(events)));
  ASSERT_EQ(controls.volume.size(), 1u);
  EXPECT_EQ(controls.volume[0].value, 90);
  ASSERT_EQ(controls.expression.size(), 1u);
  EXPECT_EQ(controls.expression[0].value, 40);
  EXPECT_EQ(controls.expression[0].us, 1000000);
}

}  // namespace
}  // namespace lirabell
