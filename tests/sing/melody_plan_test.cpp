#include "sing/melody_plan.h"

#include <gtest/gtest.h>

#include "lyrics/lyric_song.h"
#include "platform/messages.h"
#include "support/sample_list.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;

using test::SampleList;

TEST(MelodyPlanTest, EveryChannel0NoteWithItsLyricTimesAndSample) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  // Division 480 at the default tempo: a beat is 500,000 us. The note on
  // channel 1 is not sung; the second note takes the next lyric after it.
  const MidiSong song = test::MakeSong({{0, 480, 60}, {480, 240, 62}, {600, 100, 64, 1}},
                                       {{0, J("あ")}, {500, J("い")}});
  const CListFile list = SampleList({{"a.wav", J("あ"), "60"}, {"i.wav", J("い"), "64"}});
  const std::vector<PlannedLine> plan = PlanMelody(song, &list);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].tick, 0);
  EXPECT_EQ(plan[0].syllable, J("あ"));
  EXPECT_EQ(plan[0].startUs, 0);
  EXPECT_EQ(plan[0].endUs, 500000);
  EXPECT_EQ(plan[0].sampleFile, "a.wav");
  EXPECT_EQ(plan[1].tick, 480);
  EXPECT_EQ(plan[1].note, 62);
  EXPECT_EQ(plan[1].duration, 240);
  EXPECT_EQ(plan[1].syllable, J("い"));
  EXPECT_EQ(plan[1].startUs, 500000);
  EXPECT_EQ(plan[1].endUs, 750000);
  EXPECT_EQ(plan[1].sampleFile, "i.wav");
  EXPECT_EQ(plan[1].sampleNote, 64);
  EXPECT_TRUE(plan[1].haveSample);
  EXPECT_EQ(plan[1].row, 1);
  EXPECT_EQ(plan[1].sungAs, J("い"));
  EXPECT_EQ(plan[1].because, SungBecause::kExact);

  // Without a sample list, or with an empty one, the times stay and no row
  // is chosen.
  const CListFile empty = SampleList({});
  for (const CListFile* samples : {static_cast<const CListFile*>(nullptr), &empty}) {
    const std::vector<PlannedLine> bare = PlanMelody(song, samples);
    ASSERT_EQ(bare.size(), 2u);
    EXPECT_FALSE(bare[1].haveSample);
    EXPECT_EQ(bare[1].sampleFile, "");
    EXPECT_EQ(bare[1].startUs, 500000);
    EXPECT_EQ(bare[1].row, -1);
  }
  EXPECT_TRUE(sink.Texts().empty());
}

// A note sings the first lyric event at or after its start (of two at one
// tick, the first), and nothing when none comes after it.
TEST(MelodyPlanTest, ANoteSingsTheFirstLyricAtOrAfterItsStart) {
  const MidiSong song = test::MakeSong({{0, 1, 60}, {1, 480, 60}, {481, 480, 60}},
                                       {{0, J("あ")}, {0, J("い")}, {480, J("う")}});
  const std::vector<PlannedLine> plan = PlanMelody(song, nullptr);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].syllable, J("あ"));
  EXPECT_EQ(plan[1].syllable, J("う"));
  EXPECT_EQ(plan[2].syllable, "");
}

TEST(MelodyPlanTest, ASyllableNoRowSingsTakesTheFirstRowAndSaysSo) {
  const MidiSong song = test::MakeSong({{0, 480, 60}, {480, 480, 60}}, {{0, J("ん")}, {480, J("い")}});
  const CListFile list = SampleList({{"a.wav", J("あ"), "57"}, {"i.wav", J("い"), "64"}});
  const std::vector<PlannedLine> plan = PlanMelody(song, &list);
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(plan[0].syllable, J("ん"));
  EXPECT_EQ(plan[0].because, SungBecause::kFirstRow);
  EXPECT_EQ(plan[0].row, 0);
  EXPECT_EQ(plan[0].sungAs, J("あ"));
  EXPECT_EQ(plan[0].sampleFile, "a.wav");
  EXPECT_EQ(plan[0].sampleNote, 57);
  EXPECT_EQ(plan[1].because, SungBecause::kExact);
}

}  // namespace
}  // namespace lirabell
