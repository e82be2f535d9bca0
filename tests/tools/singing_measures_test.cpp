// The measures of the singing evaluation (tools/measure) on signals whose
// answer is known: tones, a vowel made of pulses and formant resonators and
// the same vowel resampled, clicks, vibrato.
#include "measure/singing_measures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace lirabell::measure {
namespace {

constexpr double kRate = 44100.0;

// A tone of `hz` with harmonics falling off, `seconds` long.
Signal Tone(double hz, double seconds) {
  Signal s;
  s.samples.resize(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    double v = 0;
    for (int h = 1; h <= 6 && h * hz < kRate / 2; ++h)
      v += std::sin(2.0 * std::numbers::pi * h * hz * static_cast<double>(i) / kRate) / h;
    s.samples[i] = static_cast<float>(0.3 * v);
  }
  return s;
}

// A vowel: a pulse train at `hz` through resonators at 700, 1200 and
// 2600 Hz.
Signal Vowel(double hz, double seconds) {
  Signal s;
  std::vector<double> x(static_cast<std::size_t>(seconds * kRate), 0.0);
  for (double t = 0; t < seconds; t += 1.0 / hz) x[static_cast<std::size_t>(t * kRate)] = 1.0;
  for (const auto& [centre, bandwidth] : {std::pair{700.0, 90.0}, {1200.0, 110.0}, {2600.0, 160.0}}) {
    const double r = std::exp(-std::numbers::pi * bandwidth / kRate);
    const double c = 2.0 * r * std::cos(2.0 * std::numbers::pi * centre / kRate);
    double y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = (1 - r) * v + c * y1 - r * r * y2;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  double peak = 0;
  for (double v : x) peak = std::max(peak, std::fabs(v));
  for (double v : x) s.samples.push_back(static_cast<float>(0.5 * v / peak));
  return s;
}

// Played `semitones` faster (pitch and formants move together), by
// windowed-sinc interpolation.
Signal Resampled(const Signal& in, double semitones) {
  const double step = std::pow(2.0, semitones / 12.0);
  const double cutoff = std::min(1.0, 1.0 / step) * 0.95;
  Signal out;
  for (double at = 32; at + 32 < static_cast<double>(in.samples.size()); at += step) {
    const auto base = static_cast<std::ptrdiff_t>(at);
    double v = 0;
    for (std::ptrdiff_t i = base - 31; i <= base + 32; ++i) {
      const double x = at - static_cast<double>(i);
      const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * cutoff * x) / (std::numbers::pi * cutoff * x);
      const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / 32.0);
      v += in.samples[static_cast<std::size_t>(i)] * cutoff * sinc * w;
    }
    out.samples.push_back(static_cast<float>(v));
  }
  return out;
}

double MedianF0(const PitchTrack& track) {
  std::vector<double> voiced;
  for (double f : track.f0)
    if (f > 0) voiced.push_back(f);
  return voiced.empty() ? 0.0 : Median(voiced);
}

TEST(SingingMeasures, TracksTonesWithinAFewCents) {
  for (const double hz : {82.0, 110.0, 220.5, 261.63, 440.0, 659.25, 987.77}) {
    const PitchTrack track = TrackPitch(Tone(hz, 0.5));
    int voiced = 0;
    for (double f : track.f0) {
      if (f <= 0) continue;
      ++voiced;
      EXPECT_NEAR(1200.0 * std::log2(f / hz), 0.0, 3.0) << hz << " Hz";
    }
    EXPECT_GT(voiced, static_cast<int>(track.f0.size()) * 3 / 4) << hz << " Hz";
  }
  EXPECT_NEAR(CentsFromNote(440.0 * std::pow(2.0, 0.3 / 12.0), 69), 30.0, 1e-9);
}

TEST(SingingMeasures, SilenceAndNoiseAreUnvoiced) {
  Signal silence;
  silence.samples.assign(22050, 0.0f);
  EXPECT_EQ(MedianF0(TrackPitch(silence)), 0.0);
  Signal noise;
  std::uint32_t state = 1;
  for (int i = 0; i < 22050; ++i) {
    state = state * 1664525u + 1013904223u;
    noise.samples.push_back(static_cast<float>((state >> 8) / 16777216.0 - 0.5));
  }
  int voiced = 0;
  for (double f : TrackPitch(noise).f0) voiced += f > 0;
  EXPECT_LT(voiced, 10);
}

