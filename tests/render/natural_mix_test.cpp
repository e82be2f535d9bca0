#include "render/natural_mix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::Pcm16Bytes;

WaveData Wave16(const std::vector<std::int16_t>& samples, int channels) {
  WaveData wave;
  wave.formatTag = 1;
  wave.channels = static_cast<std::uint16_t>(channels);
  wave.sampleRate = 44100;
  wave.byteRate = 44100u * 2u * static_cast<std::uint32_t>(channels);
  wave.blockAlign = static_cast<std::uint16_t>(2 * channels);
  wave.bitsPerSample = 16;
  wave.SetData(Pcm16Bytes(samples));
  return wave;
}

std::vector<std::int16_t> Samples(const WaveData& wave) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i + 1 < wave.data.size(); i += 2)
    out.push_back(static_cast<std::int16_t>(wave.data[i] | (wave.data[i + 1] << 8)));
  return out;
}

TEST(NaturalMix, SumsClipInsteadOfWrapping) {
  WaveData out = Wave16({32000, -32000, 100, -100}, 2);
  const auto in = Pcm16Bytes({1000, -1000, 200, -200});
  AddSaturating(out.data.data(), in.data(), 4);
  EXPECT_EQ(Samples(out), (std::vector<std::int16_t>{32767, -32768, 300, -300}));
}

TEST(NaturalMix, FadesRampBothEnds) {
  WaveData wave = Wave16(std::vector<std::int16_t>(20, 1000), 2);  // 10 frames
  ApplyFades(wave, 3);
  const auto s = Samples(wave);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[1], 0);  // both channels of a frame alike
  EXPECT_EQ(s[2], 333);
  EXPECT_EQ(s[4], 667);
  EXPECT_EQ(s[6], 1000);
  EXPECT_EQ(s[13], 1000);
  EXPECT_EQ(s[14], 667);
  EXPECT_EQ(s[19], 0);
  // A wave shorter than two fades fades over half of it at each end.
  WaveData shortWave = Wave16({1000, 1000, 1000, 1000}, 1);
  ApplyFades(shortWave, 100);
  EXPECT_EQ(Samples(shortWave), (std::vector<std::int16_t>{0, 500, 500, 0}));
}

TEST(NaturalMix, ALoudSampleIsMixedFadedAndClipped) {
  // 0.1 s of full scale, at half level once prepared, mixed twice into the
  // same 0.1 s: the middle clips at 32767, the ends start and end at 0.
  WaveData output = Wave16(std::vector<std::int16_t>(4410 * 2 * 2, 0), 2);
  for (int pass = 0; pass < 3; ++pass) {
    WaveData sample = Wave16(std::vector<std::int16_t>(4410, 32767), 1);
    ASSERT_TRUE(MixNaturalSample(sample, output, 0, 100000, 0));
  }
  const auto s = Samples(output);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(s[2 * 2205], 32767);
  EXPECT_EQ(s[2 * 4409], 0);
  EXPECT_EQ(s[2 * 4410], 0);  // nothing after the note
  // An empty span, or one that reaches the end of the output, mixes nothing.
  WaveData sample = Wave16(std::vector<std::int16_t>(4410, 1000), 1);
  EXPECT_FALSE(MixNaturalSample(sample, output, 500000, 500000, 0));
  WaveData late = Wave16(std::vector<std::int16_t>(4410, 1000), 1);
  EXPECT_FALSE(MixNaturalSample(late, output, 150000, 200000, 0));
  EXPECT_EQ(Samples(output)[2 * 8000], 0);
}

}  // namespace
}  // namespace lirabell
