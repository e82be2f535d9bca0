/*
 * Checks that three ways of writing a wave give the same file. The reference applies the echo to a
 * copy in memory and writes the result; the second computes the echo while writing, on a given
 * number of threads; the third is told step by step how much of the wave is final and hands out
 * pieces with their positions. The first two routes fill the same record of success, size, file
 * bytes and messages, so they can be compared field by field. The third is held against a whole
 * file written beforehand.
 */
#include "render/wave_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <random>
#include <string>
#include <vector>

#include "platform/byte_order.h"
#include "platform/messages.h"
#include "render/reverb.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::MakeWaveData;

struct Written {
  bool ok = false;
  // Taken after the echo has been applied, so it includes whatever the echo adds to the length of
  // the wave.
  std::uint32_t dataBytes = 0;
  std::vector<std::uint8_t> file;
  std::vector<std::string> messages;
};

// ApplyReverb on a copy, then WriteWaveFile: what the echo writer must match.
Written InPlaceThenWritten(const test::TempDir& dir, const WaveData& wave, int repeats, double delay, double level) {
  Written w;
  RecordingSink sink;
  ScopedMessageSink installed(&sink);
  // The echo works in place, and the caller passes the same wave to the streaming writer
  // afterwards, so only a copy may change.
  WaveData copy = wave;
  ApplyReverb(copy, repeats, delay, level);
  w.ok = WriteWaveFile(dir.File("in-place.wav"), copy);
  w.dataBytes = copy.length;
  if (w.ok) w.file = test::ReadBytes(dir.File("in-place.wav"));
  w.messages = sink.Texts();
  return w;
}

Written StreamedOnThreads(const test::TempDir& dir, const WaveData& wave, int repeats, double delay, double level,
                          int threads) {
  Written w;
  RecordingSink sink;
  ScopedMessageSink installed(&sink);
  const WaveData before = wave;
  const EchoedWrite result = WriteWaveFileWithEcho(dir.File("streamed.wav"), wave, repeats, delay, level, threads);
  EXPECT_EQ(wave.data, before.data) << "the wave itself stays as it is";
  w.ok = result.written;
  w.dataBytes = result.dataBytes;
  if (w.ok) w.file = test::ReadBytes(dir.File("streamed.wav"));
  w.messages = sink.Texts();
  return w;
}

TEST(WaveFileWriter, WritesTheBytesOfTheEchoInPlaceOnAnyNumberOfThreads) {
  std::mt19937 random(29);
  auto pick = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  struct Case {
    int channels;
    int frames;  // longer than one thread's piece (65,536) in some cases
    int extraBytes;  // a trailing partial frame
    double delay;
    int repeats;
    double level;
  };
  // The table covers no frames, no repeats, no delay, negative levels and a level far beyond the
  // sample range. 65,536 and 131,072 frames end exactly on a piece's edge. At 44,100 Hz a delay of
  // 1.4861 s is 65,537 frames, and 32,769 of them come to 2,147,581,953, more than a signed 32-bit
  // number holds.
  const std::vector<Case> cases = {
      {2, 300000, 0, 0.25, 3, 0.5},  {2, 200000, 0, 1.0, 7, 1.0},   {1, 150000, 2, 0.57, 5, 0.4},
      {2, 70000, 2, 0.0001, 3, 2.5}, {2, 1000, 0, 0.0, 4, 0.75},    {1, 5000, 0, 0.0, 2000000000, 1.0},
      {2, 131072, 0, 0.01, 0, 0.5},  {2, 40000, 0, 0.35, 3, 1e12},  {2, 0, 0, 0.25, 3, 0.5},
      {2, 10, 0, 0.25, 3, -0.75},    {1, 65536, 0, 1.4861, 32769, 1.0},
      // Long enough for pieces whose every echo source lies inside the
      // input, for each count of echoes from 1 to 7.
      {1, 300000, 0, 0.05, 1, 0.3},  {2, 250000, 0, 0.1, 2, -0.9},  {2, 250000, 2, 0.1, 4, 1.0},
      {1, 400000, 0, 0.2, 5, 0.6},   {2, 300000, 0, 0.05, 6, 2.5},  {2, 300000, 0, 0.05, 7, 1e12},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    // Two extra bytes are half a frame in stereo, but one more whole sample in mono.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(c.frames) * 2 * c.channels + c.extraBytes);
    const int loudness = pick(0, 1) ? 32767 : 3000;  // loud ones wrap
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
      PutSample(bytes.data() + i, static_cast<std::int16_t>(pick(-loudness - 1, loudness)));
    const WaveData wave = MakeWaveData(c.channels, 16, bytes);
    const Written expected = InPlaceThenWritten(dir, wave, c.repeats, c.delay, c.level);
    for (int threads : {1, 2, 3, 8}) {
      SCOPED_TRACE(testing::Message() << c.channels << " channel(s), " << c.frames << " frames, delay " << c.delay
                                      << " s, repeats " << c.repeats << ", level " << c.level << ", " << threads
                                      << " thread(s)");
      const Written streamed = StreamedOnThreads(dir, wave, c.repeats, c.delay, c.level, threads);
      ASSERT_TRUE(streamed.ok);
      EXPECT_EQ(streamed.dataBytes, expected.dataBytes);
      EXPECT_EQ(streamed.messages, expected.messages);
      ASSERT_EQ(streamed.file.size(), expected.file.size());
      ASSERT_TRUE(streamed.file == expected.file);
    }
  }
}

