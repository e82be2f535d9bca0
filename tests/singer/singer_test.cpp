// The natural singer heard as a listener would: a long note holds one vowel
// at one level, the pitch lands where the note and its bend say whatever the
// recording's own pitch, the consonant comes before the beat, a legato join
// has no gap, an unvoiced consonant keeps its own pitch, vibrato comes and
// goes with its setting; and recordings or notes that make no sense give a
// plain result.
#include "singer/singer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "singer/breaths.h"
#include "singer/soft_limiter.h"
#include "singer/pitch_model.h"
#include "singer/psola.h"
#include "singer/voice_loudness.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell::singer {
namespace {

constexpr double kRate = 44100;

double NoteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// A small random source, the same every run.
struct Noise {
  std::uint32_t state = 12345;
  double Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
  }
};

// A sung syllable: `consonant` seconds of hiss, then a vowel (a pulse train
// through two formant resonators) at `hz` with an attack and a decay of its
// own, `seconds` long in all.
std::vector<float> Syllable(double hz, double seconds, double consonant) {
  const auto total = static_cast<std::size_t>(seconds * kRate);
  const auto hiss = static_cast<std::size_t>(consonant * kRate);
  std::vector<float> out(total, 0.0f);
  Noise noise;
  double previous = 0;
  for (std::size_t i = 0; i < hiss && i < total; ++i) {
    const double n = noise.Next();
    out[i] = static_cast<float>(0.25 * (n - previous));  // bright, like s
    previous = n;
  }
  // Resonators at 700 and 1200 Hz.
  struct Resonator {
    double a1, a2, y1 = 0, y2 = 0;
    Resonator(double f, double bw) {
      const double r = std::exp(-std::numbers::pi * bw / kRate);
      a1 = 2 * r * std::cos(2 * std::numbers::pi * f / kRate);
      a2 = -r * r;
    }
    double Step(double x) {
      const double y = x + a1 * y1 + a2 * y2;
      y2 = y1;
      y1 = y;
      return y;
    }
  } f1(700, 90), f2(1200, 110);
  double phase = 0;
  const std::size_t vowel = total - std::min(total, hiss);
  for (std::size_t i = 0; i < vowel; ++i) {
    phase += hz / kRate;
    double pulse = 0;
    if (phase >= 1) {
      phase -= 1;
      pulse = 1;
    }
    const double t = static_cast<double>(i) / kRate;
    const double left = static_cast<double>(vowel - i) / kRate;
    const double envelope = std::min({1.0, t / 0.03, left / 0.08});
    out[hiss + i] = static_cast<float>(0.02 * envelope * (f1.Step(pulse) + 0.6 * f2.Step(pulse)));
  }
  return out;
}

std::vector<std::uint8_t> WavOf(const std::vector<float>& wave) {
  std::vector<std::int16_t> pcm;
  for (float v : wave) pcm.push_back(static_cast<std::int16_t>(std::clamp(std::lround(v * 32767.0), -32768L, 32767L)));
  return test::MakeWav(pcm);
}

// A voice folder of recordings and the singer's results.
class Singing {
 public:
  void Add(const std::string& file, const std::vector<float>& wave) { test::WriteBytes(dir_.File(file), WavOf(wave)); }
  void AddTiming(const std::string& text) { test::WriteText(dir_.File(kTimingFileName), text); }
  void AddText(const std::string& file, const std::string& text) { test::WriteText(dir_.File(file), text); }

  // Sings the notes into `seconds` of silence; the left channel as floats.
  std::vector<float> Sing(const std::vector<SingerNote>& notes, double seconds, const SingerSettings& settings = {},
                          const SongControls& controls = {}) {
    SampleCache samples(dir_.path());
    WaveData output;
    EXPECT_TRUE(CreateSilentOutput(output, static_cast<std::uint32_t>(seconds * kRate)));
    sung = SingNotes(notes, controls, settings, samples, output, 2);
    std::vector<float> left(output.data.size() / 4);
    extremes = 0;
    for (std::size_t f = 0; f < left.size(); ++f) {
      const auto v = static_cast<std::int16_t>(output.data[4 * f] | (output.data[4 * f + 1] << 8));
      if (v == 32767 || v == -32768) ++extremes;
      left[f] = static_cast<float>(v / 32768.0);
    }
    return left;
  }

  std::vector<bool> sung;
  int extremes = 0;  // samples at full scale (clipped)

 private:
  test::TempDir dir_;
};

SingerNote NoteAt(double start, double end, int note, const std::string& file, int sampleNote = 57) {
  SingerNote n;
  n.startUs = static_cast<std::int64_t>(start * 1e6);
  n.endUs = static_cast<std::int64_t>(end * 1e6);
  n.note = note;
  n.sampleFile = file;
  n.sampleNote = sampleNote;
  // The syllable its recording's name spells (the test voices' "sa" is an s).
  n.onset = file.starts_with("sa") ? Onset::kFricative : file.starts_with("a") ? Onset::kVowel : Onset::kUnknown;
  return n;
}

// A voice that holds every note dead on its pitch: no vibrato, drift,
// overshoot or preparation.
SingerSettings NoVibrato() {
  SingerSettings s;
  s.vibratoCents = 0;
  s.fluctuationCents = 0;
  s.overshootPercent = 0;
  s.preparationCents = 0;
  return s;
}

double Rms(const std::vector<float>& x, double from, double to) {
  const auto a = static_cast<std::size_t>(std::max(0.0, from) * kRate);
  const auto b = std::min(x.size(), static_cast<std::size_t>(to * kRate));
  double sum = 0;
  for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(x[i]) * x[i];
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

double Db(double ratio) { return 20 * std::log10(std::max(ratio, 1e-12)); }

// f0 of 40 ms around `t` (a YIN-style difference function); 0 unvoiced.
double F0At(const std::vector<float>& x, double t) {
  const std::size_t window = 1200, maxLag = 600, minLag = 40;
  const auto centre = static_cast<std::size_t>(t * kRate);
  if (centre < window / 2 || centre + window / 2 + maxLag >= x.size()) return 0;
  const std::size_t s = centre - window / 2;
  std::vector<double> d(maxLag + 2, 0.0), norm(maxLag + 2, 1.0);
  double running = 0;
  for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
    for (std::size_t j = 0; j < window; ++j) {
      const double e = x[s + j] - x[s + j + lag];
      d[lag] += e * e;
    }
    running += d[lag];
    norm[lag] = running > 0 ? d[lag] * static_cast<double>(lag) / running : 1;
  }
  // The deepest dip, or a shorter one nearly as deep (the period, not a multiple).
  std::size_t best = minLag;
  for (std::size_t lag = minLag; lag < maxLag; ++lag)
    if (norm[lag] < norm[best]) best = lag;
  if (norm[best] >= 0.25) return 0;
  for (std::size_t lag = minLag; lag < best; ++lag) {
    if (norm[lag] < norm[best] + 0.04 && norm[lag] <= norm[lag - 1] && norm[lag] <= norm[lag + 1]) {
      best = lag;
      break;
    }
  }
  const double a = norm[best - 1], b = norm[best], c = norm[best + 1];
  const double den = a - 2 * b + c;
  return kRate / (static_cast<double>(best) + (den > 0 ? 0.5 * (a - c) / den : 0));
}

