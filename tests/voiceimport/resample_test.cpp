// The importer's rate conversion to 44100 Hz: the same bits on Linux and
// Windows, the slice's length and place in time, tones kept and what 44.1 kHz
// cannot hold removed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "bank_fixture.h"
#include "support/sha256.h"
#include "voiceimport/resample.h"

namespace lirabell::voiceimport {
namespace {

// A recording made with integer and IEEE arithmetic only (no sine of the C
// library, whose last bits differ between systems), so that both builds
// convert the same numbers: 16-bit samples of a tone at 0.045 and one at 0.86
// of the Nyquist frequency (by the recurrence s[n] = 2 cos w s[n-1] - s[n-2])
// and a little noise.
std::vector<float> Recording(std::size_t frames) {
  const double c1 = 0.99, c2 = -0.9;  // cos w of each tone
  double a0 = 0, a1 = std::sqrt(1 - c1 * c1), b0 = 0, b1 = std::sqrt(1 - c2 * c2);
  std::uint32_t seed = 12345;
  std::vector<float> out(frames);
  for (float& sample : out) {
    seed = seed * 1664525u + 1013904223u;
    const long noise = static_cast<long>(seed >> 26) - 32;
    sample = static_cast<float>(std::lround((0.45 * a0 + 0.2 * b0) * 32767) + noise) / 32768.0f;
    const double a2 = 2 * c1 * a1 - a0, b2 = 2 * c2 * b1 - b0;
    a0 = a1, a1 = a2, b0 = b1, b1 = b2;
  }
  return out;
}

std::vector<float> Slice(const std::vector<float>& in, std::uint32_t rate, std::size_t from, std::size_t to) {
  std::vector<float> out;
  std::string why;
  EXPECT_TRUE(SliceAt44100(in, rate, from, to, out, why)) << why;
  return out;
}

// The pinned hashes are those of both builds: test_voiceimport.exe under
// Wine gives the same (scripts/test-windows).
TEST(Resample, SlicesAreTheSameBitsOnEveryBuild) {
  const std::vector<float> in = Recording(30000);
  struct Case {
    std::uint32_t rate;
    const char* sha256;
  } cases[] = {
      {48000, "0d39d68f9723519877d7ecca246dcf18c8380ece68e7efce2763021659a7092b"},
      {22050, "e7b2ef84e9356c7637939885842126bb8580a0e913551c52c128bf2a7460b07b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    std::vector<std::uint8_t> bits;
    // From the recording's start, the middle, to its end, and one frame.
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 700}, {12345, 20000}, {29100, 30000}, {5000, 5001}}) {
      for (float v : Slice(in, c.rate, from, to)) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        for (int b = 0; b < 32; b += 8) bits.push_back(static_cast<std::uint8_t>(u >> b));
      }
    }
    EXPECT_EQ(test::Sha256Hex(bits), c.sha256);
  }
}

TEST(Resample, TheSliceIsTheRecordingsTimeAt44100) {
  const std::vector<float> in = Recording(20000);
  // Rates a bank may have, also ones whose kernel is worked out afresh for
  // every frame (44101 Hz: no two frames share their place between input
  // frames); slices inside, at the ends of, and past the recording.
  for (std::uint32_t rate : {4000u, 8000u, 11025u, 16000u, 22050u, 32000u, 44101u, 48000u, 96000u, 384000u}) {
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 1}, {0, 20000}, {333, 4567}, {19999, 20000},
                            {15000, 99999}, {7, 7}, {20001, 20002}}) {
      SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(from) + ".." + std::to_string(to));
      const std::size_t frames = from < std::min<std::size_t>(to, in.size()) ? std::min<std::size_t>(to, in.size()) - from : 0;
      EXPECT_EQ(Slice(in, rate, from, to).size(), static_cast<std::size_t>(std::llround(frames * 44100.0 / rate)));
    }
  }
  std::vector<float> out;
  std::string why;
  EXPECT_FALSE(SliceAt44100(in, 0, 0, 100, out, why));
  EXPECT_EQ(why, "the resampler cannot take a rate of 0 Hz");
  EXPECT_FALSE(SliceAt44100(in, 400000, 0, 100, out, why));
  EXPECT_EQ(why, "the resampler cannot take a rate of 400000 Hz");
}