TEST(WaveFileWriter, RefusedFormatsAndFailedWritesSayWhatTheInPlaceEchoSays) {
  test::TempDir dir;
  // 8-bit and 24-bit waves: the echo's own messages, then the wave unechoed.
  for (int bits : {8, 24}) {
    const WaveData wave = MakeWaveData(2, bits, std::vector<std::uint8_t>(600, 0x40));
    const Written expected = InPlaceThenWritten(dir, wave, 3, 0.25, 0.5);
    const Written streamed = StreamedOnThreads(dir, wave, 3, 0.25, 0.5, 2);
    // Without this check, two empty message lists would count as a match.
    EXPECT_FALSE(expected.messages.empty());
    EXPECT_EQ(streamed.messages, expected.messages) << bits << " bits";
    EXPECT_EQ(streamed.file, expected.file) << bits << " bits";
    EXPECT_EQ(streamed.dataBytes, expected.dataBytes);
  }
  // A file that cannot be written: "ファイルが開けませんでした。" and nothing left.
  const WaveData wave = MakeWaveData(2, 16, std::vector<std::uint8_t>(400000, 0x11));
  RecordingSink sink;
  ScopedMessageSink installed(&sink);
  // The parent folder does not exist, so the file cannot be opened; the last check shows that the
  // writer does not create the folder either.
  const std::string folder = dir.File("no such folder");
  EXPECT_FALSE(WriteWaveFileWithEcho(folder + "/out.wav", wave, 3, 0.25, 0.5, 2).written);
  EXPECT_EQ(sink.Utf8Texts(), std::vector<std::string>{"ファイルが開けませんでした。"});
  EXPECT_FALSE(test::Exists(folder));
}

// The writer behind a mix: told final in uneven steps (some going back, some
// past the end), on its own thread or on the caller's, it writes the bytes
// the whole wave's writer writes, echo or none; after a failed write it
// writes nothing more and says so at the end.
TEST(WaveFileWriter, BehindTheMixWritesWhatTheWholeWaveWrites) {
  std::mt19937 random(31);
  const std::size_t frames = 700000;  // several 1 MiB pieces and echo pieces
  std::vector<std::uint8_t> bytes(frames * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 2)
    PutSample(bytes.data() + i, static_cast<std::int16_t>(std::uniform_int_distribution<int>(-32768, 32767)(random)));
  const WaveData wave = MakeWaveData(2, 16, bytes);
  test::TempDir dir;
  for (bool echoed : {false, true}) {
    const Written whole = echoed ? StreamedOnThreads(dir, wave, 3, 0.3, 0.6, 1) : [&] {
      Written w;
      w.ok = WriteWaveFile(dir.File("whole.wav"), wave);
      w.file = test::ReadBytes(dir.File("whole.wav"));
      return w;
    }();
    ASSERT_TRUE(whole.ok);
    // 13,230 frames are the 0.3 s of the reference at 44,100 Hz; repeats and level must match it
    // as well.
    const std::optional<EchoShape> shape = ShapeEcho(wave, 13230, 3, 0.6);
    ASSERT_TRUE(shape);
    for (bool behind : {false, true}) {
      for (std::size_t failAfter : {std::size_t{0}, std::size_t{1} << 21}) {
        SCOPED_TRACE(testing::Message() << "echo " << echoed << ", own thread " << behind << ", fail after "
                                        << failAfter);
        // This and the other locals that the writer or its callback uses are declared before
        // `writer`, so they outlive it and any thread it runs.
        std::optional<EchoRoom> room = EchoRoom::For(*shape, 1);
        ASSERT_TRUE(room);
        std::mutex mutex;
        // `at` counts from the start of the file, so the buffer begins with the reference's header
        // and the pieces land behind it.
        std::vector<std::uint8_t> file(whole.file.begin(), whole.file.begin() + kWaveHeaderSize);
        std::size_t writes = 0, afterFailure = 0;
        bool failed = false;
        const PlacedPieceWriter write = [&](std::uint64_t at, const std::uint8_t* piece, std::size_t count) {
          const std::lock_guard lock(mutex);
          if (failed) ++afterFailure;
          // The assignment sets the flag and the negation returns false, which reports the
          // failure. The limit of 2^21 = 2,097,152 bytes lies below the 2,800,000 bytes of
          // samples, so that run is bound to fail; a limit of 0 means no failure.
          if (failAfter != 0 && at + count > failAfter) return !(failed = true);
          if (file.size() < at + count) file.resize(static_cast<std::size_t>(at + count));
          std::copy(piece, piece + count, file.begin() + static_cast<std::ptrdiff_t>(at));
          ++writes;
          return true;
        };
        std::optional<WaveFileWriter::Echoed> echo;
        if (echoed) echo.emplace(WaveFileWriter::Echoed{*shape, *room});
        WaveFileWriter writer(write, wave.data, echo, behind);
        for (std::size_t told = 0; told < bytes.size();) {
          // The steps are not multiples of four, so a reported position may fall inside a frame or
          // even a sample. The loop ends with the first position at or past the end.
          told += std::uniform_int_distribution<std::size_t>(1, 600000)(random);
          writer.Settled(told);
          // A smaller position than the one before must not take anything back.
          writer.Settled(told / 2);
        }
        const bool ok = writer.Finish();
        EXPECT_EQ(ok, failAfter == 0);
        // Read without the lock, which relies on no write running once `Finish` has returned.
        EXPECT_EQ(afterFailure, 0u);
        if (ok) {
          EXPECT_TRUE(file == whole.file);
          // (A thread of its own may find everything final at once.)
          if (!behind) {
            // 2,800,000 bytes are about 2.7 pieces of 1 MiB, hence at least three writes.
            EXPECT_GT(writes, 2u) << "written in pieces";
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace lirabell