double Cents(double hz, double note) { return 1200 * std::log2(hz / NoteHz(note)); }

TEST(Singer, ALongNoteFromAShortRecordingHoldsOneVowelAtOneLevel) {
  Singing singing;
  singing.Add("a.wav", Syllable(NoteHz(57), 0.4, 0.0));
  const std::vector<float> out = singing.Sing({NoteAt(0.5, 3.5, 57, "a.wav")}, 4.5, NoVibrato());
  ASSERT_TRUE(singing.sung[0]);
  // Every 100 ms from just after the attack to the end: one level (the
  // recording's own decay is not heard) and one pitch.
  const double reference = Rms(out, 1.5, 2.5);
  ASSERT_GT(reference, 0.005);
  for (double t = 0.6; t < 3.4; t += 0.1) {
    SCOPED_TRACE(t);
    EXPECT_NEAR(Db(Rms(out, t, t + 0.1) / reference), 0.0, 1.5);
    EXPECT_NEAR(Cents(F0At(out, t + 0.05), 57), 0.0, 10.0);
  }
  // And it ends with the note (a short release), not 3 s of silence after 0.4 s.
  EXPECT_LT(Rms(out, 3.6, 4.4), reference * 0.01);
}

TEST(Singer, SingsInTuneWhateverTheRecordingsOwnPitch) {
  // A recording 30 cents flat of the note it says, sung at that note and at
  // others: the f0 is the note's.
  Singing singing;
  singing.Add("flat.wav", Syllable(NoteHz(57 - 0.3), 0.6, 0.0));
  for (int note : {57, 50, 64, 69}) {
    SCOPED_TRACE(note);
    const std::vector<float> out = singing.Sing({NoteAt(0.2, 1.2, note, "flat.wav")}, 1.6, NoVibrato());
    for (double t : {0.5, 0.7, 1.0}) EXPECT_NEAR(Cents(F0At(out, t), note), 0.0, 8.0) << t;
  }
}

TEST(Singer, FollowsTheSongsPitchBends) {
  Singing singing;
  singing.Add("a.wav", Syllable(NoteHz(57), 0.5, 0.0));
  SongControls controls;
  controls.bends = {{0, 0.0}, {1000000, 2.0}, {1500000, -1.0}};
  const std::vector<float> out = singing.Sing({NoteAt(0.2, 2.0, 57, "a.wav")}, 2.4, NoVibrato(), controls);
  EXPECT_NEAR(Cents(F0At(out, 0.7), 57), 0.0, 8.0);
  EXPECT_NEAR(Cents(F0At(out, 1.25), 57), 200.0, 8.0);
  EXPECT_NEAR(Cents(F0At(out, 1.75), 57), -100.0, 8.0);
  // Not followed when asked not to.
  SingerSettings ignore = NoVibrato();
  ignore.followBends = false;
  const std::vector<float> plain = singing.Sing({NoteAt(0.2, 2.0, 57, "a.wav")}, 2.4, ignore, controls);
  EXPECT_NEAR(Cents(F0At(plain, 1.25), 57), 0.0, 8.0);
}

TEST(Singer, TheConsonantStartsBeforeTheNoteSoTheVowelLandsOnTheBeat) {
  Singing singing;
  singing.Add("sa.wav", Syllable(NoteHz(57), 0.6, 0.1));
  const std::vector<float> out = singing.Sing({NoteAt(1.0, 1.8, 57, "sa.wav")}, 2.2, NoVibrato());
  const double vowel = Rms(out, 1.2, 1.6);
  EXPECT_LT(Rms(out, 0.5, 0.88), vowel * 0.01);        // nothing long before
  EXPECT_GT(Rms(out, 0.91, 0.99), vowel * 0.1);        // the hiss just before the beat
  EXPECT_EQ(F0At(out, 0.95), 0.0);                     // unvoiced there
  EXPECT_NEAR(Cents(F0At(out, 1.05), 57), 0.0, 15.0);  // the vowel from the beat
  // Timing that puts the beat inside the hiss (a voice whose every recording
  // has the same numbers) still has the vowel land on the beat.
  singing.AddTiming("sa.wav,10,30,20\r\n");
  const std::vector<float> timed = singing.Sing({NoteAt(1.0, 1.8, 57, "sa.wav")}, 2.2, NoVibrato());
  EXPECT_EQ(F0At(timed, 0.95), 0.0);
  EXPECT_NEAR(Cents(F0At(timed, 1.05), 57), 0.0, 15.0);
}

TEST(Singer, ALegatoJoinHasNoGapAndGlides) {
  Singing singing;
  singing.Add("a.wav", Syllable(NoteHz(57), 0.4, 0.0));
  singing.Add("sa.wav", Syllable(NoteHz(57), 0.4, 0.06));
  const std::vector<float> out =
      singing.Sing({NoteAt(0.3, 1.0, 57, "a.wav"), NoteAt(1.0, 1.7, 62, "sa.wav")}, 2.0, NoVibrato());
  const double level = Rms(out, 0.5, 0.8);
  for (double t = 0.8; t < 1.2; t += 0.01) EXPECT_GT(Rms(out, t, t + 0.01), level * 0.05) << t;
  // Between the two notes around the join, on each note away from it.
  EXPECT_NEAR(Cents(F0At(out, 0.7), 57), 0.0, 10.0);
  EXPECT_NEAR(Cents(F0At(out, 1.4), 62), 0.0, 10.0);
  // A melisma note goes on with the vowel and glides too.
  SingerNote held = NoteAt(1.0, 1.7, 60, "");
  held.holdsVowel = true;
  const std::vector<float> melisma = singing.Sing({NoteAt(0.3, 1.0, 57, "a.wav"), held}, 2.0, NoVibrato());
  EXPECT_TRUE(singing.sung[1]);
  // Past halfway by the note's start (a singer moves before the beat), not yet there 60 ms before it.
  EXPECT_GT(Cents(F0At(melisma, 1.0), 57), 150.0);
  EXPECT_LT(Cents(F0At(melisma, 0.94), 57), 250.0);
  EXPECT_NEAR(Cents(F0At(melisma, 1.4), 60), 0.0, 10.0);
  for (double t = 0.8; t < 1.2; t += 0.01) EXPECT_GT(Rms(melisma, t, t + 0.01), level * 0.3) << t;
}

