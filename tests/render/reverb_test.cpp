#include "render/reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "platform/byte_order.h"
#include "platform/messages.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::MakeWaveData16;
using test::MakeWaveData;
using test::Pcm16Bytes;
using test::Samples16;

TEST(Reverb, DelayFramesTruncateTheProduct) {
  // 44100 x (35 / 100.0) is just under 15435, and so on.
  const std::vector<std::pair<int, std::uint32_t>> cases = {
      {25, 11025}, {35, 15434}, {57, 25136}, {69, 30428}, {70, 30869}, {1, 441}, {100, 44100}};
  for (auto [delay, frames] : cases) {
    WaveData wave = MakeWaveData16({8, -8}, 2);
    ApplyReverb(wave, 0, delay / 100.0, 0.5);
    EXPECT_EQ(wave.length, 4 * (1 + frames)) << delay;
    // No echoes: the input at half level, then silence.
    const std::vector<std::int16_t> got = Samples16(wave.data);
    EXPECT_EQ(got[0], 4);
    EXPECT_EQ(got[1], -4);
    EXPECT_EQ(std::count(got.begin() + 2, got.end(), 0), static_cast<long>(2 * frames)) << delay;
  }
}

TEST(Reverb, EchoesFallOffAsOneOverK) {
  // Delay 25, level 50, three repeats on 16-bit stereo at 44100 Hz.
  const std::size_t frames = 22051;
  std::vector<std::int16_t> input(2 * frames, 0);
  input[0] = 1000;
  WaveData wave = MakeWaveData16(input, 2);
  ApplyReverb(wave, 3, 0.25, 0.5);
  ASSERT_EQ(wave.length, 4 * (frames + 11025));
  const std::vector<std::int16_t> got = Samples16(wave.data);
  EXPECT_EQ(got[0], 500);
  EXPECT_EQ(got[2 * 11025], 250);
  EXPECT_EQ(got[2 * 22050], 125);
  EXPECT_EQ(got[2 * 33075], 83);  // the last frame of the lengthened output
  long nonZero = 0;
  for (std::int16_t v : got) nonZero += v != 0;
  EXPECT_EQ(nonZero, 4);  // the right channel stays silent
}

TEST(Reverb, MonoEchoesTruncateAndWrap) {
  struct Case {
    std::vector<std::int16_t> input;
    std::uint32_t delay;
    int repeats;
    double level;
    std::vector<std::int16_t> expected;
  };
  const std::vector<Case> cases = {
      // e = trunc(-3.5) = -3; the second echo adds -3 / 2 = -1.
      {{-7, 0, 0}, 1, 2, 1.0, {-3, -3, -1, 0}},
      // Of the last frame only the first echo survives, in the last frame.
      {{0, 0, 100}, 2, 3, 1.0, {0, 0, 50, 0, 50}},
      // 16383 + 16383 + 8191 passes 32767 and wraps to -24579.
      {{32767, 32767, 32767}, 1, 3, 1.0, {16383, 32766, -24579, 30035}},
      // Delay 0: the echoes land on their own frame.
      {{100}, 0, 2, 1.0, {50 + 50 + 25}},
      {{-32768, 5}, 1, 0, 1.0, {-16384, 2, 0}},
  };
  for (const Case& c : cases) {
    WaveData wave = MakeWaveData16(c.input, 1);
    AddEchoes(wave, c.delay, c.repeats, c.level);
    EXPECT_EQ(Samples16(wave.data), c.expected);
    EXPECT_EQ(wave.length, 2 * c.expected.size());
  }
}

