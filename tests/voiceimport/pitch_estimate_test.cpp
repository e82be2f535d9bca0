#include <gtest/gtest.h>

#include <random>

#include "bank_fixture.h"
#include "voiceimport/pitch_estimate.h"

namespace lirabell::voiceimport {
namespace {

std::vector<float> Floats(const test::Signal& s) { return {s.begin(), s.end()}; }

TEST(PitchEstimate, FindsTheNoteOfAHeldTone) {
  for (int note : {45, 57, 60, 64, 69, 76}) {
    for (int rate : {44100, 48000}) {
      SCOPED_TRACE(std::to_string(note) + " at " + std::to_string(rate));
      PitchEstimate e = EstimatePitch(Floats(test::Tone(test::NoteHz(note), 0.6, rate)), rate);
      ASSERT_TRUE(e.found);
      EXPECT_EQ(e.note, note);
      EXPECT_NEAR(e.hz, test::NoteHz(note), test::NoteHz(note) * 0.01);
      EXPECT_GT(e.confidence, 0.9);
    }
  }
}

TEST(PitchEstimate, SilenceAndNoiseHaveNoConfidentNote) {
  EXPECT_FALSE(EstimatePitch(std::vector<float>(44100, 0.0f), 44100).found);
  EXPECT_FALSE(EstimatePitch({}, 44100).found);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
  std::vector<float> hiss(44100);
  for (float& x : hiss) x = noise(random);
  PitchEstimate e = EstimatePitch(hiss, 44100);
  EXPECT_TRUE(!e.found || e.confidence < 0.5);
}

TEST(PitchEstimate, NoteNames) {
  const std::pair<const char*, int> names[] = {{"C4", 60}, {"A4", 69}, {"A#3", 58}, {"Bb3", 58}, {"c4", 60},
                                               {"G9", 127}, {"C-1", 0}, {"H4", -1}, {"C", -1}, {"C10", -1},
                                               {"C4x", -1}, {"", -1}};
  for (const auto& [text, note] : names) EXPECT_EQ(ParseNoteName(text), note) << text;
  EXPECT_EQ(NoteName(60), "C4");
  EXPECT_EQ(NoteName(58), "A#3");
  EXPECT_EQ(NoteOfHz(440.0), 69);
}

}  // namespace
}  // namespace lirabell::voiceimport