// The median cents from the note over the voiced 5 ms steps of a note's middle 60 %.
double MiddleCents(const std::vector<float>& x, double start, double end, double note) {
  std::vector<double> cents;
  for (double t = start + 0.2 * (end - start); t <= end - 0.2 * (end - start); t += 0.005)
    if (const double hz = F0At(x, t); hz > 0) cents.push_back(Cents(hz, note));
  if (cents.empty()) return 1e9;
  std::nth_element(cents.begin(), cents.begin() + static_cast<std::ptrdiff_t>(cents.size() / 2), cents.end());
  return cents[cents.size() / 2];
}

// The pitch curve of legato notes (no recordings needed: the curve is what the voice follows).
std::vector<float> CurveOf(const std::vector<SingerNote>& notes, const SingerSettings& settings, double seconds) {
  SampleKnowledge k;
  k.wave.assign(44100, 0.1f);
  k.soundEnd = 44100;
  const std::vector<const SampleKnowledge*> knowledge(notes.size(), &k);
  const std::vector<SungUnit> units = PlanUnits(notes, knowledge, 1000000000);
  return PitchCurve(notes, units, {}, settings, SecondsToSamples(seconds)).values();
}

double CurveAt(const std::vector<float>& curve, double seconds) {
  return curve[std::min(curve.size() - 1, static_cast<std::size_t>(seconds / kCurveStepSeconds))];
}

TEST(Singer, ShortLegatoNotesAreSungInTuneThroughTheirConsonants) {
  // Joins into a vowel and into an unvoiced consonant (60 ms of hiss before
  // the beat), on notes as short as 167 ms: every note's middle is in tune.
  Singing singing;
  singing.Add("a.wav", Syllable(NoteHz(57), 0.4, 0.0));
  singing.Add("sa.wav", Syllable(NoteHz(57), 0.4, 0.06));
  struct Case {
    const char* next;
    int interval;
    double noteSeconds;
  };
  for (const Case& c : {Case{"a.wav", 2, 0.6}, Case{"sa.wav", 3, 0.6}, Case{"a.wav", 7, 0.4}, Case{"sa.wav", -9, 0.4},
                        Case{"a.wav", 2, 0.167}, Case{"sa.wav", 2, 0.167}, Case{"sa.wav", -3, 0.2}}) {
    SCOPED_TRACE(std::string(c.next) + " " + std::to_string(c.interval) + " " + std::to_string(c.noteSeconds));
    std::vector<SingerNote> notes;
    const double first = 0.4;
    for (int i = 0; i < 4; ++i)
      notes.push_back(NoteAt(first + i * c.noteSeconds, first + (i + 1) * c.noteSeconds, 57 + (i % 2) * c.interval,
                             i == 0 ? "a.wav" : c.next));
    const std::vector<float> out = singing.Sing(notes, first + 4 * c.noteSeconds + 0.5, NoVibrato());
    for (int i = 0; i < 4; ++i) {
      const double start = first + i * c.noteSeconds;
      EXPECT_NEAR(MiddleCents(out, start, start + c.noteSeconds, 57 + (i % 2) * c.interval), 0.0, 30.0) << "note " << i;
    }
  }
}

TEST(PitchCurve, ALegatoJoinMovesBeforeTheBeatOvershootsAndIsPrepared) {
  // Up and down by `interval` every 0.6 s: each join's midpoint comes before
  // the next note's start, the voice overshoots the new note and then
  // settles on it, and before leaving it dips against the leap.
  for (int interval : {2, 5, -3}) {
    SCOPED_TRACE(interval);
    std::vector<SingerNote> notes;
    for (int i = 0; i < 6; ++i) notes.push_back(NoteAt(0.5 + 0.6 * i, 1.1 + 0.6 * i, 60 + (i % 2) * interval, "a"));
    SingerSettings settings = NoVibrato();
    settings.overshootPercent = 25;
    settings.preparationCents = 30;
    const std::vector<float> curve = CurveOf(notes, settings, 4.5);
    for (int i = 1; i < 6; ++i) {
      SCOPED_TRACE(i);
      const double join = 0.5 + 0.6 * i;
      const double from = 60 + ((i - 1) % 2) * interval, to = 60 + (i % 2) * interval;
      auto share = [&](double t) { return (CurveAt(curve, t) - from) / (to - from); };
      // The midpoint between 100 ms and 15 ms before the beat.
      double midpoint = 1;
      for (double t = join - 0.3; t < join + 0.2 && midpoint == 1; t += 0.001)
        if (share(t) >= 0.5) midpoint = t - join;
      EXPECT_GT(midpoint, -0.1);
      EXPECT_LT(midpoint, -0.015);
      // Past the new note within 200 ms, then on it in the note's middle.
      double most = 0, dip = 0;
      for (double t = join; t < join + 0.2; t += 0.001) most = std::max(most, share(t) - 1);
      for (double t = join - 0.3; t < join - 0.05; t += 0.001) dip = std::min(dip, share(t));
      EXPECT_GT(most * std::abs(interval) * 100, 5.0);
      EXPECT_NEAR(CurveAt(curve, join + 0.38), to, 0.1);
      EXPECT_LT(dip * std::abs(interval) * 100, -5.0);
    }
    // None of it when set to 0: the curve never leaves the span of the two notes.
    const std::vector<float> plain = CurveOf(notes, NoVibrato(), 4.5);
    for (double t = 0.6; t < 3.5; t += 0.001) {
      EXPECT_GE(CurveAt(plain, t), std::min(60, 60 + interval) - 1e-3) << t;
      EXPECT_LE(CurveAt(plain, t), std::max(60, 60 + interval) + 1e-3) << t;
    }
  }
}