// A slice is converted with the recording around it, so it starts and ends
// as the recording sounds there: frame for frame the same as the whole
// recording converted, wherever the slice starts on a frame that falls on one
// at 44.1 kHz too. And silence stays silence, also beside a loud part once
// past the filter's reach.
TEST(Resample, SlicesSoundAsInTheRecordingAndSilenceStaysSilent) {
  const std::vector<float> in = Recording(20000);
  struct Case {
    std::uint32_t rate;
    std::size_t from, to;  // from x 44100 / rate is whole
  } cases[] = {{48000, 3200, 9600}, {22050, 1001, 1500}, {16000, 160, 19840}, {96000, 320, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    const std::vector<float> whole = Slice(in, c.rate, 0, in.size());
    const std::vector<float> part = Slice(in, c.rate, c.from, c.to);
    const auto at = static_cast<std::ptrdiff_t>(c.from * 44100 / c.rate);
    ASSERT_LE(at + static_cast<std::ptrdiff_t>(part.size()), static_cast<std::ptrdiff_t>(whole.size()));
    EXPECT_EQ(part, std::vector<float>(whole.begin() + at, whole.begin() + at + static_cast<std::ptrdiff_t>(part.size())));
  }
  for (std::uint32_t rate : {48000u, 22050u, 96000u, 11025u}) {
    SCOPED_TRACE(rate);
    std::vector<float> quiet(4000, 0.0f);
    EXPECT_EQ(Slice(quiet, rate, 0, quiet.size()), std::vector<float>(Slice(quiet, rate, 0, quiet.size()).size(), 0.0f));
    // Loud up to frame 1000, then silence: nothing of it 1,000 frames on.
    std::fill(quiet.begin(), quiet.begin() + 1000, 0.9f);
    const std::vector<float> after = Slice(quiet, rate, 2000, 4000);
    EXPECT_EQ(after, std::vector<float>(after.size(), 0.0f));
  }
}

TEST(Resample, A48kSliceKeepsItsPlaceInTime) {
  // A 440 Hz sine at 48 kHz, frames 4800..28800 (0.1 s .. 0.6 s): at 44.1 kHz
  // the slice is 22050 frames of the same sine from 0.1 s on.
  const test::Signal signal = test::Sine(440, 1.0, 48000, 0.5);
  std::vector<float> in(signal.begin(), signal.end()), out;
  std::string why;
  ASSERT_TRUE(SliceAt44100(in, 48000, 4800, 28800, out, why)) << why;
  ASSERT_EQ(out.size(), 22050u);
  double worst = 0;
  for (std::size_t n = 0; n < out.size(); ++n)
    worst = std::max(worst, std::fabs(out[n] - 0.5 * std::sin(2 * std::numbers::pi * 440 * (0.1 + n / 44100.0))));
  EXPECT_LT(worst, 0.01);
  // At 44.1 kHz the slice is a copy.
  ASSERT_TRUE(SliceAt44100(in, 44100, 10, 20, out, why));
  EXPECT_EQ(out, std::vector<float>(in.begin() + 10, in.begin() + 20));
  EXPECT_EQ(ToPcm16({0.0f, 1.0f, -1.0f, 2.0f, 0.5f}),
            (std::vector<std::uint8_t>{0, 0, 0xFF, 0x7F, 0, 0x80, 0xFF, 0x7F, 0, 0x40}));
}

// Values far outside -1 .. 1 (a float file may hold anything) are clamped
// keeping their sign, and what is no number at all becomes silence.
TEST(Resample, Pcm16ClampsHugeValuesKeepingTheirSign) {
  const float inf = std::numeric_limits<float>::infinity();
  const std::pair<float, std::int16_t> cases[] = {
      {1e30f, 32767}, {-1e30f, -32768}, {3e38f, 32767}, {-3e38f, -32768}, {70000.0f, 32767},
      {-70000.0f, -32768}, {inf, 32767}, {-inf, -32768}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& [in, want] : cases) {
    SCOPED_TRACE(in);
    const std::vector<std::uint8_t> b = ToPcm16({in});
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(static_cast<std::int16_t>(b[0] | b[1] << 8), want);
  }
}


// Whole recordings at other rates: the length is the recording's time at 44.1 kHz, a tone keeps
// its pitch, phase and level, and a tone above 22.05 kHz, which 44.1 kHz
// cannot hold, is removed rather than folded back to a lower pitch.
TEST(Resample, TonesKeepTheirPitchAndWhatIsAboveTheNewNyquistIsRemoved) {
  struct Case {
    int rate;
    double hz;
    bool kept;
  } cases[] = {
      {48000, 440, true}, {22050, 440, true}, {96000, 1000, true}, {32000, 3000, true},
      {16000, 5000, true}, {11025, 4500, true}, {44101, 15000, true},
      {48000, 23000, false}, {96000, 30000, false}, {96000, 22100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, a tone of " + std::to_string(c.hz) + " Hz");
    const test::Signal signal = test::Sine(c.hz, 0.5, c.rate, 0.5);
    std::vector<float> in(signal.begin(), signal.end()), out;
    std::string why;
    ASSERT_TRUE(SliceAt44100(in, static_cast<std::uint32_t>(c.rate), 0, in.size(), out, why)) << why;
    EXPECT_EQ(out.size(), static_cast<std::size_t>(std::llround(in.size() * 44100.0 / c.rate)));
    // Away from the ends, where the recording's edges ring.
    double worst = 0, energy = 0;
    std::size_t counted = 0;
    for (std::size_t n = 2000; n + 2000 < out.size(); ++n, ++counted) {
      worst = std::max(worst, std::fabs(out[n] - 0.5 * std::sin(2 * std::numbers::pi * c.hz * n / 44100.0)));
      energy += static_cast<double>(out[n]) * out[n];
    }
    const double rms = std::sqrt(energy / static_cast<double>(counted));
    if (c.kept) {
      EXPECT_LT(worst, 0.005);
      EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0), 0.005);
    } else {
      EXPECT_LT(rms, 0.005);  // below -40 dB
    }
  }
}

}  // namespace
}  // namespace lirabell::voiceimport
