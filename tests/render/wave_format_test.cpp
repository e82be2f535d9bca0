// The output buffer and the format changes applied to every sample: 8 to 16
// bits, mono to stereo, and scaling with truncation toward zero.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/limits.h"
#include "platform/messages.h"
#include "render/wave_data.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::MakeWaveData;
using test::Pcm16Bytes;
using test::Samples16;

// Checks how a WaveData buffer is created and then changed in place to 16 bits, to stereo and to
// another level. A test builds a few bytes by hand, runs the call, and compares the samples
// together with the format fields that have to stay in step with them, such as length, block align
// and byte rate. Tests concerned with user messages install a RecordingSink for their scope and
// look at what it collected. The last test chains scaling and the stereo step, because scaling is
// also what widens 8-bit data.
const std::string kBitsChanged = "ビット数を変更しました。";

// ------------------------------------------------------------ output buffer

// The conversion's output: 16-bit stereo at 44100 Hz, B / 4 frames of the
// B bytes that a duration of D microseconds gives.
std::uint32_t OutputLength(std::int64_t microseconds) {
  // Multiplying before dividing keeps short durations from vanishing: 23 us x 176400 = 4057200,
  // then 4057, then 4 bytes. Dividing first would give 0 for anything under a millisecond.
  const std::int64_t bytes = microseconds * kOutputByteRate / 1000 / 1000;
  std::vector<std::uint8_t> silence(static_cast<std::size_t>(bytes), 0);
  WaveData out;
  // The division by 4 drops a started frame, so a duration giving 1 byte asks for 0 frames. EXPECT
  // is used because ASSERT cannot appear in a function that returns a value.
  EXPECT_TRUE(CreateOutputWave(out, 1, kOutputChannels, kOutputSampleRate, kOutputByteRate, kOutputBlockAlign,
                               kOutputBitsPerSample, silence.data(), static_cast<std::uint32_t>(bytes / 4)));
  EXPECT_EQ(out.data.size(), out.length);
  return out.length;
}

TEST(CreateOutputWaveTest, LengthFollowsTheDuration) {
  EXPECT_EQ(OutputLength(1000000), 176400u);  // 44100 frames
  EXPECT_EQ(OutputLength(10), 0u);            // B is 1: no whole frame
  EXPECT_EQ(OutputLength(0), 0u);
  EXPECT_EQ(OutputLength(23), 4u);            // B is 4
}

TEST(CreateOutputWaveTest, SetsTheFormatAndCopiesTheSource) {
  // Nine bytes for two 4-byte frames: the ninth must not be copied, which shows that the frame
  // count sets the size and not the source.
  const std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  WaveData w;
  // Set beforehand so that the 0 expected below proves the call resets the field.
  w.borrowed = 1;
  RecordingSink sink;
  // Declared after the sink it points to, so it is destroyed first and messages never go to a dead
  // sink.
  ScopedMessageSink scope(&sink);
  ASSERT_TRUE(CreateOutputWave(w, 1, 2, 44100, 176400, 4, 16, source.data(), 2));
  EXPECT_EQ(w.formatTag, 1);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.sampleRate, 44100u);
  EXPECT_EQ(w.byteRate, 176400u);
  EXPECT_EQ(w.blockAlign, 4);
  EXPECT_EQ(w.bitsPerSample, 16);
  EXPECT_EQ(w.borrowed, 0);
  EXPECT_EQ(w.length, 8u);
  EXPECT_EQ(w.data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(sink.entries.empty());
}

TEST(CreateOutputWaveTest, LengthIsBitsTimesChannelsTimesFramesOverEight) {
  std::vector<std::uint8_t> source(100, 0);
  WaveData w;
  // Byte rate and block align take no part in the length: a block align of 1 times 3 frames would
  // give 3, not 4.
  ASSERT_TRUE(CreateOutputWave(w, 1, 1, 8000, 1000, 1, 12, source.data(), 3));
  EXPECT_EQ(w.length, 4u);  // 12 x 1 x 3 / 8 = 4.5, truncated
}

TEST(CreateOutputWaveTest, NullSourceGivesSilence) {
  WaveData w;
  // 3 frames x 4 bytes = 12 zero bytes, which is silence in signed 16-bit samples.
  ASSERT_TRUE(CreateOutputWave(w, 1, 2, 44100, 176400, 4, 16, nullptr, 3));
  EXPECT_EQ(w.data, std::vector<std::uint8_t>(12, 0));
}