TEST(PitchCurve, WiderIntervalsMoveSlowerAndShortNotesKeepTheirMiddle) {
  auto rise = [](int interval, double noteSeconds) {
    const std::vector<SingerNote> notes = {NoteAt(0.5, 0.5 + noteSeconds, 60, "a"),
                                           NoteAt(0.5 + noteSeconds, 0.5 + 2 * noteSeconds, 60 + interval, "a")};
    const std::vector<float> curve = CurveOf(notes, NoVibrato(), 0.5 + 2 * noteSeconds + 0.5);
    double t10 = -1, t90 = -1;
    for (double t = 0.5; t < 0.5 + 2 * noteSeconds; t += 0.001) {
      const double share = (CurveAt(curve, t) - 60) / interval;
      if (t10 < 0 && share >= 0.1) t10 = t;
      if (t90 < 0 && share >= 0.9) t90 = t;
    }
    return t90 - t10;
  };
  EXPECT_LT(rise(1, 0.6), rise(7, 0.6));
  EXPECT_GT(rise(1, 0.6), 0.03);
  EXPECT_LT(rise(7, 0.6), 0.12);
  // A 120 ms note: the move takes at most half of it.
  EXPECT_LE(rise(7, 0.12), 0.061);
}

TEST(PitchCurve, DriftAndEachNotesErrorAreTheSongsOwnEveryRun) {
  std::vector<SingerNote> notes;
  for (int i = 0; i < 8; ++i) notes.push_back(NoteAt(0.5 + 0.8 * i, 1.3 + 0.8 * i, 60 + i % 3, "a"));
  SingerSettings settings = NoVibrato();
  settings.fluctuationCents = 16;
  const std::vector<float> once = CurveOf(notes, settings, 7.5);
  EXPECT_EQ(once, CurveOf(notes, settings, 7.5));
  // It moves (a held note is not one value), by about what was asked, and
  // differently in another song.
  double sum = 0, squares = 0;
  int count = 0;
  for (int i = 0; i < 8; ++i) {
    for (double t = 0.75 + 0.8 * i; t < 1.2 + 0.8 * i; t += 0.001, ++count) {
      const double cents = 100 * (CurveAt(once, t) - (60 + i % 3));
      sum += cents;
      squares += cents * cents;
    }
  }
  const double rms = std::sqrt(squares / count);
  EXPECT_GT(rms, 5.0);
  EXPECT_LT(rms, 40.0);
  std::vector<SingerNote> other = notes;
  other[3].note += 1;
  const std::vector<float> changed = CurveOf(other, settings, 7.5);
  EXPECT_NE(CurveAt(changed, 1.0) - CurveAt(once, 1.0), 0.0f);
}

TEST(TransitionShape, RisesInTheTimeAskedAndOvershootsByTheShareAsked) {
  for (double overshoot : {0.0, 0.1, 0.3}) {
    for (double rise : {0.04, 0.1}) {
      SCOPED_TRACE(std::to_string(overshoot) + " " + std::to_string(rise));
      const TransitionShape shape(overshoot, rise);
      double t10 = -1, t90 = -1, peak = 0;
      for (double t = 0; t < 2; t += 0.0001) {
        const double y = shape.At(t);
        if (t10 < 0 && y >= 0.1) t10 = t;
        if (t90 < 0 && y >= 0.9) t90 = t;
        peak = std::max(peak, y);
      }
      EXPECT_NEAR(t90 - t10, rise, 0.003);
      EXPECT_NEAR(peak - 1, overshoot, 0.01);
      EXPECT_NEAR(shape.At(shape.MidpointSeconds()), 0.5, 0.01);
      EXPECT_EQ(shape.At(-0.1), 0.0);
      EXPECT_EQ(shape.At(5.0), 1.0);
    }
  }
}

TEST(Singer, AnUnvoicedConsonantIsNotPitchShifted) {
  Singing singing;
  const std::vector<float> source = Syllable(NoteHz(57), 0.6, 0.12);
  singing.Add("sa.wav", source);
  // An octave above the recording: the hiss comes out sample for sample.
  const std::vector<float> out = singing.Sing({NoteAt(1.0, 1.8, 69, "sa.wav")}, 2.2, NoVibrato());
  const auto first = std::find_if(out.begin(), out.end(), [](float v) { return std::abs(v) > 1e-4f; });
  ASSERT_NE(first, out.end());
  const auto at = static_cast<std::size_t>(first - out.begin());
  // 40 ms from 20 ms in (past the fade), against the recording at half
  // level, wherever in its first 20 ms the sung consonant starts.
  const std::size_t lead = static_cast<std::size_t>(0.02 * kRate);
  const std::size_t span = static_cast<std::size_t>(0.04 * kRate);
  double a = 0;
  for (std::size_t i = lead; i < lead + span; ++i) a += out[at + i] * out[at + i];
  double best = 0;
  for (std::size_t shift = 0; shift < lead; ++shift) {
    double d = 0, bb = 0;
    for (std::size_t i = lead; i < lead + span; ++i) {
      d += out[at + i] * source[i + shift];
      bb += source[i + shift] * source[i + shift];
    }
    best = std::max(best, d / std::sqrt(a * bb));
  }
  EXPECT_GT(best, 0.95);
  EXPECT_NEAR(Cents(F0At(out, 1.3), 69), 0.0, 10.0);
}

TEST(Singer, VibratoOnLongNotesAsSetAndAFlatPitchWhenOff) {
  Singing singing;
  singing.Add("a.wav", Syllable(NoteHz(57), 0.5, 0.0));
  struct Case {
    double cents;
    double onsetMs;
    double minSwing, maxSwing;  // peak to peak, cents, over the held part
  };
  // Each note's depth is its own, within a quarter of the setting.
  for (const Case& c : {Case{30, 100, 35, 90}, Case{0, 100, 0, 6}, Case{80, 100, 100, 220}, Case{80, 400, 100, 220}}) {
    SCOPED_TRACE(std::to_string(c.cents) + " " + std::to_string(c.onsetMs));
    SingerSettings settings = NoVibrato();
    settings.vibratoCents = c.cents;
    settings.vibratoOnsetMs = c.onsetMs;
    const std::vector<float> out = singing.Sing({NoteAt(0.2, 2.2, 57, "a.wav")}, 2.6, settings);
    double low = 1e9, high = -1e9;
    for (double t = 1.0; t < 2.0; t += 0.01) {
      const double cents = Cents(F0At(out, t), 57);
      low = std::min(low, cents);
      high = std::max(high, cents);
    }
    EXPECT_GE(high - low, c.minSwing);
    EXPECT_LE(high - low, c.maxSwing);
    // Not before its onset (at least 0.7 of the setting).
    double early = 0;
    for (double t = 0.22; t < 0.2 + 0.7 * c.onsetMs / 1000 - 0.02; t += 0.005)
      early = std::max(early, std::abs(Cents(F0At(out, t), 57)));
    EXPECT_LT(early, 8.0);
  }
}

