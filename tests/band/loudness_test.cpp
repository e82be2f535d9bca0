// The voice's meter: its loudness and true peak are the same figures on one
// thread or two, and the right ones for a plain sine.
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

TEST(DualMonoLoudness, OneThreadAndTwoGiveTheSameFigures) {
  const std::vector<std::vector<float>> signals = {Sine(997, 0.5, 3), Sine(11025, 0.3, 2, 0.95f),
                                                   Sine(150, 0.05, 5, -0.7f), std::vector<float>(44100, 0.0f)};
  for (std::size_t s = 0; s < signals.size(); ++s) {
    SCOPED_TRACE(s);
    const std::optional<LoudnessFigures> one = DualMonoLoudness(signals[s], 1);
    const std::optional<LoudnessFigures> two = DualMonoLoudness(signals[s], 2);
    ASSERT_EQ(one.has_value(), two.has_value());
    if (!one) continue;
    EXPECT_EQ(one->integratedLufs, two->integratedLufs);
    EXPECT_EQ(one->truePeakDb, two->truePeakDb);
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