TEST(CreateOutputWaveTest, LengthBeyondThirtyTwoBitsIsRefused) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData w;
  // 4294967295 frames x 4 bytes is about 17 GB. Cut to 32 bits it would be 4294967292, a plausible
  // but wrong length, so the call has to fail and leave no samples.
  EXPECT_FALSE(CreateOutputWave(w, 1, 2, 44100, 176400, 4, 16, nullptr, 0xFFFFFFFFu));
  EXPECT_FALSE(w.HasSamples());
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{"ファイルが見つかりませんでした。"}));
}

// ----------------------------------------------------------- ConvertTo16Bit

TEST(ConvertTo16BitTest, CentresAndWidensEachByte) {
  // Unsigned bytes are centred on 0x80, so the result is (byte - 128) x 256: 0xFF gives 127 x 256
  // = 32512. The top of the 16-bit range is therefore not reached, while 0x00 gives exactly
  // -32768.
  WaveData w = MakeWaveData(1, 8, {0x00, 0x80, 0xFF, 0x81, 0x7F});
  ConvertTo16Bit(w);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{-32768, 0, 32512, 256, -256}));
  EXPECT_EQ(w.length, 10u);
  EXPECT_EQ(w.bitsPerSample, 16);
  EXPECT_EQ(w.blockAlign, 2);
  // Derived again from the new depth: 44100 frames x 2 bytes. A byte rate left at the 8-bit value
  // would no longer match the data.
  EXPECT_EQ(w.byteRate, 88200u);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.sampleRate, 44100u);
}

TEST(ConvertTo16BitTest, StereoKeepsItsChannels) {
  WaveData w = MakeWaveData(2, 8, {0x00, 0xFF});
  ConvertTo16Bit(w);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{-32768, 32512}));
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.blockAlign, 4);
  EXPECT_EQ(w.byteRate, 176400u);
}

TEST(ConvertTo16BitTest, SixteenBitIsLeftAlone) {
  WaveData w = MakeWaveData(1, 16, Pcm16Bytes({1, 2}));
  ConvertTo16Bit(w);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{1, 2}));
  EXPECT_EQ(w.length, 4u);
  EXPECT_EQ(w.byteRate, 88200u);
}

TEST(ConvertTo16BitTest, ReaderFieldsAreKept) {
  WaveData w = MakeWaveData(1, 8, {0x80});
  // These two describe the file as it was read, not the buffer, so dataSize stays 1 although the
  // widened sample takes 2 bytes.
  w.dataSize = 1;
  w.fmtSize = 16;
  ConvertTo16Bit(w);
  EXPECT_EQ(w.dataSize, 1u);
  EXPECT_EQ(w.fmtSize, 16);
}

// ---------------------------------------------------------- ConvertToStereo

TEST(ConvertToStereoTest, EachSampleBecomesAFrame) {
  WaveData w = MakeWaveData(1, 16, Pcm16Bytes({1, -2, 32767}));
  ConvertToStereo(w);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{1, 1, -2, -2, 32767, 32767}));
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.length, 12u);
  EXPECT_EQ(w.blockAlign, 4);
  EXPECT_EQ(w.byteRate, 176400u);
  EXPECT_EQ(w.bitsPerSample, 16);
}

TEST(ConvertToStereoTest, StereoIsUnchanged) {
  WaveData w = MakeWaveData(2, 16, Pcm16Bytes({1, -2}));
  ConvertToStereo(w);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{1, -2}));
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.byteRate, 176400u);
}

TEST(ConvertToStereoTest, OtherChannelCountsAreUnchanged) {
  // Only exactly one channel is doubled. A count of 0 can come from a header and must not be taken
  // for mono; six samples make whole frames for both 3 and 6 channels.
  for (std::uint16_t channels : {0, 3, 6}) {
    WaveData w = MakeWaveData(channels, 16, Pcm16Bytes({1, 2, 3, 4, 5, 6}));
    const WaveData before = w;
    ConvertToStereo(w);
    EXPECT_EQ(w.data, before.data);
    EXPECT_EQ(w.channels, channels);
    EXPECT_EQ(w.byteRate, before.byteRate);
  }
}

TEST(ConvertToStereoTest, OddTrailingByteIsDropped) {
  // One whole sample, 0x0001 in little-endian order, and half of another. Only the whole one is
  // doubled, giving 4 bytes.
  WaveData w = MakeWaveData(1, 16, {0x01, 0x00, 0x02});
  ConvertToStereo(w);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{1, 1}));
  EXPECT_EQ(w.length, 4u);
}