TEST(Singer, RecordingsThatCannotBeSungWellGiveAPlainResult) {
  struct Case {
    const char* what;
    std::vector<float> wave;
    bool sung;
  };
  std::vector<float> noise(22050);
  Noise n;
  for (float& v : noise) v = static_cast<float>(0.5 * n.Next());
  std::vector<float> onePeriod(200);
  for (std::size_t i = 0; i < onePeriod.size(); ++i)
    onePeriod[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * static_cast<double>(i) / 200.0));
  std::vector<float> clipped = Syllable(NoteHz(57), 0.5, 0.0);
  for (float& v : clipped) v = std::clamp(v * 40.0f, -1.0f, 1.0f);
  std::vector<float> unvoiced = Syllable(NoteHz(57), 0.3, 0.3);
  const std::vector<Case> cases = {{"silent", std::vector<float>(22050, 0.0f), false},
                                   {"noise", noise, true},
                                   {"one period", onePeriod, true},
                                   {"clipped", clipped, true},
                                   {"unvoiced", unvoiced, true},
                                   {"empty of samples", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Singing singing;
    singing.Add("x.wav", c.wave);
    const std::vector<float> out = singing.Sing({NoteAt(0.2, 1.5, 60, "x.wav"), NoteAt(1.5, 1.6, 64, "x.wav")}, 2.0);
    EXPECT_EQ(singing.sung[0], c.sung);
    EXPECT_EQ(singing.extremes, 0);
    if (!c.sung) {
      EXPECT_EQ(Rms(out, 0, 2), 0.0);
    }
  }
}

TEST(Singer, OddTimingBendsAndNoteLengthsStayInBounds) {
  Singing singing;
  singing.Add("a.wav", Syllable(NoteHz(57), 0.4, 0.05));
  singing.Add("b.wav", Syllable(NoteHz(57), 0.4, 0.05));
  singing.Add("c.wav", Syllable(NoteHz(57), 0.4, 0.05));
  // Timing outside the file, in the wrong order, not numbers.
  singing.AddTiming("a.wav,99999,-50,1e300\r\nb.wav,300,10,-20\r\nc.wav,x,1,2\r\n");
  SongControls controls;
  for (std::int64_t us = 0; us < 3000000; us += 200) controls.bends.push_back({us, (us / 200 % 2) ? 24.0 : -24.0});
  // A note of no length, one ending after the output, overlapping notes.
  const std::vector<float> out = singing.Sing({NoteAt(0.1, 0.1, 60, "a.wav"), NoteAt(0.3, 1.0, 60, "b.wav"),
                                               NoteAt(0.5, 0.9, 72, "c.wav"), NoteAt(1.5, 9.0, 65, "a.wav")},
                                              2.0, SingerSettings{}, controls);
  EXPECT_EQ(singing.extremes, 0);
  EXPECT_TRUE(singing.sung[1]);
  EXPECT_TRUE(singing.sung[3]);
  // The last note is sung to its end and its release: the output grew.
  EXPECT_NEAR(static_cast<double>(out.size()) / kRate, 9.0 + kReleaseSeconds, 0.01);
  EXPECT_GT(Rms(out, 8.0, 8.9), 0.001);
}

TEST(Singer, ATenMinuteNoteIsHeldToTheEnd) {
  Singing singing;
  singing.Add("a.wav", Syllable(NoteHz(57), 0.4, 0.0));
  const std::vector<float> out = singing.Sing({NoteAt(0.1, 600.1, 57, "a.wav")}, 601);
  const double level = Rms(out, 1.0, 2.0);
  EXPECT_GT(level, 0.005);
  EXPECT_NEAR(Db(Rms(out, 599.0, 600.0) / level), 0.0, 1.5);
  EXPECT_EQ(singing.extremes, 0);
}

TEST(SoftLimit, PassesQuietSamplesAndBendsLoudOnesUnderFullScale) {
  EXPECT_EQ(SoftLimit(0.5), 0.5);
  EXPECT_EQ(SoftLimit(-0.7), -0.7);
  double last = 0;
  for (double x = 0; x < 20; x += 0.01) {
    const double y = SoftLimit(x);
    EXPECT_GE(y, last);
    EXPECT_LT(y, 1.0);
    EXPECT_EQ(SoftLimit(-x), -y);
    last = y;
  }
  EXPECT_EQ(ToSample16(1e9), ToSample16(5.0));
  EXPECT_LT(ToSample16(1e9), 32767);
  EXPECT_GT(ToSample16(-1e9), -32768);
  EXPECT_EQ(ToSample16(std::nan("")), 0);
}

TEST(TimingText, ReadsEachWellFormedLine) {
  const auto timings = ParseTimingText("0001.wav,50.000,60.5,30\r\nbad line\r\n0002.wav,1,2\r\n0003.wav,a,2,3\n0004.wav,-5,7,8\n");
  ASSERT_EQ(timings.size(), 2u);
  EXPECT_EQ(timings.at("0001.wav").consonantMs, 50.0);
  EXPECT_EQ(timings.at("0001.wav").preutteranceMs, 60.5);
  EXPECT_EQ(timings.at("0001.wav").overlapMs, 30.0);
  EXPECT_EQ(timings.at("0004.wav").consonantMs, -5.0);
}

