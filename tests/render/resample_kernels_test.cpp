#include "render/resample_kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace lirabell {
namespace {

// The four-at-a-time form gives the one-at-a-time form's samples for every
// step a note's shift takes (two octaves each way), steps with long
// fractions, and sources of full-scale noise (differences of up to 65,535)
// and of one held value, over lengths that leave each remainder of four.
TEST(ResampleKernels, TheWideFormGivesTheSamplesOfTheOneAtATimeForm) {
  std::mt19937 random(17);
  std::vector<double> steps;
  for (int semitones = -24; semitones <= 24; ++semitones) steps.push_back(std::pow(2.0, semitones / 12.0));
  for (double step : {0.1, 0.3333333333333333, 0.9999999, 1.0000001, 1.5, 3.7, 4.0}) steps.push_back(step);
  for (bool noise : {true, false}) {
    std::vector<std::int16_t> source(20011);
    for (auto& sample : source)
      sample = noise ? static_cast<std::int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random)) : -32768;
    source[0] = 32767;
    source[1] = -32768;
    const std::size_t last = source.size() - 1;
    for (double step : steps) {
      // Positions below the last sample only.
      const auto inside = static_cast<std::size_t>(std::ceil(static_cast<double>(last) / step)) - 1;
      for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{6}, inside - 1, inside}) {
        SCOPED_TRACE(testing::Message() << "step " << step << ", " << count << " samples, noise " << noise);
        std::vector<std::int16_t> one(count + 1, 7), wide(count + 1, 7);
        ResampleInsideOneByOne(source.data(), step, count, one.data());
        if (!ResampleInsideWide(source.data(), last, step, count, wide.data())) GTEST_SKIP() << "no AVX2 here";
        ASSERT_EQ(wide, one);
      }
    }
  }
}

}  // namespace
}  // namespace lirabell