TEST(Reverb, RefusedFormatsKeepTheWave) {
  struct Case {
    int channels;
    int bits;
    std::string message;
  };
  const std::vector<Case> cases = {
      {1, 8, J("不明なタグが検出されました。")},
      {2, 8, J("不明なタグが検出されました。")},
      {2, 24, J("不明なタグが検出されました。処理は継続可能です。") + " [bitswidth]"},
      {3, 16, J("不明なタグが検出されました。処理は継続可能です。") + " [channels]"},
      {0, 16, J("不明なタグが検出されました。処理は継続可能です。") + " [channels]"},
  };
  for (const Case& c : cases) {
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    WaveData wave = MakeWaveData(c.channels, c.bits, Pcm16Bytes({1, 2, 3, 4, 5, 6}));
    ApplyReverb(wave, 3, 0.25, 0.5);
    EXPECT_EQ(Samples16(wave.data), (std::vector<std::int16_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(sink.Texts(), std::vector<std::string>{c.message}) << c.channels << " " << c.bits;
  }
}

TEST(Reverb, AbsurdSettingsLeaveTheWaveQuietly) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  // A negative or unusable delay, and one whose output would pass 2^32 bytes.
  for (double delay : {-0.5, std::nan(""), 30000.0, 1e6, 1e30}) {
    WaveData wave = MakeWaveData16({10, 20}, 2);
    ApplyReverb(wave, 1, delay, 0.5);
    EXPECT_EQ(Samples16(wave.data), (std::vector<std::int16_t>{10, 20})) << delay;
  }
  // A level far beyond 1 gives no 16-bit echo (the conversion's indefinite
  // value), a huge repeat count ends when the echoes reach 0.
  WaveData loud = MakeWaveData16({1000}, 1);
  AddEchoes(loud, 1, 3, 1e12);
  EXPECT_EQ(Samples16(loud.data), (std::vector<std::int16_t>{500, 0}));
  WaveData many = MakeWaveData16({100}, 1);
  AddEchoes(many, 0, 2000000000, 1.0);
  int expected = 50;
  for (int k = 1; k <= 50; ++k) expected += 50 / k;
  EXPECT_EQ(Samples16(many.data), (std::vector<std::int16_t>{static_cast<std::int16_t>(expected)}));
  EXPECT_TRUE(sink.Texts().empty());
}

// The echo as it was first written, into a second buffer of the whole
// output: the reference for the echo that works in place.
std::vector<std::uint8_t> EchoesIntoSecondBuffer(const std::vector<std::uint8_t>& in, int channelCount,
                                                 std::uint32_t delayFrames, int repeats, double level) {
  auto truncateTo16 = [](double value) -> int {
    const double t = std::trunc(value);
    if (!(t > -2147483649.0 && t < 2147483648.0)) return 0;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(t))));
  };
  auto add = [](std::uint8_t* p, int value) {
    PutSample(p, static_cast<std::int16_t>(static_cast<std::uint16_t>(GetSample(p) + value)));
  };
  const std::uint64_t channels = channelCount == 1 ? 1 : 2;
  const std::uint64_t frameBytes = 2 * channels;
  const std::uint64_t frames = in.size() / frameBytes;
  const std::uint64_t outFrames = frames + delayFrames;
  std::vector<std::uint8_t> out(outFrames * frameBytes, 0);
  for (std::uint64_t i = 0; i < frames; ++i)
    for (std::uint64_t c = 0; c < channels; ++c)
      add(out.data() + i * frameBytes + 2 * c, GetSample(in.data() + i * frameBytes + 2 * c) / 2);
  for (std::uint64_t i = 0; i < frames; ++i) {
    for (std::uint64_t c = 0; c < channels; ++c) {
      const int e = truncateTo16(GetSample(in.data() + i * frameBytes + 2 * c) * 0.5 * level);
      for (int k = 1; k <= repeats; ++k) {
        if (k > (e < 0 ? -e : e)) break;
        const std::uint64_t position = i + static_cast<std::uint64_t>(k) * delayFrames;
        if (position >= outFrames) break;
        add(out.data() + position * frameBytes + 2 * c, e / k);
      }
    }
  }
  return out;
}

TEST(Reverb, InPlaceEchoGivesTheBytesOfTheTwoBufferOne) {
  std::mt19937 random(16);
  auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const double levels[] = {0.0, 0.01, 0.25, 0.4, 0.5, 1.0, 2.5, -0.75, 1e12};
  for (int round = 0; round < 600; ++round) {
    const int channels = pick(1, 2);
    // Sometimes a trailing partial frame, sometimes no frame at all.
    // Now and then longer than the echo's working block (4096 frames).
    const int maxFrames = pick(0, 7) == 0 ? 20000 : 3000;
    const std::size_t bytes = static_cast<std::size_t>(pick(0, maxFrames)) * 2 * channels + (pick(0, 3) == 0 ? 2 : 0);
    std::vector<std::uint8_t> input(bytes);
    // Loud samples too, so that sums wrap.
    const int loudness = pick(0, 1) ? 32767 : 3000;
    for (std::size_t i = 0; i + 1 < bytes; i += 2)
      PutSample(input.data() + i, static_cast<std::int16_t>(pick(-loudness - 1, loudness)));
    const int delayKind = pick(0, 3);
    const std::uint32_t delay =
        static_cast<std::uint32_t>(delayKind == 0 ? pick(0, 3) : delayKind == 1 ? pick(4000, 12000) : pick(0, 4000));
    const int repeats = pick(0, 7);
    const double level = pick(0, 4) == 0 ? levels[pick(0, 8)] : pick(0, 100) / 100.0;
    SCOPED_TRACE(testing::Message() << "round " << round << ": " << channels << " channel(s), " << bytes
                                    << " bytes, delay " << delay << ", repeats " << repeats << ", level " << level);
    WaveData wave = MakeWaveData(channels, 16, input);
    AddEchoes(wave, delay, repeats, level);
    const std::vector<std::uint8_t> expected = EchoesIntoSecondBuffer(input, channels, delay, repeats, level);
    ASSERT_EQ(wave.data, expected);
    ASSERT_EQ(wave.length, expected.size());
  }
}

TEST(Reverb, TheSilentOutputHasRoomForTheLongestEchoTail) {
  // The echo lengthens the output without moving it: no second copy.
  WaveData output;
  ASSERT_TRUE(CreateSilentOutput(output, 44100 * 3));
  const std::uint8_t* before = output.data.data();
  ApplyReverb(output, 7, 1.0, 1.0);
  EXPECT_EQ(output.length, 4u * 44100 * 4);
  EXPECT_EQ(output.data.data(), before);
}

}  // namespace
}  // namespace lirabell