TEST(SingingMeasures, EnvelopeWarpIsTheResamplingsSemitones) {
  const Signal vowel = Vowel(180.0, 1.0);
  const auto reference = LpcEnvelopeDb(vowel, 0.2, 0.8);
  ASSERT_FALSE(reference.empty());
  for (const double semitones : {6.0, 4.0, -5.0}) {
    const Signal moved = Resampled(vowel, semitones);
    EXPECT_NEAR(EnvelopeWarpSemitones(reference, LpcEnvelopeDb(moved, 0.1, moved.Seconds() - 0.1)), semitones, 0.5)
        << semitones;
  }
  // The same resonators at another pitch: the formants stay.
  const Signal higher = Vowel(180.0 * std::pow(2.0, 6.0 / 12.0), 1.0);
  EXPECT_NEAR(EnvelopeWarpSemitones(reference, LpcEnvelopeDb(higher, 0.2, 0.8)), 0.0, 0.7);
}

TEST(SingingMeasures, FindsClicksAtBoundaries) {
  Signal tone = Tone(220.0, 0.2);
  Signal jumped = tone;
  // Half a period skipped at 0.1 s: a step in the waveform.
  const auto at = static_cast<std::size_t>(0.1 * kRate);
  for (std::size_t i = at; i + 100 < jumped.samples.size(); ++i) jumped.samples[i] = tone.samples[i + 100];
  EXPECT_TRUE(ClickAt(jumped, 0.1));
  EXPECT_TRUE(ClickAt(jumped, 0.102));   // within 3 ms
  EXPECT_FALSE(ClickAt(jumped, 0.110));  // farther
  EXPECT_FALSE(ClickAt(tone, 0.1));
  // A tone that starts out of silence: at full height it clicks, faded in
  // over 5 ms it does not.
  Signal hard = tone;
  Signal faded = tone;
  const auto start = static_cast<std::size_t>(0.05 * kRate) + 37;
  const auto fade = static_cast<std::size_t>(0.005 * kRate);
  for (std::size_t i = 0; i < hard.samples.size(); ++i) {
    if (i < start) hard.samples[i] = faded.samples[i] = 0.0f;
    else if (i < start + fade) faded.samples[i] *= static_cast<float>(i - start) / static_cast<float>(fade);
  }
  EXPECT_TRUE(ClickAt(hard, 0.05));
  EXPECT_FALSE(ClickAt(faded, 0.05));
  // A plosive's burst (2 ms of noise) is many spikes, not an isolated one.
  Signal burst = faded;
  std::uint32_t state = 7;
  for (std::size_t i = start - 88; i < start; ++i) {
    state = state * 1664525u + 1013904223u;
    burst.samples[i] = static_cast<float>(0.2 * ((state >> 8) / 16777216.0 - 0.5));
  }
  EXPECT_FALSE(ClickAt(burst, 0.05));
  // Quantisation noise in near-silence is no click.
  Signal quiet;
  for (int i = 0; i < 4410; ++i) quiet.samples.push_back(static_cast<float>((i % 7 == 0 ? 1 : 0) / 32768.0));
  EXPECT_FALSE(ClickAt(quiet, 0.05));
}

TEST(SingingMeasures, VibratoDepth) {
  const double hop = 0.005;
  std::vector<double> vibrato, flat, glide, slipping;
  for (int i = 0; i < 160; ++i) {
    const double t = i * hop;
    vibrato.push_back(30.0 * std::sin(2.0 * std::numbers::pi * 5.5 * t) + (i % 11 == 0 ? NAN : 0.0));
    // A flat note whose tracker slipped an octave now and then.
    slipping.push_back(i % 23 == 5 ? -1200.0 : 2.0 * std::sin(i * 1.3));
    flat.push_back(3.0 * std::sin(i * 1.7));  // tracker noise
    glide.push_back(200.0 * t);               // a straight rise is no vibrato
  }
  EXPECT_NEAR(VibratoCents(vibrato, hop), 30.0, 3.0);
  EXPECT_LT(VibratoCents(flat, hop), 5.0);
  EXPECT_LT(VibratoCents(glide, hop), 1.0);
  EXPECT_LT(VibratoCents(slipping, hop), 5.0);
  // What the evaluation sees of a 0.7 s note (0.25 s to 0.65 s) whose
  // vibrato starts at 0.3 s and reaches its depth of 30 cents over 0.2 s.
  std::vector<double> fadingIn;
  for (double t = 0.25; t <= 0.65; t += hop)
    fadingIn.push_back(30.0 * std::clamp((t - 0.3) / 0.2, 0.0, 1.0) * std::sin(2.0 * std::numbers::pi * 5.5 * (t - 0.3)));
  EXPECT_GE(VibratoCents(fadingIn, hop), 10.0);
}

}  // namespace
}  // namespace lirabell::measure
