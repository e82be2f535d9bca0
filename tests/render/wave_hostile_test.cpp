// Hostile sample files: random damage to good files never makes the reader
// read past the file, and a successful read never holds more bytes than the
// file has.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/messages.h"
#include "render/wave_data.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::WavBuilder;

std::vector<std::uint8_t> Damaged(std::mt19937& rng, std::vector<std::uint8_t> bytes) {
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> byte(0, 255);
  const int edits = 1 + static_cast<int>(rng() % 6);
  for (int e = 0; e < edits && !bytes.empty(); ++e) {
    const std::size_t at = rng() % bytes.size();
    switch (kind(rng)) {
      case 0:  // one byte changed
        bytes[at] = static_cast<std::uint8_t>(byte(rng));
        break;
      case 1:  // cut short
        bytes.resize(at);
        break;
      case 2:  // a size field made huge or odd
        if (at + 4 <= bytes.size())
          for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(byte(rng) | 0x80);
        break;
      default:  // an extra byte
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(byte(rng)));
        break;
    }
  }
  return bytes;
}

TEST(WaveHostileTest, DamagedFilesNeverReadPastTheirEnd) {
  const std::vector<std::vector<std::uint8_t>> seeds = {
      test::MakeWav({1, 2, 3, 4, 5, 6}, 2),
      test::MakeWav8({1, 2, 3}),
      WavBuilder()
          .Chunk("PAD ", {1, 2, 3})
          .Chunk("bext", {1, 2})
          .Fmt(1, 44100, 16, 2)
          .Chunk("fact", {0, 0, 0, 0})
          .Chunk("LIST", {1, 2, 3, 4, 5})
          .Chunk("umid", {9})
          .Data({1, 2, 3, 4})
          .Build(),
  };
  std::mt19937 rng(20240611);
  test::TempDir dir;
  const std::string path = dir.File("hostile.wav");
  DiscardSink sink;
  ScopedMessageSink scope(&sink);
  for (int round = 0; round < 3000; ++round) {
    const auto bytes = Damaged(rng, seeds[static_cast<std::size_t>(round) % seeds.size()]);
    test::WriteBytes(path, bytes);
    WaveData wave;
    ReadWaveFile(wave, path);
    ASSERT_EQ(wave.length, wave.data.size());
    if (wave.HasSamples()) {
      // At least the form header, a 16-byte format chunk and the data
      // chunk's header stand around the samples.
      ASSERT_LE(wave.data.size() + 44, bytes.size()) << "round " << round;
      ASSERT_EQ(wave.dataSize, wave.length);
      // The format changes take whatever the header says without harm.
      ScaleSamples(wave, 0.5);
      ConvertToStereo(wave);
      ASSERT_EQ(wave.length, wave.data.size());
    }
  }
}

}  // namespace
}  // namespace lirabell
