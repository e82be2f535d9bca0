// The natural plan's lines: what each note asks for, what it sings and why;
// and the summary read from them.
#include "sing/natural_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lyrics/lyric_song.h"
#include "platform/messages.h"
#include "support/sample_list.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;
using test::SampleList;

struct Expected {
  std::int64_t tick;
  const char* asked;
  SungBecause because;
  const char* sungAs;
};

TEST(NaturalPlan, EachLineSaysWhatWasAskedWhatIsSungAndWhy) {
  // Five notes of 480 ticks: one before the first lyric, then か, しぇ and ね
  // (the voice lacks both), a note with no lyric holding ね's vowel, and ぴ,
  // for which the voice has neither the mora, a glide-less form, nor the
  // vowel い nor あ.
  const MidiSong song = test::MakeSong(
      {{0, 480, 60}, {480, 480, 60}, {960, 240, 60}, {1200, 240, 62}, {1440, 480, 64}, {1920, 480, 60}},
      {{480, J("か")}, {960, J("しぇ")}, {1200, J("ね")}, {1920, J("ぴ")}});
  const CListFile list = SampleList({{"ka.wav", J("カ"), "60"}, {"se.wav", J("せ"), "60"}, {"e.wav", J("え"), "60"}});
  const SongPlan plan = PlanNaturally(song, &list);
  const std::vector<Expected> expected = {
      {0, "", SungBecause::kSilent, ""},           {480, "か", SungBecause::kExact, "カ"},
      {960, "しぇ", SungBecause::kSubstitute, "せ"}, {1200, "ね", SungBecause::kVowel, "え"},
      {1440, "え", SungBecause::kMelisma, "え"},    {1920, "ぴ", SungBecause::kFirstRow, "カ"}};
  ASSERT_EQ(plan.lines.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const PlannedLine& line = plan.lines[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(line.tick, expected[i].tick);
    EXPECT_EQ(line.syllable, J(expected[i].asked));
    EXPECT_EQ(line.because, expected[i].because);
    EXPECT_EQ(line.sungAs, J(expected[i].sungAs));
    EXPECT_EQ(line.haveSample, line.Sung());
    EXPECT_EQ(line.row >= 0, line.Sung());
  }
  // The held vowel is found exactly; the line still says it is held.
  EXPECT_EQ(plan.lines[4].match, SungBecause::kExact);
  EXPECT_EQ(plan.lines[5].sampleFile, "ka.wav");
  EXPECT_EQ(plan.melodyNotes, 6);

  const NaturalSummary summary = SummarizeNaturalPlan(plan);
  EXPECT_EQ(summary.notes, 6);
  EXPECT_EQ(summary.silentNotes, 1);
  EXPECT_EQ(summary.melismaNotes, 1);
  ASSERT_EQ(summary.substitutions.size(), 3u);
  EXPECT_EQ(summary.substitutions.at(J("しぇ")).sungAs, J("せ"));
  EXPECT_EQ(summary.substitutions.at(J("ね")).sungAs, J("え"));
  // No row at all: "the first sample".
  EXPECT_EQ(summary.substitutions.at(J("ぴ")).sungAs, "");
  EXPECT_EQ(summary.substitutions.at(J("ぴ")).count, 1);

  // Without a voice the lines say what is asked and choose nothing.
  const SongPlan bare = PlanNaturally(song, nullptr);
  ASSERT_EQ(bare.lines.size(), expected.size());
  for (const PlannedLine& line : bare.lines) {
    EXPECT_FALSE(line.haveSample);
    EXPECT_EQ(line.row, -1);
  }
  EXPECT_TRUE(SummarizeNaturalPlan(bare).substitutions.empty());
}

}  // namespace
}  // namespace lirabell
