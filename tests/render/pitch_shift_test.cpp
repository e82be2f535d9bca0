#include "render/pitch_shift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::MakeWaveData16;
using test::Samples16;

struct ShiftCase {
  double factor;
  std::vector<std::int16_t> input;
  std::vector<std::int16_t> expected;
};

TEST(PitchShift, MonoResamplesWithTruncatedInterpolation) {
  const std::vector<ShiftCase> cases = {
      // An octave up reads every other sample: n = 6 / 2 = 3.
      {2.0, {0, 10, 20, 30, 40, 50}, {0, 20, 40}},
      // An octave down: 10 + trunc(-6.5) = 4; past the last sample the last
      // one stands for the next, so the final value stays -3.
      {0.5, {0, 10, -3}, {0, 5, 10, 4, -3, -3}},
      {1.0, {7, -8, 32767, -32768}, {7, -8, 32767, -32768}},
      // n = trunc(4 / 1.5) = 2: at 1.5 the value is 5 + trunc(-2.5) = 3.
      {1.5, {0, 5, 0, 9}, {0, 3}},
  };
  for (const ShiftCase& c : cases) {
    WaveData wave = MakeWaveData16(c.input, 1);
    PitchShift(wave, c.factor);
    EXPECT_EQ(Samples16(wave.data), c.expected) << "factor " << c.factor;
    EXPECT_EQ(wave.length, 2 * c.expected.size());
    EXPECT_EQ(wave.sampleRate, 44100u);
  }
}

TEST(PitchShift, InterpolationTruncatesTowardZero) {
  const std::vector<std::int16_t> down = {0, -3};
  const std::vector<std::int16_t> up = {0, 3};
  std::vector<std::int16_t> out(2);
  ResampleLinear(down.data(), down.size(), 2, 0.5, out.data());
  EXPECT_EQ(out[1], -1);
  ResampleLinear(up.data(), up.size(), 2, 0.5, out.data());
  EXPECT_EQ(out[1], 1);
}

TEST(PitchShift, NeverReadsPastTheLastSample) {
  // A step that reaches beyond the sequence repeats its last sample.
  const std::vector<std::int16_t> source = {100, 200};
  std::vector<std::int16_t> out(5);
  ResampleLinear(source.data(), source.size(), out.size(), 0.75, out.data());
  EXPECT_EQ(out, (std::vector<std::int16_t>{100, 175, 200, 200, 200}));
  ResampleLinear(source.data(), 0, out.size(), 0.5, out.data());
  EXPECT_EQ(out, (std::vector<std::int16_t>(5, 0)));
}

TEST(PitchShift, OneSemitoneUpOnOneSecondOfStereo) {
  std::vector<std::int16_t> samples(2 * 44100);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i % 200);
  WaveData wave = MakeWaveData16(samples, 2);
  PitchShift(wave, std::pow(2.0, 1 / 12.0));
  EXPECT_EQ(wave.length, 41624u * 4);
  EXPECT_EQ(wave.data.size(), 41624u * 4);
}

TEST(PitchShift, StereoKeepsTheChannelsApart) {
  // Left silent, right loud: the left channel must stay silent.
  std::vector<std::int16_t> samples;
  const std::vector<std::int16_t> right = {1000, -2000, 3000, -4000, 5000, -6000, 7000, -8000};
  for (std::int16_t r : right) {
    samples.push_back(0);
    samples.push_back(r);
  }
  WaveData wave = MakeWaveData16(samples, 2);
  PitchShift(wave, 1.5);
  const std::vector<std::int16_t> got = Samples16(wave.data);
  WaveData mono = MakeWaveData16(right, 1);
  PitchShift(mono, 1.5);
  const std::vector<std::int16_t> monoRight = Samples16(mono.data);
  ASSERT_EQ(got.size(), 2 * monoRight.size());
  ASSERT_EQ(monoRight.size(), 5u);  // trunc(8 / 1.5)
  for (std::size_t i = 0; i < monoRight.size(); ++i) {
    EXPECT_EQ(got[2 * i], 0) << i;
    EXPECT_EQ(got[2 * i + 1], monoRight[i]) << i;
  }
}

TEST(PitchShift, UnusableFactorsLeaveTheWave) {
  const std::vector<std::int16_t> input = {1, 2, 3, 4};
  for (double factor : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(),
                        // A result beyond the 32-bit byte length of a wave.
                        1e-12}) {
    WaveData wave = MakeWaveData16(input, 1);
    PitchShift(wave, factor);
    EXPECT_EQ(Samples16(wave.data), input) << factor;
  }
  WaveData empty = MakeWaveData16({}, 2);
  PitchShift(empty, 0.5);
  EXPECT_EQ(empty.length, 0u);
}

}  // namespace
}  // namespace lirabell