TEST(ConvertToStereoTest, EmptyMonoStaysEmpty) {
  WaveData w = MakeWaveData(1, 16, {});
  ConvertToStereo(w);
  EXPECT_TRUE(w.data.empty());
  // The channel count changes even without samples, so later steps see one format whatever the
  // length.
  EXPECT_EQ(w.channels, 2);
}

// ------------------------------------------------------------- ScaleSamples

TEST(ScaleSamplesTest, HalvesTruncatingTowardZero) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  // The odd negative values tell truncation from other rounding: -3 x 0.5 = -1.5 becomes -1, where
  // an arithmetic shift right would give -2. Likewise 32767 gives 16383.
  WaveData w = MakeWaveData(1, 16, Pcm16Bytes({3, -3, -32768, 32767, 1, -1, 0}));
  ScaleSamples(w, 0.5);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{1, -1, -16384, 16383, 0, 0, 0}));
  EXPECT_EQ(w.length, 14u);
  EXPECT_TRUE(sink.entries.empty());
}

TEST(ScaleSamplesTest, OtherFactorsTruncateAndWrap) {
  WaveData w = MakeWaveData(1, 16, Pcm16Bytes({10, -10, 20000, 3}));
  ScaleSamples(w, 2.0);
  // 40000 does not fit 16 bits: it wraps to 40000 - 65536.
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{20, -20, -25536, 6}));
  WaveData third = MakeWaveData(1, 16, Pcm16Bytes({10, -10}));
  // 10 / 3 = 3.33 and -10 / 3 = -3.33 both lose their fraction toward zero, so the results mirror
  // each other.
  ScaleSamples(third, 1.0 / 3.0);
  EXPECT_EQ(Samples16(third.data), (std::vector<std::int16_t>{3, -3}));
}

TEST(ScaleSamplesTest, EightBitIsConvertedFirstWithAMessage) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  // Widening comes before scaling: 0xFF becomes 32512 and then 16256. The message appears once for
  // the call, not once per sample.
  WaveData w = MakeWaveData(1, 8, {0x00, 0x80, 0xFF});
  ScaleSamples(w, 0.5);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{-16384, 0, 16256}));
  EXPECT_EQ(w.bitsPerSample, 16);
  EXPECT_EQ(w.length, 6u);
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kBitsChanged}));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::Plain);
}

TEST(ScaleSamplesTest, OtherDepthsShowTheMessageAndAreTakenAsSixteenBit) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  // The six bytes are scaled as three 16-bit samples despite the depth of 24, and the depth field
  // is not corrected. The message alone therefore does not prove that the data was converted.
  WaveData w = MakeWaveData(1, 24, Pcm16Bytes({4, -4, 100}));
  ScaleSamples(w, 0.5);
  EXPECT_EQ(w.bitsPerSample, 24);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{2, -2, 50}));
  EXPECT_EQ(sink.Utf8Texts(), (std::vector<std::string>{kBitsChanged}));
}

TEST(ScaleSamplesTest, OddTrailingByteIsLeftAsItIs) {
  // Scaling works in place on whole samples, so the spare byte keeps its value and its place.
  // ConvertToStereo differs here: it drops such a byte.
  WaveData w = MakeWaveData(1, 16, {0x04, 0x00, 0x7F});
  ScaleSamples(w, 0.5);
  EXPECT_EQ(w.data, (std::vector<std::uint8_t>{0x02, 0x00, 0x7F}));
  EXPECT_EQ(w.length, 3u);
}

TEST(ScaleSamplesTest, EmptySampleStaysEmpty) {
  WaveData w = MakeWaveData(1, 16, {});
  ScaleSamples(w, 0.5);
  EXPECT_TRUE(w.data.empty());
}

// A loaded sample as note rendering brings it to the output format.
TEST(FormatChangesTest, EightBitMonoBecomesHalvedSixteenBitStereo) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData w = MakeWaveData(1, 8, {0x00, 0xC0});
  // Scaling has to come first: it turns the 8-bit bytes into 16-bit samples, which the stereo step
  // then doubles. For 0xC0 that is 64 x 256 = 16384, halved to 8192, then written to both
  // channels.
  ScaleSamples(w, 0.5);
  ConvertToStereo(w);
  EXPECT_EQ(Samples16(w.data), (std::vector<std::int16_t>{-16384, -16384, 8192, 8192}));
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.bitsPerSample, 16);
  EXPECT_EQ(w.blockAlign, 4);
  EXPECT_EQ(w.byteRate, 176400u);
}

}  // namespace
}  // namespace lirabell
