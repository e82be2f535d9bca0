// The band on the voice's timeline: a hit placed after tempo changes sounds
// on the frame where the voice's note of that tick starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "band/band_render.h"
#include "midi/song_reader.h"
#include "midi/tempo.h"
#include "platform/limits.h"
#include "support/song_builder.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::TrackBuilder;

TEST(BandTiming, HitsFallOnTheVoicesFramesThroughTempoChanges) {
  if (!std::filesystem::exists(kDefaultSoundFont)) GTEST_SKIP() << "fluid-soundfont-gm is not installed";
  // Side sticks on the drum channel, each alone, with the tempo changed
  // between them (120, then 97.5, then 164 per minute; 480 ticks a beat).
  const std::vector<std::int64_t> hits = {480, 1440, 2400, 3360};
  TrackBuilder track;
  track.Tempo(0, 500000);
  std::int64_t at = 0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    if (i == 1) track.Tempo(static_cast<std::uint32_t>(960 - at), 615385), at = 960;
    if (i == 2) track.Tempo(static_cast<std::uint32_t>(1920 - at), 365853), at = 1920;
    track.NoteOn(static_cast<std::uint32_t>(hits[i] - at), 9, 37, 127).NoteOff(60, 9, 37);
    at = hits[i] + 60;
  }
  track.EndOfTrack(480);
  test::TempDir dir;
  const std::string path = dir.File("hits.mid");
  test::WriteSong(path, test::MakeSongFile(track.bytes(), test::MinimalXfih(),
                                           TrackBuilder().EndOfTrack(0).bytes()));
  MidiSong song;
  LoadSong(song, path);
  ASSERT_TRUE(song.melodyTrack);
  const TempoMap times(*song.melodyTrack, song.division);
  const std::int64_t songFrames = times.Microseconds(at + 480, 0) * kOutputByteRate / 1000000 / 4;
  BandRender request;
  request.soundfont = kDefaultSoundFont;
  const auto band = RenderBand(BandEventsOf(*song.melodyTrack), song, songFrames, request);
  FreeSong(song);
  ASSERT_TRUE(band);
  std::vector<std::int64_t> lateBy;
  for (std::int64_t tick : hits) {
    const std::int64_t expected = times.Microseconds(tick, 0) * kOutputByteRate / 1000000 / 4;
    // The first frame that sounds from 50 ms before the hit on.
    std::int64_t onset = -1;
    for (std::int64_t f = expected - 2205; f < expected + 2205 && onset < 0; ++f)
      if (std::fabs((*band)[2 * f]) > 1e-3f || std::fabs((*band)[2 * f + 1]) > 1e-3f) onset = f;
    ASSERT_GE(onset, expected) << "tick " << tick;
    lateBy.push_back(onset - expected);
  }
  // The synthesizer takes events at the start of its next 64-frame block,
  // and the side stick's sample starts a little after its note: every hit
  // a few milliseconds after its frame, by the same amount give or take a
  // block, however the tempo changed before it.
  const auto [least, most] = std::minmax_element(lateBy.begin(), lateBy.end());
  EXPECT_LE(*most, 160) << testing::PrintToString(lateBy);
  EXPECT_LE(*most - *least, 64) << testing::PrintToString(lateBy);
}

}  // namespace
}  // namespace lirabell
