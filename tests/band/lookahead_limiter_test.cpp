// The mix's limiter: under the ceiling everywhere, without steps, and out
// of the way of a mix that needs none.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "band/lookahead_limiter.h"

namespace lirabell {
namespace {

TEST(LookaheadLimiter, HoldsEveryFrameUnderTheCeilingWithoutSteps) {
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  struct Case {
    const char* what;
    std::vector<float> mix;
  };
  std::vector<float> noisy(2 * 44100);
  for (float& s : noisy) s = noise(random);
  std::vector<float> clicks(2 * 44100, 0.1f);
  for (std::size_t f = 1000; f < 44100; f += 7919) clicks[2 * f] = 4.0f;  // single-frame peaks, 12 dB over
  std::vector<float> start(2 * 1000, 0.0f);
  start[0] = start[1] = 2.0f;  // a peak on the first frame
  for (const Case& c : {Case{"noise", noisy}, Case{"clicks", clicks}, Case{"start", start}}) {
    const LookaheadLimiterShape shape;
    const std::vector<float> gain = LookaheadLimiterGain(c.mix, shape);
    ASSERT_EQ(gain.size(), c.mix.size() / 2) << c.what;
    float largestStep = 0;
    for (std::size_t f = 0; f < gain.size(); ++f) {
      EXPECT_LE(gain[f] * std::fabs(c.mix[2 * f]), shape.ceiling * 1.0001f) << c.what << " frame " << f;
      EXPECT_LE(gain[f] * std::fabs(c.mix[2 * f + 1]), shape.ceiling * 1.0001f) << c.what << " frame " << f;
      if (f > 0 && f >= static_cast<std::size_t>(shape.lookaheadFrames))
        largestStep = std::max(largestStep, std::fabs(gain[f] - gain[f - 1]));
    }
    // Down over the look-ahead, up over the release: no jump of the gain.
    EXPECT_LT(largestStep, 0.02f) << c.what;
  }
}

TEST(LookaheadLimiter, LeavesAQuietMixAlone) {
  std::vector<float> quiet(2 * 4410);
  for (std::size_t i = 0; i < quiet.size(); ++i) quiet[i] = 0.8f * std::sin(0.01f * static_cast<float>(i));
  for (float g : LookaheadLimiterGain(quiet)) EXPECT_EQ(g, 1.0f);
}

}  // namespace
}  // namespace lirabell