TEST(PlanUnits, ConsonantBeforeTheBeatShortenedForShortNotesAndLegatoHeldToTheNext) {
  SampleKnowledge k;
  k.wave.assign(44100, 0.1f);
  k.soundStart = 0;
  k.soundEnd = 44100;
  k.vowelStart = 5292;  // a 120 ms consonant
  const std::vector<SingerNote> notes = {NoteAt(1.0, 1.5, 60, "k"), NoteAt(1.5, 1.55, 62, "k"),
                                         NoteAt(1.55, 2.0, 64, "k"), NoteAt(3.0, 3.5, 64, "k")};
  const std::vector<const SampleKnowledge*> knowledge(notes.size(), &k);
  const std::vector<SungUnit> units = PlanUnits(notes, knowledge, 1000000);
  ASSERT_EQ(units.size(), 4u);
  EXPECT_EQ(units[0].begin, 44100 - 5292);            // the whole consonant before the beat
  EXPECT_EQ(units[1].beat - units[1].begin, 2205);    // a 50 ms note: a 50 ms consonant
  EXPECT_EQ(units[1].sourceBegin, 5292 - 2205);       // the consonant's end, not its start
  EXPECT_LE(units[2].beat - units[2].begin, 2205 / 2 + 1);  // not over most of the note before
  EXPECT_EQ(units[0].end, units[1].begin + units[1].fadeIn);    // legato: held into the next
  EXPECT_TRUE(units[0].legatoAfter);
  EXPECT_FALSE(units[2].legatoAfter);
  EXPECT_EQ(units[2].end, MicrosecondsToSamples(2000000) + SecondsToSamples(kReleaseSeconds));
  EXPECT_EQ(units[3].begin, MicrosecondsToSamples(3000000) - 5292);
}

TEST(PlanUnits, TheVowelsOnsetIsWhereTheVoicingThatReachesItBegins) {
  // A 100 ms consonant before the vowel: unvoiced (s), voiced (n), or
  // unvoiced with the vowel devoiced for its first 50 ms (su).
  struct Case {
    const char* what;
    double voicedFromSeconds;   // in the recording
    double onsetAfterBeat;      // expected, seconds after the beat (negative: before)
  };
  // (A voiced consonant of 100 ms is sung at most 1.4 times the usual 55 ms.)
  for (const Case& c : {Case{"s", 0.1, 0.0}, Case{"n", 0.0, -1.4 * kVoicedConsonantSeconds}, Case{"su", 0.15, 0.05}}) {
    SCOPED_TRACE(c.what);
    SampleKnowledge k;
    k.wave.assign(44100, 0.1f);
    k.soundEnd = 44100;
    k.vowelStart = 4410;
    k.voicing.assign(44100 / SampleKnowledge::kFrameHop + 1, 0.0f);
    for (std::size_t f = 0; f < k.voicing.size(); ++f)
      if (static_cast<double>(f * SampleKnowledge::kFrameHop) >= c.voicedFromSeconds * kRate) k.voicing[f] = 1.0f;
    const std::vector<SingerNote> notes = {NoteAt(1.0, 1.5, 60, "x")};
    const std::vector<SungUnit> units = PlanUnits(notes, {&k}, 1000000);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_NEAR(static_cast<double>(units[0].voicedFrom - units[0].beat) / kRate, c.onsetAfterBeat, 0.006);
  }
}

TEST(PlanUnits, ConsonantsLastAsASingersDo) {
  // A recording's consonant (voiceless or voiced, of its own length) as sung
  // after a rest: its length before the beat, and where in the recording the
  // unit starts.
  struct Case {
    const char* what;
    double recorded;  // seconds of consonant before the vowel
    bool voiced;
    double sung;      // seconds before the beat
    double rate;      // recording per output sample in the consonant
    Onset onset = Onset::kUnknown;  // of the syllable; unknown: told by the voicing
  };
  const double voiceless = kVoicelessConsonantSeconds, voiced = kVoicedConsonantSeconds;
  for (const Case& c : {Case{"a short k: its noise backwards first, clear of the voice", 0.04, false, 0.07, 1.0, Onset::kVoiceless},
                        Case{"a k of 60 ms: up to the usual", 0.06, false, 0.85 * voiceless, 1.0, Onset::kVoiceless},
                        Case{"a k too short to lengthen", 0.012, false, 0.012, 1.0, Onset::kVoiceless},
                        Case{"a short s: its own length", 0.04, false, 0.04, 1.0, Onset::kFricative},
                        Case{"a k of its own length", 0.13, false, 0.13, 1.0, Onset::kVoiceless},
                        Case{"a long s: shortened", 0.2, false, 1.4 * voiceless, 1.0},
                        Case{"a short n: slower", 0.03, true, 0.8 * voiced, 0.03 / (0.8 * voiced)},
                        Case{"a very short n: at most half speed", 0.018, true, 0.036, 0.5, Onset::kVoiced},
                        Case{"a long m: shortened", 0.12, true, 1.4 * voiced, 1.0},
                        Case{"timing gone wrong: the usual", 0.6, false, voiceless, 1.0},
                        Case{"a vowel's own onset: as it is", 0.01, true, 0.01, 1.0}}) {
    SCOPED_TRACE(c.what);
    SampleKnowledge k;
    k.wave.assign(88200, 0.1f);
    k.soundStart = 22050;
    k.soundEnd = 88200;
    k.vowelStart = k.soundStart + static_cast<std::size_t>(std::lround(c.recorded * kRate));
    k.voicing.assign(88200 / SampleKnowledge::kFrameHop + 1, 0.0f);
    for (std::size_t f = 0; f < k.voicing.size(); ++f)
      if (c.voiced || f * SampleKnowledge::kFrameHop >= k.vowelStart) k.voicing[f] = 1.0f;
    SingerNote note = NoteAt(1.0, 1.5, 60, "x");
    note.onset = c.onset;
    const std::vector<SungUnit> units = PlanUnits({note}, {&k}, 1000000);
    ASSERT_EQ(units.size(), 1u);
    EXPECT_NEAR(static_cast<double>(units[0].beat - units[0].begin) / kRate, c.sung, 0.0001);
    EXPECT_NEAR(units[0].consonantRate, c.rate, 0.001);
    // The recording reaches its vowel on the beat (after a short k's noise to and fro).
    EXPECT_NEAR(static_cast<double>(units[0].consonantLead) / kRate, std::max(0.0, c.sung - c.recorded) * (c.onset == Onset::kVoiceless), 0.0001);
    EXPECT_NEAR(static_cast<double>(units[0].sourceBegin) +
                    static_cast<double>(units[0].beat - units[0].begin - units[0].consonantLead) * units[0].consonantRate,
                static_cast<double>(k.vowelStart), 1.0);
    // And sings something all the way from its start: never a silence before the recording.
    for (std::int64_t offset = 0; offset < units[0].beat - units[0].begin; offset += 50)
      EXPECT_GE(SourcePosition(k, units[0], offset), static_cast<double>(k.soundStart)) << offset;
  }
  // In legato, never more than half of the note before.
  SampleKnowledge k;
  k.wave.assign(44100, 0.1f);
  k.soundEnd = 44100;
  k.vowelStart = 5292;
  const std::vector<SungUnit> units =
      PlanUnits({NoteAt(1.0, 1.12, 60, "k"), NoteAt(1.12, 1.5, 62, "k")}, {&k, &k}, 1000000);
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units[1].beat - units[1].begin, MicrosecondsToSamples(120000) / 2);
  // The kana tell the onset.
  EXPECT_EQ(OnsetOfKana(U"か"), Onset::kVoiceless);
  EXPECT_EQ(OnsetOfKana(U"シャ"), Onset::kFricative);
  EXPECT_EQ(OnsetOfKana(U"な"), Onset::kVoiced);
  EXPECT_EQ(OnsetOfKana(U"ん"), Onset::kVowel);
  EXPECT_EQ(OnsetOfKana(U"x"), Onset::kUnknown);
}

