#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/messages.h"
#include "render/time_stretch.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::MakeWaveData16;
using test::Samples16;

// Square wave: `half` samples of -1 then `half` of +1, `periods` times, so a
// rising crossing stands at half, 3 half, 5 half, ...
SampleSequence Square(int periods, int half) {
  SampleSequence out;
  for (int p = 0; p < periods; ++p) {
    out.insert(out.end(), static_cast<std::size_t>(half), -1);
    out.insert(out.end(), static_cast<std::size_t>(half), 1);
  }
  return out;
}

// The 60-sample recording at 441 Hz (guard 8 samples): six periods of five
// samples of -1 and five of +1.
SampleSequence Sixty() { return Square(6, 5); }

// Samples [from, to) of `source`, in order, for each range.
SampleSequence Pieces(const SampleSequence& source, std::initializer_list<std::pair<int, int>> ranges) {
  SampleSequence out;
  for (auto [from, to] : ranges) out.insert(out.end(), source.begin() + from, source.begin() + to);
  return out;
}

std::vector<int> MarkedPositions(const SampleSequence& sequence, int guard) {
  std::vector<int> out;
  const std::vector<std::uint8_t> marks = MarkCrossings(sequence, guard);
  for (std::size_t i = 0; i < marks.size(); ++i)
    if (marks[i]) out.push_back(static_cast<int>(i));
  return out;
}

TEST(TimeStretch, MarksRisingCrossingsBeyondTheGuard) {
  // The crossing at 5 lies within 8 samples of the start.
  EXPECT_EQ(MarkedPositions(Sixty(), 8), (std::vector<int>{15, 25, 35, 45, 55}));
  // A crossing from exactly 0, a falling one, and one too close to the last
  // mark are never marked; sample 0 never is.
  const SampleSequence mixed = {-1, 0, 1, -1, 0, -5, 3, -1, 1, 5, -2, 2};
  EXPECT_EQ(MarkedPositions(mixed, 1), (std::vector<int>{4, 6, 8, 11}));
  EXPECT_EQ(MarkedPositions(mixed, 2), (std::vector<int>{4, 8, 11}));
  // A guard of 0 (a rate below 441 Hz) marks every rising crossing.
  EXPECT_EQ(MarkedPositions(mixed, 0), (std::vector<int>{1, 4, 6, 8, 11}));
  EXPECT_TRUE(MarkedPositions({}, 0).empty());
}

TEST(TimeStretch, ExtendingTheSixtySampleExamplePassByPass) {
  const SampleSequence x = Sixty();
  SampleSequence seq = x;
  // Pass 1: c = 0.5, extra = 60; every mark repeats its segment, the last
  // one only up to the last sample.
  ExtendPass(seq, 0.5, 8);
  EXPECT_EQ(seq, Pieces(x, {{0, 25}, {15, 35}, {25, 45}, {35, 55}, {45, 59}, {55, 60}}));
  ASSERT_EQ(seq.size(), 104u);
  EXPECT_EQ(MarkedPositions(seq, 8), (std::vector<int>{15, 25, 35, 45, 55, 65, 75, 85, 95}));
  // Pass 2: c = 208 / 240, extra = 16: segments at 15 and 75 are repeated.
  const SampleSequence afterOne = seq;
  ExtendPass(seq, 208.0 / 240.0, 8);
  EXPECT_EQ(seq, Pieces(afterOne, {{0, 25}, {15, 85}, {75, 104}}));
  EXPECT_EQ(seq.size(), 124u);

  // The whole stretch stops there, 4 samples beyond the 120 aimed at.
  WaveData wave = MakeWaveData16(x, 1, 441);
  TimeStretch(wave, 0.5);
  EXPECT_EQ(Samples16(wave.data), seq);
  EXPECT_EQ(wave.length, 248u);
}

TEST(TimeStretch, ReducingTheSixtySampleExamplePassByPass) {
  const SampleSequence x = Sixty();
  SampleSequence seq = x;
  // Pass 1: c = 2, excess = 30: skips start at 15, 35 and 55 and end at the
  // marks 25 and 45.
  ReducePass(seq, 2.0, 8);
  EXPECT_EQ(seq, Pieces(x, {{0, 15}, {25, 35}, {45, 55}}));
  ASSERT_EQ(seq.size(), 35u);
  // Pass 2: c = 70 / 60, N / c falls just under 30, so excess = 6: samples
  // 15-24 go.
  const SampleSequence afterOne = seq;
  ReducePass(seq, 70.0 / 60.0, 8);
  EXPECT_EQ(seq, Pieces(afterOne, {{0, 15}, {25, 35}}));

  WaveData wave = MakeWaveData16(x, 1, 441);
  TimeStretch(wave, 2.0);
  EXPECT_EQ(Samples16(wave.data), seq);
  EXPECT_EQ(wave.length, 50u);  // 25 samples, 5 short of the target
}

TEST(TimeStretch, SegmentStepsFollowTheirThresholds) {
  const SampleSequence seq = {-1, 1, -1, 1, -1, 1};
  const std::vector<std::uint8_t> marks = {0, 0, 0, 1, 0, 1};
  // Thresholds trunc(extra / 6 x i): 1 at 3 repeats samples 3-4; at 5 the
  // count of 2 is not below trunc(2.5) = 2, so nothing more.
  EXPECT_EQ(RepeatSegments(seq, marks, 3.0), (SampleSequence{-1, 1, -1, 1, -1, 1, -1, 1}));
  // No extra: nothing is repeated.
  EXPECT_EQ(RepeatSegments(seq, marks, 0.0), seq);
  // A skip from the last mark drops everything to the end.
  EXPECT_EQ(DropSegments(seq, {0, 0, 0, 0, 0, 1}, 6.0), (SampleSequence{-1, 1, -1, 1, -1}));
  // Marks shorter than the sequence count as unmarked beyond their end.
  EXPECT_EQ(DropSegments(seq, {0, 0, 0, 1}, 6.0), (SampleSequence{-1, 1, -1}));
  EXPECT_TRUE(RepeatSegments({}, {}, 5.0).empty());
  EXPECT_TRUE(DropSegments({}, {}, 5.0).empty());
}

