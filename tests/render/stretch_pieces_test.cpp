#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "render/stretch_pieces.h"
#include "render/time_stretch.h"

namespace lirabell {
namespace {

// Recordings of every shape the passes meet: tones of a few periods, noise
// (crossings closer than the guard), silence in the middle and at the ends
// (no crossing for long), and one sample.
SampleSequence Shaped(int shape, std::size_t n) {
  SampleSequence out(n);
  std::mt19937 random(static_cast<unsigned>(shape * 7919 + n));
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    switch (shape) {
      case 0:  // a tone with harmonics
        out[i] = static_cast<std::int16_t>(6000 * std::sin(t * 0.031) + 2000 * std::sin(t * 0.173 + 1));
        break;
      case 1:  // noise
        out[i] = static_cast<std::int16_t>(static_cast<int>(random() % 2001) - 1000);
        break;
      case 2:  // a tone with silence around its middle third and at the end
        out[i] = (i > n / 3 && i < 2 * n / 3) || i + 50 > n ? 0 : static_cast<std::int16_t>(3000 * std::sin(t * 0.05));
        break;
      default:  // a square wave of 37 samples a half period
        out[i] = (i / 37) % 2 ? 1 : -1;
    }
  }
  return out;
}

SampleSequence ReadAll(const SampleSequence& source, const StretchPieces& pieces, std::size_t chunk) {
  SampleSequence out;
  StretchedReader reader(source, pieces);
  std::vector<std::int16_t> buffer(chunk);
  for (;;) {
    const std::size_t got = reader.Read(buffer);
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
    if (got < chunk) break;
  }
  return out;
}

// The ranges give the samples the passes give, for lengths at and around
// the guard and ratios from a little longer to thousands of times, read out
// in pieces of any size.
TEST(StretchPieces, GiveTheSamplesOfTheWholePasses) {
  const int guards[] = {800, 8, 0, -3};
  const std::size_t lengths[] = {1, 2, 7, 8, 9, 10, 799, 800, 801, 802, 1603, 5000, 22050};
  const double ratios[] = {0.999, 0.5, 0.3, 0.01, 0.0004, -1.0, 1.0, 2.0, std::nan("")};
  const std::size_t chunks[] = {1, 3, 4096};
  for (int guard : guards) {
    for (std::size_t length : lengths) {
      for (int shape = 0; shape < 4; ++shape) {
        const SampleSequence source = Shaped(shape, length);
        for (double ratio : ratios) {
          if (ratio > 0.0 && static_cast<double>(length) / ratio > 2.0e6) continue;  // long enough at 2 million
          SampleSequence whole = source;
          if (ratio < 1.0) ExtendChannel(whole, ratio, guard);
          const StretchPieces pieces = ExtendChannelPieces(source, ratio, guard);
          ASSERT_EQ(pieces.length, whole.size()) << guard << " " << length << " " << shape << " " << ratio;
          for (std::size_t chunk : chunks) {
            if (chunk == 1 && whole.size() > 20000) continue;
            ASSERT_EQ(ReadAll(source, pieces, chunk), whole)
                << guard << " " << length << " " << shape << " " << ratio << " " << chunk;
          }
        }
      }
    }
  }
}

// What a long stretch holds is its list of ranges: at most one range for
// each G + 1 samples of the result, and two more a pass, whatever the
// source (each repeated segment adds two ranges and at least G + 1
// samples, but a last one).
TEST(StretchPieces, HoldAFewRangesForEachSegmentOfTheResult) {
  const int guard = 800;
  for (int shape = 0; shape < 4; ++shape) {
    const SampleSequence source = Shaped(shape, 22050);
    const StretchPieces pieces = ExtendChannelPieces(source, 22050.0 / 4.0e7, guard);
    EXPECT_GT(pieces.length, std::size_t{19000000}) << shape;
    EXPECT_LE(pieces.ranges.size(), 2 * pieces.length / (guard + 1) + 2 * 64) << shape;
  }
}

}  // namespace
}  // namespace lirabell