TEST(VoiceLoudness, OneGainToTheTargetAndPeaksLimitedWhereTheyAre) {
  // A meter that reads the RMS as the loudness and the largest sample as
  // the true peak (dB full scale).
  int readings = 0;
  const LoudnessMeter meter = [&](const std::vector<float>& mono) -> std::optional<VoiceLoudness> {
    ++readings;
    double sum = 0, peak = 0;
    for (float v : mono) {
      sum += static_cast<double>(v) * v;
      peak = std::max(peak, static_cast<double>(std::abs(v)));
    }
    if (sum == 0) return std::nullopt;
    return VoiceLoudness{Db(std::sqrt(sum / static_cast<double>(mono.size()))), Db(peak)};
  };
  // A quiet tone: one gain, nothing limited.
  std::vector<float> tone(44100);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<float>(0.01 * std::sin(2 * std::numbers::pi * 220 * static_cast<double>(i) / kRate));
  std::vector<float> levelled = tone;
  ASSERT_TRUE(LevelVoice(levelled, meter));
  EXPECT_EQ(readings, 1);
  EXPECT_NEAR(meter(levelled)->integratedLufs, kVoiceLoudnessLufs, 0.01);
  EXPECT_NEAR(levelled[1000] / tone[1000], levelled[20000] / tone[20000], 1e-4);
  // With a spike that the gain would take over the ceiling: the spike is
  // limited, what is 20 ms from it is not.
  std::vector<float> spiky = tone;
  for (std::size_t i = 22000; i < 22050; ++i) spiky[i] = 0.2f;
  std::vector<float> limited = spiky;
  ASSERT_TRUE(LevelVoice(limited, meter));
  EXPECT_LE(meter(limited)->truePeakDb, kVoiceTruePeakDb + 1e-6);
  EXPECT_NEAR(limited[10000] / spiky[10000], limited[40000] / spiky[40000], 1e-4);
  EXPECT_LT(limited[22020] / spiky[22020], limited[10000] / spiky[10000]);
  // No meter or silence: left as it was.
  std::vector<float> silent(1000, 0.0f), same = tone;
  EXPECT_FALSE(LevelVoice(silent, meter));
  EXPECT_FALSE(LevelVoice(same, {}));
  EXPECT_EQ(same, tone);
}

TEST(VoiceLoudness, TheLimiterKeepsEverySampleUnderTheCeilingWithoutJumps) {
  Noise noise;
  std::vector<float> x(20000);
  for (float& v : x) v = static_cast<float>(0.5 * noise.Next());
  x[5000] = 3.0f;
  x[5001] = -2.5f;
  x[19999] = 1.5f;
  std::vector<float> y = x;
  LimitPeaks(y, 0.6, 100);
  for (std::size_t i = 0; i < y.size(); ++i) {
    EXPECT_LE(std::abs(y[i]), 0.6f + 1e-6f) << i;
    if (i < 4800 || (i > 5202 && i < 19700)) {
      EXPECT_EQ(y[i], x[i]) << i;
    }
  }
}

}  // namespace
}  // namespace lirabell::singer

