/*
 * Round-trips a known sine through the WAV encoder and DecodeBankWave, then feeds the decoder
 * hand-built byte streams that break one rule at a time. Damage falls into two groups: files that
 * cannot be interpreted fail with an exact reason, while wrong size fields over usable samples
 * still decode and leave warnings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bank_fixture.h"
#include "voiceimport/bank_wave.h"

namespace lirabell::voiceimport {
namespace {

using test::WavForm;

TEST(BankWave, ReadsEveryPcmFormIntoOneChannel) {
  // The tone is made at 48000 Hz whatever rate a case writes into its header. Samples are compared
  // index by index, so decoding must pass the rate through and not resample.
  const test::Signal signal = test::Sine(440, 0.05, 48000, 0.6);
  struct Case {
    const char* name;
    WavForm form;
    // Each tolerance allows for the form's quantization: an 8-bit step is 1/128, about 0.0078,
    // just under 0.01, and a 16-bit step is 1/32768, under 1/20000.
    double tolerance;
  };
  const Case cases[] = {
      {"8-bit mono", {44100, 1, 8, false, false}, 1.0 / 100},
      {"16-bit stereo", {48000, 2, 16, false, false}, 1.0 / 20000},
      {"24-bit stereo, LIST after the data", {48000, 2, 24, false, true}, 1e-6},
      {"32-bit mono", {22050, 1, 32, false, false}, 1e-6},
      {"32-bit float, 4 channels", {96000, 4, 32, true, false}, 1e-7},
      {"64-bit float", {44100, 1, 64, true, false}, 1e-7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BankWaveResult r = DecodeBankWave(test::EncodeWav(signal, c.form));
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_TRUE(r.sound.warnings.empty());
    EXPECT_EQ(r.sound.rate, static_cast<std::uint32_t>(c.form.rate));
    // The channel count is the file's own, although the samples are already one channel: the
    // 4-channel case reports 4 but holds signal.size() values.
    EXPECT_EQ(r.sound.channels, c.form.channels);
    ASSERT_EQ(r.sound.samples.size(), signal.size());
    for (std::size_t i = 0; i < signal.size(); i += 7) ASSERT_NEAR(r.sound.samples[i], signal[i], c.tolerance) << i;
  }
}

TEST(BankWave, RefusesWhatItCannotReadAndSaysWhatLies) {
  using test::FmtBody;
  using test::WavBuilder;
  // 400 bytes are 200 frames of 16-bit mono, the count expected of the oversized data chunk below.
  const std::vector<std::uint8_t> pcm(400, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* why;
  };
  const Case refused[] = {
      {"empty", {}, "not a RIFF/WAVE file"},
      {"ADPCM", WavBuilder().Chunk("fmt ", FmtBody(1, 44100, 4, 2)).Data(pcm).Build(),
       "its sample format (code 2, 4 bits) is not 8/16/24/32-bit integer or 32/64-bit float PCM"},
      {"12-bit", WavBuilder().Chunk("fmt ", FmtBody(1, 44100, 12)).Data(pcm).Build(),
       "its sample format (code 1, 12 bits) is not 8/16/24/32-bit integer or 32/64-bit float PCM"},
      {"no data", WavBuilder().Fmt(1, 44100, 16).Build(), "it has no data chunk"},
      {"no format", WavBuilder().Data(pcm).Build(), "it has no format chunk"},
      {"short format", WavBuilder().Chunk("fmt ", {1, 0, 1, 0}).Data(pcm).Build(),
       "its format chunk is shorter than 16 bytes"},
      {"no channels", WavBuilder().Fmt(0, 44100, 16).Data(pcm).Build(), "it has 0 channels"},
      {"rate 0", WavBuilder().Fmt(1, 0, 16).Data(pcm).Build(), "its rate of 0 Hz is outside 4000-384000 Hz"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    BankWaveResult r = DecodeBankWave(c.bytes);
    EXPECT_FALSE(r.ok);
    // The whole text is compared, so rewording a reason in the decoder means changing this table
    // too.
    EXPECT_EQ(r.why, c.why);
  }
  // A data chunk that says more than the file holds, and a wrong RIFF size:
  // read as far as the file goes, with a warning each.
  auto lying = WavBuilder().Fmt(1, 44100, 16).ChunkWithSize("data", 0x7FFFFFF0, pcm).RiffSize(12345).Build();
  BankWaveResult r = DecodeBankWave(lying);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.sound.samples.size(), 200u);
  ASSERT_EQ(r.sound.warnings.size(), 2u);
  // 0x7FFFFFF0 is 2147483632. Index 1 also pins the order: the data chunk's warning comes second.
  EXPECT_EQ(r.sound.warnings[1], "its data chunk says 2147483632 bytes, the file holds 400; read 400");
  // A chunk size that runs past the end before any data: no data chunk.
  auto runaway = WavBuilder().Fmt(1, 44100, 16).ChunkWithSize("LIST", 0xFFFFFFFF, {1, 2}).Data(pcm).Build();
  EXPECT_FALSE(DecodeBankWave(runaway).ok);
}

}  // namespace
}  // namespace lirabell::voiceimport
