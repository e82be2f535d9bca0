// How the pitch moves (measure/pitch_behaviour.h), on f0 curves made to
// order (vibrato of a known rate, extent and onset, a second-order step with
// a known overshoot, a dip before a leap, slow drifts, unvoiced runs) and on
// signals of a known loudness and peak.
#include "measure/pitch_behaviour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace lirabell::measure {
namespace {

constexpr double kPi = std::numbers::pi;

// A 10 ms track of `seconds` whose cents above MIDI note 60 are curve(t)
// (NaN: unvoiced).
PitchTrack Curve(double seconds, const std::function<double(double)>& curve) {
  PitchTrack track;
  track.hop = 0.01;
  for (double t = 0; t <= seconds + 1e-9; t += track.hop) {
    const double c = curve(t);
    track.f0.push_back(std::isnan(c) ? 0.0 : 440.0 * std::pow(2.0, (c / 100.0 + 60.0 - 69.0) / 12.0));
  }
  return track;
}

// A small deterministic wobble standing for the tracker's noise (cents).
double Jitter(double t, double size) { return size * std::sin(t * 1234.5) * std::cos(t * 345.6); }

TEST(PitchBehaviour, VibratoRateExtentAndOnset) {
  struct Case {
    double rate, extent, begins, seconds;  // the vibrato reaches its extent over 100 ms from `begins`
    double bow;                             // cents of a slow arch over the note, for the detrending
    double onset;                           // expected, seconds from the note's start
  };
  for (const Case c : {Case{5.9, 75.0, 0.0, 1.2, 0.0, 0.1}, Case{5.0, 30.0, 0.4, 1.5, 0.0, 0.45},
                       Case{7.0, 40.0, 0.0, 1.0, 80.0, 0.1}, Case{6.2, 55.0, 0.25, 0.9, -60.0, 0.3}}) {
    const SungNote note{0.0, c.seconds, 60, Consonant::kNone};
    const PitchTrack track = Curve(c.seconds, [&](double t) {
      const double amount = std::clamp((t - c.begins) / 0.1, 0.0, 1.0);
      const double x = t / c.seconds;
      return amount * c.extent * std::sin(2 * kPi * c.rate * t) + c.bow * 4 * x * (1 - x) + Jitter(t, 3.0);
    });
    const auto v = MeasureVibrato(track, note);
    ASSERT_TRUE(v) << c.rate;
    EXPECT_TRUE(v->present) << c.rate;
    EXPECT_NEAR(v->rate, c.rate, 0.25) << c.rate;
    EXPECT_NEAR(v->onset, c.onset, 0.06) << c.rate;
    // The extent is the band's RMS over the whole span: a vibrato that
    // starts late has less.
    if (c.begins == 0.0) {
      EXPECT_NEAR(v->extent, c.extent, 0.12 * c.extent) << c.rate;
    }
  }
  // A steady note with the tracker's noise has none.
  const auto flat = MeasureVibrato(Curve(1.2, [](double t) { return 5.0 + Jitter(t, 4.0); }), {0.0, 1.2, 60});
  ASSERT_TRUE(flat);
  EXPECT_FALSE(flat->present);
  EXPECT_LT(flat->extent, 6.0);
  // Too short, or too little of it voiced.
  const auto vib = [](double t) { return 50.0 * std::sin(2 * kPi * 6.0 * t); };
  EXPECT_FALSE(MeasureVibrato(Curve(0.69, vib), {0.0, 0.69, 60}));
  EXPECT_FALSE(MeasureVibrato(Curve(1.0, [&](double t) { return t > 0.3 && t < 0.5 ? NAN : vib(t); }), {0.0, 1.0, 60}));
}

// A transition from note 60 to 60 + interval at 0.6 s: the step response of
// a second-order system (damping `zeta`, natural frequency `omega`) starting
// at `begins`, and a half-sine dip of `dip` cents against the jump over the
// 120 ms before it.
struct Step {
  int interval;
  double zeta, omega, begins, dip;
  double At(double t) const {
    const double jump = 100.0 * interval;
    double c = 0;
    if (t > begins) {
      const double u = t - begins;
      const double damped = omega * std::sqrt(1 - zeta * zeta);
      c = jump * (1 - std::exp(-zeta * omega * u) *
                          (std::cos(damped * u) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(damped * u)));
    } else if (t > begins - 0.12) {
      c = -(interval > 0 ? 1 : -1) * dip * std::sin(kPi * (t - (begins - 0.12)) / 0.12);
    }
    return c;
  }
  double Overshoot() const { return 100.0 * std::abs(interval) * std::exp(-kPi * zeta / std::sqrt(1 - zeta * zeta)); }
  // The first time (after `from`) the curve reaches `share` of the jump.
  double Reaches(double share, double from = 0.0) const {
    for (double t = from;; t += 1e-5)
      if (At(t) / (100.0 * interval) >= share) return t;
  }
};

TEST(PitchBehaviour, TransitionMidpointDurationOvershootPreparation) {
  const SungNote from{0.0, 0.6, 60}, into{0.6, 1.3, 60};
  for (const Step s : {Step{5, 0.63, 30.0, 0.50, 25.0}, Step{-2, 0.45, 40.0, 0.56, 0.0},
                       Step{7, 0.8, 25.0, 0.45, 40.0}, Step{-12, 0.6, 35.0, 0.52, 15.0}}) {
    SungNote to = into;
    to.note = 60 + s.interval;
    const PitchTrack track = Curve(1.3, [&](double t) { return s.At(t) + Jitter(t, 1.0); });
    const auto t = MeasureTransition(track, from, to);
    ASSERT_TRUE(t) << s.interval;
    EXPECT_EQ(t->interval, s.interval);
    const double middle = s.Reaches(0.5);
    EXPECT_NEAR(t->midpoint, middle - to.start, 0.007) << s.interval;
    // Leave and arrive are frames: the last at or below 10 %, the first at
    // or above 90 %.
    const double exact = s.Reaches(0.9) - s.Reaches(0.1, s.begins);
    EXPECT_GE(t->duration, exact - 0.005) << s.interval;
    EXPECT_LE(t->duration, exact + 0.025) << s.interval;
    EXPECT_FALSE(t->hidden);
    ASSERT_TRUE(t->haveOvershoot);
    EXPECT_NEAR(t->overshoot, s.Overshoot(), 3.0) << s.interval;
    ASSERT_TRUE(t->havePreparation);
    EXPECT_NEAR(t->preparation, s.dip, 3.0) << s.interval;
  }
}

TEST(PitchBehaviour, TransitionsHiddenOrNotJoined) {
  const Step s{5, 0.63, 30.0, 0.52, 0.0};
  const SungNote from{0.0, 0.6, 60}, to{0.6, 1.3, 65};
  // Unvoiced frames inside the glide: 60 ms hide it, 40 ms do not.
  for (const auto& [gap, hidden] : {std::pair{0.06, true}, std::pair{0.04, false}}) {
    const double centre = s.Reaches(0.5);
    const auto t = MeasureTransition(
        Curve(1.3, [&](double x) { return std::fabs(x - centre) < gap / 2 - 1e-6 ? NAN : s.At(x); }), from, to);
    ASSERT_TRUE(t) << gap;
    EXPECT_EQ(t->hidden, hidden) << gap;
  }
  const PitchTrack track = Curve(1.3, [&](double t) { return s.At(t); });
  EXPECT_FALSE(MeasureTransition(track, from, {0.64, 1.3, 65}));  // 40 ms apart: not legato
  EXPECT_FALSE(MeasureTransition(track, from, {0.6, 1.3, 73}));   // 13 semitones
  EXPECT_FALSE(MeasureTransition(track, from, {0.6, 1.3, 60}));   // the same note
  // Gathered over a song: each legato join of 1-12 semitones counted once.
  const auto all = MeasurePitchBehaviour(track, {from, to, {1.3, 1.8, 60}, {1.9, 2.4, 62}});
  EXPECT_EQ(all.legatoJoins, 2);
  EXPECT_EQ(all.transitions.size(), 1u);  // the one at 1.3 s never crosses (the track ends)
}

TEST(PitchBehaviour, HeldNotesDriftAndError) {
  const auto vibrato = [](double t) { return 50.0 * std::sin(2 * kPi * 6.0 * t); };
  struct Case {
    double seconds;
    std::function<double(double)> slow;  // the drift
    bool withVibrato;                    // and a 6 Hz vibrato of 50 cents over it
    double error;                        // expected median |cents| of the middle 60 %
  };
  const Case cases[] = {
      // A 1 Hz sway under a vibrato: the sway is the drift.
      {1.0, [](double t) { return 20.0 * std::sin(2 * kPi * 1.0 * t); }, true, NAN},
      // Sharp by 30 cents with a slow rise of 40 cents over the note.
      {0.8, [](double t) { return 30.0 + 40.0 * (t / 0.8 - 0.5); }, false, 30.0},
      // Steady but 25 cents flat, far off in the first and last 20 % only.
      {0.5, [](double t) { return t < 0.09 || t > 0.41 ? -300.0 : -25.0; }, false, 25.0},
  };
  for (const Case& c : cases) {
    const SungNote note{0.0, c.seconds, 60};
    const PitchTrack track = Curve(c.seconds, [&](double t) { return c.slow(t) + (c.withVibrato ? vibrato(t) : 0.0); });
    // The SD of the slow part over start + 150 ms .. end - 100 ms.
    std::vector<double> slow;
    for (double t = 0.15; t <= c.seconds - 0.1 + 1e-9; t += 0.01) slow.push_back(c.slow(t));
    double mean = 0, power = 0;
    for (double v : slow) mean += v / static_cast<double>(slow.size());
    for (double v : slow) power += (v - mean) * (v - mean) / static_cast<double>(slow.size());
    const auto drift = MeasureDrift(track, note);
    ASSERT_TRUE(drift) << c.seconds;
    EXPECT_NEAR(*drift, std::sqrt(power), 2.0) << c.seconds;
    const auto error = MeasureNoteError(track, note);
    ASSERT_TRUE(error);
    if (!std::isnan(c.error)) {
      EXPECT_NEAR(*error, c.error, 1.0) << c.seconds;
    }
  }
  EXPECT_FALSE(MeasureDrift(Curve(0.39, [](double) { return 0.0; }), {0.0, 0.39, 60}));
  EXPECT_FALSE(MeasureNoteError(Curve(0.14, [](double) { return 0.0; }), {0.0, 0.14, 60}));
}

TEST(PitchBehaviour, VoicelessRunNearestTheNoteStart) {
  // Unvoiced runs (start, end) around a note starting at 1.0 s, and the
  // length expected.
  struct Case {
    std::vector<std::pair<double, double>> runs;
    double expected;  // NaN: none
  };
  const Case cases[] = {
      {{{0.91, 1.01}}, 0.10},                // the consonant over the start
      {{{0.60, 0.70}, {0.84, 0.96}}, 0.12},  // the one before is outside the window
      {{{0.78, 0.84}, {1.05, 1.09}}, 0.04},  // both inside: the nearer one
      {{{1.20, 1.30}}, NAN},                 // after the window
  };
  for (const Case& c : cases) {
    const PitchTrack track = Curve(2.0, [&](double t) {
      for (const auto& [a, b] : c.runs)
        if (t >= a - 1e-6 && t < b - 1e-6) return double{NAN};
      return 0.0;
    });
    const auto run = MeasureVoicelessRun(track, {1.0, 1.5, 60, Consonant::kVoiceless});
    if (std::isnan(c.expected)) {
      EXPECT_FALSE(run);
    } else {
      ASSERT_TRUE(run) << c.expected;
      EXPECT_NEAR(*run, c.expected, 1e-6);
    }
    EXPECT_FALSE(MeasureVoicelessRun(track, {1.0, 1.5, 60, Consonant::kVoiced}));
  }
}

constexpr double kRate = 24000.0;

// A sum of sines (Hz, amplitude, phase) over [from, to) of a signal
// `seconds` long.
Signal Sines(double seconds, std::vector<std::array<double, 3>> parts, double from = 0, double to = 1e9) {
  Signal s;
  s.rate = kRate;
  s.samples.resize(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    if (t < from || t >= to) continue;
    double v = 0;
    for (const auto& [hz, amplitude, phase] : parts) v += amplitude * std::sin(2 * kPi * hz * t + phase);
    s.samples[i] = static_cast<float>(v);
  }
  return s;
}

TEST(PitchBehaviour, TrackerTimingAndUnvoicedGap) {
  // A voice-like tone stepping from 220 to 330 Hz at 0.5 s (phase kept),
  // with a 100 ms noise burst (a voiceless consonant) from 1.0 s.
  Signal s;
  s.rate = kRate;
  double phase = 0;
  std::uint32_t state = 3;
  for (int i = 0; i < static_cast<int>(1.5 * kRate); ++i) {
    const double t = i / kRate;
    phase += 2 * kPi * (t < 0.5 ? 220.0 : 330.0) / kRate;
    double v = 0;
    for (int h = 1; h <= 5; ++h) v += 0.3 / h * std::sin(h * phase);
    if (t >= 1.0 && t < 1.1) {
      state = state * 1664525u + 1013904223u;
      v = 0.2 * ((state >> 8) / 16777216.0 - 0.5);
    }
    s.samples.push_back(static_cast<float>(v));
  }
  const PitchTrack track = TrackBehaviourPitch(s, -60.0);
  // Where the track crosses the middle of the step (between the voiced
  // frames on either side, in log frequency) is where the step is.
  const double middle = std::sqrt(220.0 * 330.0);
  double crossing = NAN;
  long below = -1;
  for (long k = 0; k < static_cast<long>(track.f0.size()) && std::isnan(crossing); ++k) {
    const double f = track.f0[static_cast<std::size_t>(k)];
    if (f <= 0) continue;
    if (f >= middle && below >= 0) {
      const double before = track.f0[static_cast<std::size_t>(below)];
      crossing = (static_cast<double>(below) + static_cast<double>(k - below) * std::log(middle / before) / std::log(f / before)) * track.hop;
    }
    if (f < middle) below = k;
  }
  EXPECT_NEAR(crossing, 0.5, 0.011);
  const auto run = MeasureVoicelessRun(track, {1.1, 1.5, 57, Consonant::kVoiceless});
  ASSERT_TRUE(run);
  EXPECT_NEAR(*run, 0.1, 0.02);
}

TEST(PitchBehaviour, LoudnessAndTruePeak) {
  // A 1 kHz sine reads 3.01 dB below its peak level; blocks under -70 LUFS
  // and those 10 LU below the rest leave the figure alone.
  const double tone = 20.0 * std::log10(0.1) - 3.01;
  EXPECT_NEAR(IntegratedLoudness(Sines(5.0, {{1000.0, 0.1, 0.0}})), tone, 0.1);
  // Five seconds of the tone in ten: the silent blocks are gated out; of the
  // three blocks over its end (3/4, 1/2 and 1/4 of the tone) none is.
  const double withEnd = tone + 10.0 * std::log10((47.0 + 1.5) / 50.0);
  Signal withSilence = Sines(10.0, {{1000.0, 0.1, 0.0}}, 0.0, 5.0);
  EXPECT_NEAR(IntegratedLoudness(withSilence), withEnd, 0.05);
  Signal withQuiet = withSilence;
  const Signal quiet = Sines(10.0, {{1000.0, 0.1 / 31.6, 0.0}}, 5.0);
  for (std::size_t i = 0; i < quiet.samples.size(); ++i) withQuiet.samples[i] += quiet.samples[i];
  EXPECT_NEAR(IntegratedLoudness(withQuiet), withEnd, 0.05);
  // Low frequencies count less (the K-weighting's high-pass), high ones more
  // (its shelf): at 24 kHz, libebur128 reads -31.96 LUFS at 30 Hz and
  // -19.62 at 8 kHz.
  EXPECT_NEAR(IntegratedLoudness(Sines(5.0, {{30.0, 0.1, 0.0}})), -31.96, 0.1);
  EXPECT_NEAR(IntegratedLoudness(Sines(5.0, {{8000.0, 0.1, 0.0}})), -19.62, 0.1);
  Signal silence = Sines(2.0, {});
  EXPECT_EQ(IntegratedLoudness(silence), -200.0);

  // A quarter of the rate at 45 degrees: every sample at 0.707 of the peak.
  EXPECT_NEAR(TruePeakDb(Sines(1.0, {{kRate / 4, 0.5, kPi / 4}})), 20.0 * std::log10(0.5), 0.2);
  EXPECT_NEAR(TruePeakDb(Sines(1.0, {{997.0, 0.25, 0.3}})), 20.0 * std::log10(0.25), 0.05);
}

}  // namespace
}  // namespace lirabell::measure