namespace lirabell::singer {
namespace {

// A recording as VCV banks cut them: `lead` seconds before the syllable (a
// click of noise at its start, then near-silence), or the end of a vowel
// ("a" of a join) and a closure; then a stop's burst and the vowel.
std::vector<float> CutRecording(double leadSeconds, bool vowelBefore) {
  std::vector<float> out;
  Noise noise;
  const auto lead = static_cast<std::size_t>(leadSeconds * kRate);
  if (vowelBefore) {
    out = Syllable(NoteHz(57), 0.15, 0.0);  // the vowel before, fading out
    out.resize(std::max(out.size(), lead), 0.0f);  // then the closure
  } else {
    for (std::size_t i = 0; i < lead; ++i) out.push_back(i < kRate * 0.06 ? static_cast<float>(0.004 * noise.Next()) : 0.0f);
  }
  for (int i = 0; i < kRate * 0.02; ++i) out.push_back(static_cast<float>(0.08 * noise.Next()));  // the burst
  const std::vector<float> vowel = Syllable(NoteHz(57), 0.4, 0.0);
  out.insert(out.end(), vowel.begin(), vowel.end());
  return out;
}

// The longest run of 10 ms steps in [from, to) quieter than `floor`.
double LongestQuiet(const std::vector<float>& x, double from, double to, double floor) {
  double longest = 0, run = 0;
  for (double t = from; t + 0.01 <= to + 1e-9; t += 0.01) {
    run = Rms(x, t, t + 0.01) < floor ? run + 0.01 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

// A legato note is held up to the next syllable's consonant whatever lies in
// front of that syllable's recording: a cut sample's lead-in of near-silence
// is not sung, and a recorded join's closure is kept short.
TEST(Singer, ALegatoNoteSoundsToItsEndWhateverTheNextRecordingHasInFront) {
  struct Case {
    const char* what;
    double lead;       // seconds before the burst in the recording
    bool vowelBefore;  // a join from the vowel before ("a か")
  };
  const Case cases[] = {
      {"a word-initial sample with 280 ms of lead-in", 0.28, false},
      {"a join whose closure lasts 120 ms", 0.27, true},
      {"a join whose closure lasts 60 ms", 0.21, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Singing singing;
    singing.Add("a.wav", Syllable(NoteHz(57), 0.4, 0.0));
    singing.Add("ka.wav", CutRecording(c.lead, c.vowelBefore));
    for (double length : {0.3, 0.5}) {
      SCOPED_TRACE(length);
      SingerNote next = NoteAt(0.3 + length, 0.3 + 2 * length, 57, "ka.wav");
      next.onset = Onset::kVoiceless;
      // The vowel lands on the beat: the recording's timing says where it starts.
      const double vowelMs = (c.lead + 0.02) * 1000;
      next.timing = SampleTiming{vowelMs + 100, vowelMs, 60};
      next.fromVowel = c.vowelBefore;
      const std::vector<float> out = singing.Sing({NoteAt(0.3, 0.3 + length, 57, "a.wav"), next}, 2.0, NoVibrato());
      const double level = Rms(out, 0.3 + 0.3 * length, 0.3 + 0.6 * length);
      // Quieter than 35 dB under the vowel: no more than a singer's closure.
      EXPECT_LT(LongestQuiet(out, 0.32, 0.3 + length, level * 0.018), 0.035);
      double quiet = 0;
      for (double t = 0.3; t + 0.01 <= 0.3 + length + 1e-9; t += 0.01) quiet += Rms(out, t, t + 0.01) < level * 0.018 ? 0.01 : 0;
      EXPECT_LE(quiet, 0.1 * length + 1e-9);
    }
  }
}

TEST(Breaths, BeforeEachPhraseAfterARestLongEnoughThatFitsOrTheShortestOnesEnd) {
  const auto at = [](double seconds) { return SecondsToSamples(seconds); };
  // Units of one note each: their note spans and where their sound begins and ends.
  struct Unit {
    double start, end, begin, soundEnd;
  };
  const auto unitsOf = [&](const std::vector<Unit>& spans, std::vector<SingerNote>& notes) {
    std::vector<SungUnit> units;
    notes.clear();
    for (const Unit& span : spans) {
      SingerNote note = NoteAt(span.start, span.end, 60, "a.wav");
      SungUnit unit;
      unit.notes = {notes.size()};
      unit.begin = at(span.begin);
      unit.beat = at(span.start);
      unit.noteEnd = at(span.end);
      unit.end = at(span.soundEnd);
      notes.push_back(note);
      units.push_back(unit);
    }
    return units;
  };
  struct Case {
    const char* what;
    std::vector<Unit> units;
    std::vector<double> lengths;  // the recordings' sounds, seconds
    std::vector<PlacedBreath> expected;  // in seconds * 44100
  };
  const std::vector<Case> cases = {
      {"a rest of 0.5 s, and 0.4 s before the first: none", {{0.4, 2.0, 0.35, 2.05}, {2.5, 3.0, 2.45, 3.05}}, {0.3}, {}},
      {"a rest of 1 s: one, ending where the phrase's sound begins",
       {{1.0, 2.0, 0.9, 2.05}, {3.0, 4.0, 2.9, 4.05}},
       {0.4},
       {{0, at(0.5), at(0.9), 0}, {0, at(2.5), at(2.9), 0}}},
      {"those that fit, in turn",
       {{1.0, 2.0, 0.9, 2.05}, {3.0, 4.0, 2.9, 4.05}, {5.0, 6.0, 4.9, 6.05}},
       {2.0, 0.5, 0.3},
       {{1, at(0.4), at(0.9), 0}, {2, at(2.6), at(2.9), 0}, {1, at(4.4), at(4.9), 0}}},
      {"none fits: the shortest one's end",
       {{0.3, 1.0, 0.25, 1.05}, {1.8, 2.0, 1.75, 2.05}},
       {1.0, 0.9},
       {{1, at(1.05), at(1.75), at(0.2)}}},
      {"no recordings: none", {{1.0, 2.0, 0.9, 2.05}, {3.0, 4.0, 2.9, 4.05}}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SingerNote> notes;
    const std::vector<SungUnit> units = unitsOf(c.units, notes);
    std::vector<std::int64_t> lengths;
    for (double l : c.lengths) lengths.push_back(at(l));
    const std::vector<PlacedBreath> got = PlaceBreaths(notes, units, lengths);
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].recording, c.expected[i].recording) << i;
      EXPECT_EQ(got[i].begin, c.expected[i].begin) << i;
      EXPECT_EQ(got[i].end, c.expected[i].end) << i;
      EXPECT_EQ(got[i].from, c.expected[i].from) << i;
    }
  }
}

// A voice's breath is heard, quietly, in the rest before a phrase; not with
// the setting at 0, nor from a voice without breaths.
TEST(Singer, BreathesBeforeAPhraseAfterARestWhenTheVoiceHasBreaths) {
  std::vector<float> breath(static_cast<std::size_t>(0.5 * kRate));
  Noise noise;
  for (float& v : breath) v = static_cast<float>(0.002 * noise.Next());
  const std::vector<SingerNote> notes = {NoteAt(0.2, 1.0, 57, "a.wav"), NoteAt(2.5, 3.2, 57, "a.wav")};
  struct Case {
    const char* what;
    bool breaths;
    double percent;
    bool heard;
  };
  const Case cases[] = {{"breaths at 100 %", true, 100, true},
                        {"breaths at 0", true, 0, false},
                        {"a voice without breaths", false, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Singing singing;
    singing.Add("a.wav", Syllable(NoteHz(57), 0.4, 0.0));
    if (c.breaths) {
      singing.Add("b0001.wav", breath);
      singing.AddText(kBreathFileName, "b0001.wav,0.500\r\n");
    }
    SingerSettings settings = NoVibrato();
    settings.breathPercent = c.percent;
    const std::vector<float> out = singing.Sing(notes, 4.0, settings);
    const double voice = Rms(out, 2.7, 3.0);
    const double rest = Rms(out, 2.1, 2.4);  // the breath's last part, before the phrase
    if (c.heard) {
      // Quiet: 24 dB under the voice's loud level at its loudest, give or take.
      EXPECT_GT(Db(rest / voice), -40.0);
      EXPECT_LT(Db(rest / voice), -18.0);
    } else {
      EXPECT_EQ(rest, 0.0);
    }
    EXPECT_EQ(Rms(out, 1.3, 1.9), 0.0);  // the rest before it stays silent
  }
}

}  // namespace
}  // namespace lirabell::singer