TEST(TimeStretch, FirstGuardSamplesAtFullRateStayUntouched) {
  // One second at 44100 Hz, rising crossings every 100 samples from 50 on:
  // the first mark lies at 850, beyond the 801 protected samples.
  const SampleSequence x = Square(441, 50);
  EXPECT_EQ(MarkedPositions(x, 800).front(), 850);
  for (double ratio : {0.3, 0.5, 0.999, 1.001, 2.0, 7.0}) {
    WaveData wave = MakeWaveData16(x, 1, 44100);
    TimeStretch(wave, ratio);
    const SampleSequence got = Samples16(wave.data);
    ASSERT_GE(got.size(), 801u) << ratio;
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + 801, got.begin())) << ratio;
    // 0.999 and 1.001 run a pass too.
    EXPECT_NE(got.size(), x.size()) << ratio;
    const auto target = static_cast<std::size_t>(2.0 * x.size() / ratio / 2);
    if (ratio < 1) {
      EXPECT_GE(got.size(), target) << ratio;
    } else {
      EXPECT_LE(got.size(), target) << ratio;
    }
  }
}

TEST(TimeStretch, RatioOneAndSilenceKeepTheData) {
  const SampleSequence x = Square(441, 50);
  WaveData wave = MakeWaveData16(x, 1, 44100);
  TimeStretch(wave, 1.0);
  EXPECT_EQ(Samples16(wave.data), x);
  // All-zero data has no marks: no pass changes it.
  const SampleSequence silence(5000, 0);
  for (double ratio : {0.5, 2.0}) {
    WaveData quiet = MakeWaveData16(silence, 2, 44100);
    TimeStretch(quiet, ratio);
    EXPECT_EQ(quiet.length, 10000u) << ratio;
  }
}

TEST(TimeStretch, StereoChannelsStretchApartAndAreCutToTheShorter) {
  const SampleSequence x = Square(100, 50);
  // Equal channels stay equal.
  SampleSequence both;
  for (std::int16_t v : x) {
    both.push_back(v);
    both.push_back(v);
  }
  WaveData equal = MakeWaveData16(both, 2, 44100);
  TimeStretch(equal, 0.5);
  SampleSequence mono = x;
  ExtendChannel(mono, 0.5, 800);
  const SampleSequence got = Samples16(equal.data);
  ASSERT_EQ(got.size(), 2 * mono.size());
  for (std::size_t i = 0; i < mono.size(); ++i) {
    ASSERT_EQ(got[2 * i], mono[i]) << i;
    ASSERT_EQ(got[2 * i + 1], mono[i]) << i;
  }
  // A silent right channel keeps its length, so the lengthened left one is
  // cut back to it.
  SampleSequence leftOnly;
  for (std::int16_t v : x) {
    leftOnly.push_back(v);
    leftOnly.push_back(0);
  }
  WaveData uneven = MakeWaveData16(leftOnly, 2, 44100);
  TimeStretch(uneven, 0.5);
  const SampleSequence cut = Samples16(uneven.data);
  ASSERT_EQ(cut.size(), 2 * x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    ASSERT_EQ(cut[2 * i], mono[i]) << i;
    ASSERT_EQ(cut[2 * i + 1], 0) << i;
  }
}

TEST(TimeStretch, OtherDepthsAreRefusedWithAMessage) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData wave;
  wave.channels = 1;
  wave.sampleRate = 44100;
  wave.bitsPerSample = 8;
  wave.SetData({1, 2, 3, 4});
  TimeStretch(wave, 0.5);
  EXPECT_EQ(wave.data, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{J("ファイルが見つかりませんでした。")}));
}

TEST(TimeStretch, HostileRatiosAndRatesEndQuietly) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  const SampleSequence x = Sixty();
  const double inf = std::numeric_limits<double>::infinity();
  // A target of 0 bytes (ratio inf or beyond the length), no target at all
  // (NaN, 0, negative) and a target beyond what a wave can hold leave the
  // data as it is.
  for (double ratio : {inf, 1000.0, std::nan(""), 0.0, -2.0, 1e-12}) {
    WaveData wave = MakeWaveData16(x, 1, 441);
    TimeStretch(wave, ratio);
    EXPECT_EQ(Samples16(wave.data), x) << ratio;
  }
  // An empty wave stays empty.
  WaveData empty = MakeWaveData16({}, 2, 44100);
  TimeStretch(empty, 0.5);
  EXPECT_EQ(empty.length, 0u);
  // Below 441 Hz the guard is 0: every rising crossing is a mark, and the
  // passes still end, below twice the target of 960 bytes.
  WaveData slow = MakeWaveData16(Square(30, 2), 1, 100);
  TimeStretch(slow, 0.25);
  EXPECT_GT(slow.length, 900u);
  EXPECT_LT(slow.length, 1920u);
  WaveData slow2 = MakeWaveData16(Square(30, 2), 1, 100);
  TimeStretch(slow2, 4.0);
  EXPECT_LE(slow2.length, 60u);
  EXPECT_TRUE(sink.Texts().empty());
}

}  // namespace
}  // namespace lirabell
