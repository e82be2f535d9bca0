// The voice's meter: its loudness and true peak are the same figures on any
// number of threads (the peak measured in pieces), and the right ones for a
// plain sine.
#include "band/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace lirabell {
namespace {

// `seconds` of a sine at `hz` and `amplitude`, with a single sample of
// `spike` in the middle (0: none).
std::vector<float> Sine(double hz, double amplitude, double seconds, float spike = 0) {
  std::vector<float> out(static_cast<std::size_t>(seconds * 44100));
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / 44100));
  if (spike != 0) out[out.size() / 2] = spike;
  return out;
}

// Phrases of a sine with rests of exact silence between them (of `rest`
// samples each), the loudest of all at the end of one phrase or at its
// start: where a piece measured apart ends or begins.
std::vector<float> Phrases(std::size_t rest, bool loudestLast) {
  std::vector<float> out;
  for (int phrase = 0; phrase < 12; ++phrase) {
    std::vector<float> sung = Sine(180 + 40 * phrase, 0.2 + 0.02 * phrase, 0.7);
    // The loudest: a burst at half the rate, cut off (its peak between
    // samples rings into the rest) or cut in (out of the rest).
    if (phrase == 7)
      for (std::size_t i = 0; i < 16; ++i) (loudestLast ? sung[sung.size() - 1 - i] : sung[i]) = i % 2 ? 0.9f : -0.9f;
    out.insert(out.end(), sung.begin(), sung.end());
    out.insert(out.end(), rest, 0.0f);
  }
  return out;
}

TEST(DualMonoLoudness, AnyNumberOfThreadsGivesTheSameFigures) {
  const std::vector<std::vector<float>> signals = {
      Sine(997, 0.5, 3),         Sine(11025, 0.3, 2, 0.95f), Sine(150, 0.05, 5, -0.7f),
      Phrases(4410, true),       Phrases(4410, false),       Phrases(128, true),
      Phrases(129, false),       Phrases(60, true),          std::vector<float>(44100, 0.0f)};
  for (std::size_t s = 0; s < signals.size(); ++s) {
    SCOPED_TRACE(s);
    const std::optional<LoudnessFigures> one = DualMonoLoudness(signals[s], 1);
    for (int jobs : {2, 3, 16}) {
      SCOPED_TRACE(jobs);
      const std::optional<LoudnessFigures> more = DualMonoLoudness(signals[s], jobs);
      ASSERT_EQ(one.has_value(), more.has_value());
      if (!one) continue;
      EXPECT_EQ(one->integratedLufs, more->integratedLufs);
      EXPECT_EQ(one->truePeakDb, more->truePeakDb);
    }
  }
}

// A quiet sine with a burst at half the rate ending at sample 10,000 (its
// peak between samples rings on after it); the true peak is measured in
// pieces cut at and around the burst's end.
TEST(DualMonoLoudness, ATruePeakCutIntoPiecesIsTheWholesPeak) {
  std::vector<float> signal = Sine(440, 0.1, 0.5);
  for (std::size_t i = 10000 - 16; i < 10000; ++i) signal[i] = i % 2 ? 0.9f : -0.9f;
  const std::optional<LoudnessFigures> whole = DualMonoLoudness(signal, 1);
  ASSERT_TRUE(whole || !DualMonoLoudness(Sine(997, 0.5, 1), 1)) << "the meter measures nothing here";
  if (!whole) GTEST_SKIP() << "no loudness meter in this build";
  for (int cutAfterBurst : {-40, -16, -8, -1, 0, 1, 2, 5, 8, 12, 13, 20, 64, 70}) {
    SCOPED_TRACE(cutAfterBurst);
    const std::optional<LoudnessFigures> pieces =
        DualMonoLoudness(signal, 2, static_cast<std::size_t>(10000 + cutAfterBurst));
    ASSERT_TRUE(pieces);
    EXPECT_EQ(pieces->truePeakDb, whole->truePeakDb);
    EXPECT_EQ(pieces->integratedLufs, whole->integratedLufs);
  }
}

TEST(DualMonoLoudness, AHalfScaleSineMeasuresSixDecibelsDown) {
  for (int jobs : {1, 2}) {
    const std::optional<LoudnessFigures> figures = DualMonoLoudness(Sine(997, 0.5, 3), jobs);
    if (!figures) GTEST_SKIP() << "no loudness meter in this build";
    EXPECT_NEAR(figures->integratedLufs, -6.02, 0.1);
    EXPECT_NEAR(figures->truePeakDb, -6.02, 0.1);
  }
}

}  // namespace
}  // namespace lirabell
