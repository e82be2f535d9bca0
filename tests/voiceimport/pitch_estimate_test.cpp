/*
 * Checks EstimatePitch from both sides: synthesized tones must give their exact note with high
 * confidence, while silence, empty input, noise and constant levels must not give a confident one.
 * The conversions between note names, note numbers and frequencies are checked separately at the
 * end.
 */
#include <gtest/gtest.h>

#include <random>

#include "bank_fixture.h"
#include "voiceimport/pitch_estimate.h"

namespace lirabell::voiceimport {
namespace {

std::vector<float> Floats(const test::Signal& s) { return {s.begin(), s.end()}; }

// The 1% tolerance on the frequency is well inside half a semitone, which is about 3%: for note 69
// it allows 440 Hz plus or minus 4.4.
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
  // Noise can show a period by chance, so a found note is accepted as long as its confidence stays
  // below 0.5.
  EXPECT_TRUE(!e.found || e.confidence < 0.5);
}

// A recording that only holds a constant level (DC, of either sign, or a
// level with a trace of hiss) has no period: no note, confidence 0.
TEST(PitchEstimate, ConstantLevelHasNoPitch) {
  std::mt19937 random(3);
  std::uniform_real_distribution<float> hiss(-1e-6f, 1e-6f);
  std::vector<float> faint(44100);
  // Neighbouring floats near 0.4 are about 3e-8 apart, so hiss of up to 1e-6 survives the addition
  // and the level really varies.
  for (float& x : faint) x = 0.4f + hiss(random);
  const std::pair<const char*, std::vector<float>> cases[] = {
      {"positive", std::vector<float>(44100, 0.5f)},
      {"negative", std::vector<float>(44100, -0.25f)},
      {"with hiss", faint}};
  for (const auto& [name, samples] : cases) {
    SCOPED_TRACE(name);
    PitchEstimate e = EstimatePitch(samples, 44100);
    EXPECT_FALSE(e.found);
    EXPECT_EQ(e.confidence, 0.0);
  }
}

// A note is 12 * (octave + 1) plus its semitone: A#3 is 48 + 10 = 58. C10 would be 132, above the
// limit of 127, so it gives -1 like malformed text. Flats are read, but NoteName writes 58 with a
// sharp.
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
