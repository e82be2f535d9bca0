/*
 * Judges how a voice follows its notes: vibrato, drift, tuning error, legato joins and voiceless
 * gaps come from a pitch track, loudness and true peak from the signal itself. TrackBehaviourPitch
 * makes the track, one f0 per hop with values not above zero meaning unvoiced, and
 * MeasurePitchBehaviour walks the notes in order, handing each note or pair of neighbours to the
 * single measures. These turn frames into cents from a note, with NaN for unvoiced, and return
 * nothing when a note is too short or too little of it is voiced. Vibrato and drift also fill the
 * gaps and filter the cents as a signal sampled once per hop. The two level measures stand apart
 * and use no track.
 */
#include "measure/pitch_behaviour.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace lirabell::measure {
namespace {

constexpr double kPi = std::numbers::pi;

// The frames whose times lie in [from, to].
struct FrameSpan {
  long first = 0;
  // The defaults describe an empty span, so Count gives 0 and a loop from first to last does not
  // run.
  long last = -1;  // inclusive
  long Count() const { return last >= first ? last - first + 1 : 0; }
};

// Rounds inwards: with a hop of 0.01 s, [0.104, 0.137] gives frames 11 to 13. The 1e-9 keeps a
// frame lying exactly on an edge when the division lands a hair off the whole number. The span is
// cut to the track, and a range outside it comes out empty.
FrameSpan FramesIn(const PitchTrack& track, double from, double to) {
  FrameSpan span;
  span.first = std::max(0L, static_cast<long>(std::ceil(from / track.hop - 1e-9)));
  span.last = std::min(static_cast<long>(track.f0.size()) - 1, static_cast<long>(std::floor(to / track.hop + 1e-9)));
  return span;
}

// NaN stands for both an unvoiced frame and one outside the track; callers must test with isnan
// before comparing or averaging.
double Cents(const PitchTrack& track, long k, double note) {
  if (k < 0 || k >= static_cast<long>(track.f0.size())) return NAN;
  const double f = track.f0[static_cast<std::size_t>(k)];
  return f > 0 ? CentsFromNote(f, note) : NAN;
}

// The cents of the span's frames with unvoiced gaps filled by straight lines
// (and its ends by the nearest voiced value); empty when less than
// `voicedShare` of the frames are voiced.
std::vector<double> FilledCents(const PitchTrack& track, FrameSpan span, double note, double voicedShare) {
  std::vector<double> v;
  long voiced = 0;
  for (long k = span.first; k <= span.last; ++k) {
    v.push_back(Cents(track, k, note));
    voiced += !std::isnan(v.back());
  }
  // At least two voiced frames are required whatever the share, so `previous` is a real index by
  // the time the tail is filled.
  if (v.empty() || static_cast<double>(voiced) < voicedShare * static_cast<double>(v.size()) || voiced < 2) return {};
  long previous = -1;
  for (long i = 0; i < static_cast<long>(v.size()); ++i) {
    if (std::isnan(v[static_cast<std::size_t>(i)])) continue;
    const double here = v[static_cast<std::size_t>(i)];
    // Traced: NaN, 10, NaN, NaN, 40 becomes 10, 10, 20, 30, 40. The first voiced value is copied
    // back to the start, later gaps are interpolated between their two voiced neighbours.
    if (previous < 0) {
      for (long j = 0; j < i; ++j) v[static_cast<std::size_t>(j)] = here;
    } else {
      const double before = v[static_cast<std::size_t>(previous)];
      for (long j = previous + 1; j < i; ++j)
        v[static_cast<std::size_t>(j)] = before + (here - before) * static_cast<double>(j - previous) / static_cast<double>(i - previous);
    }
    previous = i;
  }
  for (auto j = static_cast<std::size_t>(previous + 1); j < v.size(); ++j) v[j] = v[static_cast<std::size_t>(previous)];
  return v;
}

// The values less their least-squares polynomial of degree 2 over the index.
void RemoveQuadratic(std::vector<double>& v) {
  const auto n = static_cast<double>(v.size());
  // Fewer than three values cannot fix three coefficients; they are left as they are.
  if (v.size() < 3) return;
  // Centred and scaled index keeps the normal equations well conditioned.
  auto x = [&](std::size_t i) { return (static_cast<double>(i) - (n - 1) / 2.0) / std::max(1.0, (n - 1) / 2.0); };
  // The matrix entry at (row, col) is the sum of x^(row + col), so these five sums fill all nine
  // places.
  std::array<double, 5> s{};  // sums of x^0 .. x^4
  std::array<double, 3> r{};  // sums of v x^0 .. v x^2
  for (std::size_t i = 0; i < v.size(); ++i) {
    double p = 1;
    for (int e = 0; e <= 4; ++e) {
      s[static_cast<std::size_t>(e)] += p;
      if (e <= 2) r[static_cast<std::size_t>(e)] += v[i] * p;
      p *= x(i);
    }
  }
  // Gaussian elimination of the 3x3 system.
  std::array<std::array<double, 4>, 3> m{};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) m[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = s[static_cast<std::size_t>(row + col)];
    m[static_cast<std::size_t>(row)][3] = r[static_cast<std::size_t>(row)];
  }
  // Each column is cleared above and below its pivot, which leaves a diagonal matrix: every
  // coefficient is then a single division, with no back substitution. Rows are swapped to bring up
  // the largest pivot.
  for (std::size_t c = 0; c < 3; ++c) {
    std::size_t pivot = c;
    for (std::size_t row = c + 1; row < 3; ++row)
      if (std::fabs(m[row][c]) > std::fabs(m[pivot][c])) pivot = row;
    std::swap(m[c], m[pivot]);
    // A vanishing pivot means no unique fit; v has not been touched yet and stays unchanged.
    if (std::fabs(m[c][c]) < 1e-12) return;
    for (std::size_t row = 0; row < 3; ++row) {
      if (row == c) continue;
      const double f = m[row][c] / m[c][c];
      for (std::size_t col = c; col < 4; ++col) m[row][col] -= f * m[c][col];
    }
  }
  const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], q = m[2][3] / m[2][2];
  for (std::size_t i = 0; i < v.size(); ++i) v[i] -= a + b * x(i) + q * x(i) * x(i);
}

// A second-order section (transposed direct form II), a0 = 1.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  // The response to a constant input (z = 1). Filter needs it to work out the steady state.
  double Gain() const { return (b0 + b1 + b2) / (1.0 + a1 + a2); }
};

// Butterworth sections by the bilinear transform (Q = 1/sqrt 2).
Biquad ButterworthLowPass(double hz, double rate) {
  // The tangent prewarps the cutoff, so that the bilinear transform puts it exactly at `hz`; that
  // must lie below half of `rate`.
  const double k = std::tan(kPi * hz / rate);
  const double q = std::numbers::sqrt2 / 2.0;
  const double norm = 1.0 / (1.0 + k / q + k * k);
  Biquad f;
  f.b0 = k * k * norm;
  // With these numerators the gain for a constant is exactly 1, so the mean level of the cents
  // passes unaltered.
  f.b1 = 2.0 * f.b0;
  f.b2 = f.b0;
  f.a1 = 2.0 * (k * k - 1.0) * norm;
  f.a2 = (1.0 - k / q + k * k) * norm;
  return f;
}
// A Butterworth band-pass from the second-order low-pass (two sections) by
// the bilinear transform with prewarped edges, scaled to unity gain at its
// centre.
std::vector<Biquad> ButterworthBandPass(double low, double high, double rate) {
  // The edges in radians per second of the analogue filter, prewarped so that they land on `low`
  // and `high` after the transform. Both must lie below half of `rate`.
  const double w1 = 2.0 * rate * std::tan(kPi * low / rate), w2 = 2.0 * rate * std::tan(kPi * high / rate);
  const double width = w2 - w1, centre = std::sqrt(w1 * w2);
  // One pole of the low-pass, at 135 degrees on the unit circle. Its conjugate needs no work of
  // its own: it would only give the conjugates of the poles found below.
  const std::complex<double> prototype = std::polar(1.0, 0.75 * kPi);
  const std::complex<double> half = prototype * width / 2.0;
  // The low-pass to band-pass mapping turns the pole into the two roots of s^2 - 2 * half * s +
  // centre^2 = 0, hence half + root and half - root.
  const std::complex<double> root = std::sqrt(half * half - centre * centre);
  std::vector<Biquad> sections;
  for (const std::complex<double> pole : {half + root, half - root}) {
    const std::complex<double> z = (2.0 * rate + pole) / (2.0 * rate - pole);
    // Each pole is paired with its conjugate, which makes the denominator real. The zeros at z = 1
    // and z = -1 block a constant and the highest frequency.
    sections.push_back({1.0, 0.0, -1.0, -2.0 * z.real(), std::norm(z)});
  }
  const std::complex<double> at = std::polar(1.0, -2.0 * std::atan(centre / (2.0 * rate)));  // z^-1 at the centre
  double gain = 1;
  for (const Biquad& f : sections)
    gain *= std::abs((f.b0 + f.b1 * at + f.b2 * at * at) / (1.0 + f.a1 * at + f.a2 * at * at));
  // Only the product of the section gains matters, so the whole correction goes into the first
  // section.
  sections[0].b0 /= gain;
  sections[0].b1 /= gain;
  sections[0].b2 /= gain;
  return sections;
}

// The sections in turn, each started in its steady state for a constant
// input of x[0] (so a signal that starts away from zero rings no step).
void Filter(const std::vector<Biquad>& sections, std::vector<double>& x) {
  if (x.empty()) return;
  double level = x[0];
  for (const Biquad& f : sections) {
    // What this section would put out after an endless input of `level`; the two states below
    // follow from setting y = out and v = level in the recurrence.
    const double out = level * f.Gain();
    double z2 = f.b2 * level - f.a2 * out;
    double z1 = f.b1 * level - f.a1 * out + z2;
    for (double& v : x) {
      const double y = f.b0 * v + z1;
      z1 = f.b1 * v - f.a1 * y + z2;
      z2 = f.b2 * v - f.a2 * y;
      v = y;
    }
    // The next section sees this section's steady output as its constant input. After a band-pass
    // section that is 0.
    level = out;
  }
}

// Forward and backward (zero phase), the ends extended by odd reflection.
std::vector<double> ZeroPhase(const std::vector<Biquad>& sections, const std::vector<double>& x) {
  // x must hold at least one value; the callers here ask for 8 or 4 first.
  const auto n = static_cast<long>(x.size());
  // Nine values for one section, fifteen for two, but never more than the signal can mirror
  // without its end point.
  const long pad = std::min(n - 1, 3L * (2L * static_cast<long>(sections.size()) + 1L));
  std::vector<double> y;
  y.reserve(static_cast<std::size_t>(n + 2 * pad));
  // Mirroring through the end point continues both value and slope: 5, 7, 8 is preceded by 2, 3. A
  // plain mirror would put a kink there.
  for (long i = pad; i >= 1; --i) y.push_back(2.0 * x.front() - x[static_cast<std::size_t>(i)]);
  y.insert(y.end(), x.begin(), x.end());
  for (long i = 1; i <= pad; ++i) y.push_back(2.0 * x.back() - x[static_cast<std::size_t>(n - 1 - i)]);
  // The second run goes over the reversed signal and cancels the delay of the first, so onsets
  // keep their time. The attenuation applies twice: at a Butterworth edge the amplitude falls to
  // one half, not to 0.71.
  Filter(sections, y);
  std::reverse(y.begin(), y.end());
  Filter(sections, y);
  std::reverse(y.begin(), y.end());
  return {y.begin() + pad, y.begin() + pad + n};
}

// The amplitude of the sinusoid of `hz` in x (sampled every `hop`), Hann
// windowed.
double SineAmplitude(const std::vector<double>& x, double hz, double hop) {
  std::complex<double> sum = 0;
  double weights = 0;
  const auto n = static_cast<double>(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The half-step offset makes the window symmetric over the samples.
    const double w = 0.5 - 0.5 * std::cos(2.0 * kPi * (static_cast<double>(i) + 0.5) / n);
    sum += w * x[i] * std::polar(1.0, -2.0 * kPi * hz * static_cast<double>(i) * hop);
    weights += w;
  }
  // A real sinusoid splits evenly between +hz and -hz, and only one side is summed, hence the
  // factor 2. Dividing by the weights undoes the window's own loss.
  return weights > 0 ? 2.0 * std::abs(sum) / weights : 0.0;
}

// |x + i H(x)| (H: the Hilbert transform), by the discrete Fourier
// transform with the negative frequencies taken away.
std::vector<double> AnalyticMagnitude(const std::vector<double>& x) {
  // Direct sums cost n^2 steps each way, which is bearable for the frames of one note. Taking k *
  // i modulo n keeps the angle within one turn and so its precision.
  const auto n = static_cast<long>(x.size());
  std::vector<std::complex<double>> spectrum(x.size());
  for (long k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    for (long i = 0; i < n; ++i) sum += x[static_cast<std::size_t>(i)] * std::polar(1.0, -2.0 * kPi * static_cast<double>(k * i % n) / static_cast<double>(n));
    // Positive frequencies are doubled to make up for the dropped negative ones. The constant and,
    // for even n, the middle bin have no partner and count once.
    const double weight = k == 0 || 2 * k == n ? 1.0 : 2 * k < n ? 2.0 : 0.0;
    spectrum[static_cast<std::size_t>(k)] = weight * sum;
  }
  std::vector<double> magnitude(x.size());
  for (long i = 0; i < n; ++i) {
    std::complex<double> sum = 0;
    for (long k = 0; k < n; ++k) sum += spectrum[static_cast<std::size_t>(k)] * std::polar(1.0, 2.0 * kPi * static_cast<double>(k * i % n) / static_cast<double>(n));
    magnitude[static_cast<std::size_t>(i)] = std::abs(sum) / static_cast<double>(n);
  }
  return magnitude;
}

// A frame outside the track counts as unvoiced.
bool Voiced(const PitchTrack& track, long k) {
  return k >= 0 && k < static_cast<long>(track.f0.size()) && track.f0[static_cast<std::size_t>(k)] > 0;
}

}  // namespace

PitchTrack TrackBehaviourPitch(const Signal& s, double floorDb) {
  PitchOptions options;
  // A frame every 10 ms makes the cents a 100 Hz signal, so the 3 to 9 Hz vibrato band lies far
  // below its 50 Hz limit.
  options.hop = 0.01;
  options.threshold = 0.25;
  options.floorDb = floorDb;
  return TrackPitch(s, options);
}

// Gives a result for any note that is long and voiced enough, even without vibrato: `present`
// tells the two apart, and rate, extent and onset are filled in either way.
std::optional<Vibrato> MeasureVibrato(const PitchTrack& track, const SungNote& note) {
  if (note.end - note.start < 0.7 - 1e-9) return std::nullopt;
  // The attack and the release are left out, as their glides would leak into the band. The
  // shortest note allowed, 0.7 s, still leaves 0.55 s.
  const FrameSpan span = FramesIn(track, note.start + 0.1, note.end - 0.05);
  std::vector<double> cents = FilledCents(track, span, note.note, 0.8);
  if (cents.size() < 8) return std::nullopt;
  // Slow bends of the whole note go before the band-pass, which would otherwise turn them into
  // swings at the ends.
  RemoveQuadratic(cents);
  const double rate = 1.0 / track.hop;
  const std::vector<double> band = ZeroPhase(ButterworthBandPass(3.0, 9.0, rate), cents);
  Vibrato v;
  // A search in steps of 0.01 Hz finds the rate much more finely than the bins of a transform over
  // so short a span: 1 s would give bins 1 Hz apart.
  for (double hz = 3.0; hz <= 9.0 + 1e-9; hz += 0.01) {
    const double a = SineAmplitude(band, hz, track.hop);
    if (a > v.peak) {
      v.peak = a;
      v.rate = hz;
    }
  }
  double power = 0;
  for (double b : band) power += b * b;
  // A sine of amplitude A has a mean square of A^2 / 2, so this gives A back: the swing to one
  // side in cents, averaged over the span.
  v.extent = std::sqrt(2.0 * power / static_cast<double>(band.size()));
  // `peak` is in cents, so a swing below 10 cents to each side is not taken as vibrato.
  v.present = v.peak >= 10.0;
  // The envelope: the magnitude of the band's analytic signal, averaged over
  // the 170 ms around each frame with the frames beyond the span counting as
  // none (averaging only the frames there are puts the onset of a vibrato
  // that is there from the start at the span's start: 109 ms [104-124] on
  // the singer's 19 songs instead of 149 [122-179]; her 53 gave 140
  // [112-158]).
  const std::vector<double> magnitude = AnalyticMagnitude(band);
  const long half = std::lround(0.085 / track.hop);
  const auto n = static_cast<long>(band.size());
  std::vector<double> envelope(band.size());
  for (long i = 0; i < n; ++i) {
    double sum = 0;
    for (long j = std::max(0L, i - half); j <= std::min(n - 1, i + half); ++j) sum += magnitude[static_cast<std::size_t>(j)];
    envelope[static_cast<std::size_t>(i)] = sum / static_cast<double>(2 * half + 1);
  }
  const double top = *std::max_element(envelope.begin(), envelope.end());
  for (long i = 0; i < n; ++i)
    if (envelope[static_cast<std::size_t>(i)] >= 0.5 * top) {
      // Counted from the note's start although the envelope begins with the span, so the value is
      // not below about 0.1 s.
      v.onset = static_cast<double>(span.first + i) * track.hop - note.start;
      break;
    }
  return v;
}

bool IsLegatoJoin(const SungNote& from, const SungNote& to) {
  // A repeated note is no join; this also keeps the division by the interval in MeasureTransition
  // away from zero. The gap and the overlap between the notes may both reach 30 ms.
  const int interval = std::abs(to.note - from.note);
  return std::fabs(to.start - from.end) <= 0.03 + 1e-9 && interval >= 1 && interval <= 12;
}

// The pitch the singer settles on, as cents from the written note: the median over the middle 60 %
// of the note, voiced frames only. Overshoot and preparation are measured from it, so a note sung
// flat throughout does not distort them.
std::optional<double> SettledCents(const PitchTrack& track, const SungNote& note) {
  const double length = note.end - note.start;
  const FrameSpan span = FramesIn(track, note.start + 0.2 * length, note.end - 0.2 * length);
  std::vector<double> cents;
  for (long k = span.first; k <= span.last; ++k)
    if (const double c = Cents(track, k, note.note); !std::isnan(c)) cents.push_back(c);
  if (cents.empty()) return std::nullopt;
  return Median(cents);
}

std::optional<Transition> MeasureTransition(const PitchTrack& track, const SungNote& from, const SungNote& to) {
  if (!IsLegatoJoin(from, to)) return std::nullopt;
  Transition t;
  t.interval = to.note - from.note;
  // The sign stays in, so p rises from 0 to 1 for falling joins too: from 60 to 57 the jump is
  // -300, and a pitch 150 cents below the old note gives 0.5.
  const double jump = 100.0 * t.interval;
  const FrameSpan all = FramesIn(track, from.start, to.end);
  if (all.Count() < 3) return std::nullopt;
  // p: where the pitch is between the notes (0 the old, 1 the new), its
  // median over 50 ms; NaN where unvoiced.
  std::vector<double> raw;
  for (long k = all.first; k <= all.last; ++k) raw.push_back(Cents(track, k, from.note) / jump);
  const long half = std::lround(0.025 / track.hop);
  const auto n = static_cast<long>(raw.size());
  std::vector<double> p(raw.size(), NAN);
  for (long i = 0; i < n; ++i) {
    // Unvoiced frames stay NaN rather than take the median of their neighbours, so gaps are not
    // papered over.
    if (std::isnan(raw[static_cast<std::size_t>(i)])) continue;
    std::vector<double> around;
    for (long j = std::max(0L, i - half); j <= std::min(n - 1, i + half); ++j)
      if (!std::isnan(raw[static_cast<std::size_t>(j)])) around.push_back(raw[static_cast<std::size_t>(j)]);
    p[static_cast<std::size_t>(i)] = Median(around);
  }
  auto time = [&](long i) { return static_cast<double>(all.first + i) * track.hop; };
  auto at = [&](long i) { return p[static_cast<std::size_t>(i)]; };
  // The first upward crossing of 0.5 within +-350 ms of the new note's start.
  long previous = -1;
  double midpoint = NAN;
  long crossing = -1;
  for (long i = 0; i < n; ++i) {
    // Skipping unvoiced frames leaves `previous` at the last voiced one, so a crossing hidden by a
    // consonant is still found between the two sides of the gap.
    if (time(i) < to.start - 0.35 - 1e-9 || std::isnan(at(i))) continue;
    if (time(i) > to.start + 0.35 + 1e-9) break;
    if (previous >= 0 && at(previous) < 0.5 && at(i) >= 0.5) {
      // Linear between the two frames: 0.3 at 1.00 s and 0.7 at 1.01 s give 1.005 s.
      midpoint = time(previous) + (0.5 - at(previous)) / (at(i) - at(previous)) * (time(i) - time(previous));
      crossing = i;
      break;
    }
    previous = i;
  }
  if (crossing < 0) return std::nullopt;
  // Outwards from the crossing: the last frame before it still within 10 % of the old note, and
  // the first from it on within 10 % of the new one. If either is not found, there is no
  // transition to report.
  long leave = -1, arrive = -1;
  for (long i = crossing - 1; i >= 0 && leave < 0; --i)
    if (!std::isnan(at(i)) && at(i) <= 0.1) leave = i;
  for (long i = crossing; i < n && arrive < 0; ++i)
    if (!std::isnan(at(i)) && at(i) >= 0.9) arrive = i;
  if (leave < 0 || arrive < 0) return std::nullopt;
  t.midpoint = midpoint - to.start;
  t.duration = time(arrive) - time(leave);
  // Longest stretch without pitch inside the glide. At a hop of 10 ms five frames in a row are
  // still accepted, the sixth marks the glide as hidden.
  long run = 0;
  for (long i = leave + 1; i < arrive; ++i) {
    run = Voiced(track, all.first + i) ? 0 : run + 1;
    if (static_cast<double>(run) * track.hop > 0.05 + 1e-9) t.hidden = true;
  }
  // Turns falling joins round, so that going past the new note is positive both ways: settled at 5
  // cents and dipping to -25 on a falling join gives an overshoot of 30.
  const double direction = t.interval > 0 ? 1.0 : -1.0;
  if (const auto settled = SettledCents(track, to)) {
    // At most 200 ms after arrival, and clear of the note's last 50 ms, where the next glide may
    // have begun.
    const FrameSpan after = FramesIn(track, time(arrive), std::min(time(arrive) + 0.2, to.end - 0.05));
    for (long k = after.first; k <= after.last; ++k)
      if (const double c = Cents(track, k, to.note); !std::isnan(c)) {
        t.overshoot = std::max(t.overshoot, direction * (c - *settled));
        // Set as soon as one voiced frame was compared; it tells a join without overshoot from one
        // that could not be judged.
        t.haveOvershoot = true;
      }
  }
  if (const auto settled = SettledCents(track, from)) {
    // Up to 150 ms before the glide; the 1e-6 keeps the leaving frame itself out. The minus sign
    // below counts movement away from the new note, such as a dip before a rise.
    const FrameSpan before = FramesIn(track, std::max(time(leave) - 0.15, from.start + 0.05), time(leave) - 1e-6);
    for (long k = before.first; k <= before.last; ++k)
      if (const double c = Cents(track, k, from.note); !std::isnan(c)) {
        t.preparation = std::max(t.preparation, -direction * (c - *settled));
        t.havePreparation = true;
      }
  }
  return t;
}

// The slow wandering of the pitch in cents: the standard deviation of the curve below 3 Hz, under
// the vibrato band. Taken about the mean, it ignores a note that is steadily out of tune;
// MeasureNoteError catches that.
std::optional<double> MeasureDrift(const PitchTrack& track, const SungNote& note) {
  if (note.end - note.start < 0.4 - 1e-9) return std::nullopt;
  std::vector<double> cents = FilledCents(track, FramesIn(track, note.start + 0.15, note.end - 0.1), note.note, 0.8);
  if (cents.size() < 4) return std::nullopt;
  const std::vector<double> slow = ZeroPhase({ButterworthLowPass(3.0, 1.0 / track.hop)}, cents);
  double mean = 0;
  for (double v : slow) mean += v;
  mean /= static_cast<double>(slow.size());
  double power = 0;
  for (double v : slow) power += (v - mean) * (v - mean);
  return std::sqrt(power / static_cast<double>(slow.size()));
}

// Median distance from the written pitch, with the sign dropped frame by frame: -10, 20 and -30
// cents give 20, so swings around the right pitch count as error too.
std::optional<double> MeasureNoteError(const PitchTrack& track, const SungNote& note) {
  const double length = note.end - note.start;
  if (length < 0.15 - 1e-9) return std::nullopt;
  const FrameSpan span = FramesIn(track, note.start + 0.2 * length, note.end - 0.2 * length);
  std::vector<double> size;
  for (long k = span.first; k <= span.last; ++k)
    if (const double c = Cents(track, k, note.note); !std::isnan(c)) size.push_back(std::fabs(c));
  if (size.empty()) return std::nullopt;
  return Median(size);
}

std::optional<double> MeasureVoicelessRun(const PitchTrack& track, const SungNote& note) {
  if (note.consonant != Consonant::kVoiceless) return std::nullopt;
  // The window reaches further back than forward, since a consonant is largely sung before the
  // note's start.
  const FrameSpan window = FramesIn(track, note.start - 0.25, note.start + 0.1);
  std::optional<double> best;
  double bestDistance = 1e300;
  const auto frames = static_cast<long>(track.f0.size());
  for (long k = window.first; k <= window.last; ++k) {
    // Only the first frame of a run goes on; at the window's edge the run may have begun earlier,
    // and its start is looked for below.
    if (Voiced(track, k) || (k > window.first && !Voiced(track, k - 1))) continue;
    // A run that reaches into the window: its whole length.
    long first = k, last = k;
    while (first > 0 && !Voiced(track, first - 1)) --first;
    while (last + 1 < frames && !Voiced(track, last + 1)) ++last;
    // The run ends where the frame after it begins: frames 10 to 14 at 10 ms last from 0.10 to
    // 0.15 s.
    const double from = static_cast<double>(first) * track.hop, to = static_cast<double>(last + 1) * track.hop;
    // Zero when the run covers the note's start, otherwise the gap between them. The nearest run
    // wins, and on a tie the earlier one.
    const double distance = note.start < from ? from - note.start : note.start > to ? note.start - to : 0.0;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = to - from;
    }
    // Resumes behind the run, so that each is weighed once.
    k = last;
  }
  return best;
}

// A measure that gives nothing adds no entry, so the lists may differ in length and do not line up
// with `notes`. Neighbours in `notes` are taken as neighbours in time.
PitchBehaviour MeasurePitchBehaviour(const PitchTrack& track, const std::vector<SungNote>& notes) {
  PitchBehaviour b;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const SungNote& note = notes[i];
    if (auto v = MeasureVibrato(track, note)) b.vibrato.push_back(*v);
    if (auto d = MeasureDrift(track, note)) b.drift.push_back(*d);
    if (auto e = MeasureNoteError(track, note)) b.noteError.push_back(*e);
    // Counts the note even if no gap is found, as legatoJoins counts joins whose transition cannot
    // be measured; the lists can be set against these totals.
    b.voicelessNotes += note.consonant == Consonant::kVoiceless;
    if (auto r = MeasureVoicelessRun(track, note)) b.voicelessRun.push_back(*r);
    if (i + 1 < notes.size() && IsLegatoJoin(note, notes[i + 1])) {
      ++b.legatoJoins;
      if (auto t = MeasureTransition(track, note, notes[i + 1])) b.transitions.push_back(*t);
    }
  }
  return b;
}

// --- loudness ----------------------------------------------------------------

double IntegratedLoudness(const Signal& s) {
  // -200 stands for no measurable level here and in TruePeakDb, in place of minus infinity.
  if (s.rate <= 0 || s.samples.empty()) return -200.0;
  // The K-weighting: a high shelf (+4 dB above about 1.7 kHz) and a
  // high-pass at about 38 Hz, designed for the signal's rate.
  Biquad shelf, highPass;
  {
    const double f0 = 1681.974450955533, gain = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / s.rate);
    const double vh = std::pow(10.0, gain / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    shelf = {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
             2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  }
  {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / s.rate);
    const double a0 = 1.0 + k / q + k * k;
    // The numerator stays 1, -2, 1 without the division by a0, as BS.1770 has it.
    highPass = {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
  }
  std::vector<double> x(s.samples.begin(), s.samples.end());
  for (const Biquad& f : {shelf, highPass}) {
    // Starts from rest, as if silence came before the signal, where Filter starts from a steady
    // state.
    double z1 = 0, z2 = 0;
    for (double& v : x) {
      const double y = f.b0 * v + z1;
      z1 = f.b1 * v - f.a1 * y + z2;
      z2 = f.b2 * v - f.a2 * y;
      v = y;
    }
  }
  // Mean squares of 400 ms blocks every 100 ms.
  const auto step = static_cast<std::size_t>(std::lround(0.1 * s.rate));
  const std::size_t block = 4 * step;
  // Sums per 100 ms are kept so that each overlapping block is just four of them; a remainder
  // shorter than 100 ms is dropped.
  std::vector<double> squares(x.size() / step, 0.0);
  for (std::size_t i = 0; i < squares.size() * step; ++i) squares[i / step] += x[i] * x[i];
  std::vector<double> blocks;
  for (std::size_t b = 0; b + 4 <= squares.size(); ++b)
    blocks.push_back((squares[b] + squares[b + 1] + squares[b + 2] + squares[b + 3]) / static_cast<double>(block));
  // Every channel of the file counts, each the same as the mono fold (the
  // channels of a sung output are alike).
  const double channels = std::max(1, s.channels);
  auto loudness = [channels](double meanSquare) {
    return meanSquare > 0 ? -0.691 + 10.0 * std::log10(channels * meanSquare) : -200.0;
  };
  // Averages the power, not the decibels, of the blocks above the gate, and gives 0 if there are
  // none, as for a signal shorter than 400 ms.
  auto gatedMean = [&](double gate) {
    double sum = 0;
    long count = 0;
    for (double z : blocks)
      if (loudness(z) > gate) sum += z, ++count;
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
  };
  const double absolute = gatedMean(-70.0);
  if (absolute <= 0) return -200.0;
  // The second gate lies 10 dB below the mean of the first pass: a first mean of -20 drops blocks
  // at or below -30, so pauses do not pull the result down.
  return loudness(gatedMean(std::max(-70.0, loudness(absolute) - 10.0)));
}

double TruePeakDb(const Signal& s) {
  // Four phases of a windowed-sinc interpolator, 12 taps before and after.
  constexpr int kFactor = 4;
  constexpr int kReach = 12;
  std::array<std::array<double, 2 * kReach>, kFactor> taps{};
  for (int phase = 0; phase < kFactor; ++phase)
    for (int j = 0; j < 2 * kReach; ++j) {
      // Distance from the wanted instant to the tap's sample: tap 11 is sample i itself, so for
      // phase 2 taps 11 and 12 lie at -0.5 and 0.5.
      const double x = static_cast<double>(j - kReach + 1) - static_cast<double>(phase) / kFactor;
      const double sinc = x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x);
      // A Hann window that reaches zero at 13 samples, one beyond the reach, so the outermost taps
      // still count a little.
      const double w = 0.5 + 0.5 * std::cos(kPi * x / (kReach + 1));
      taps[static_cast<std::size_t>(phase)][static_cast<std::size_t>(j)] = sinc * w;
    }
  double peak = 0;
  const auto n = static_cast<long>(s.samples.size());
  for (long i = 0; i < n; ++i) {
    // The samples themselves are phase 0, which is why the interpolation starts at phase 1.
    peak = std::max(peak, static_cast<double>(std::fabs(s.samples[static_cast<std::size_t>(i)])));
    for (int phase = 1; phase < kFactor; ++phase) {
      // The value a phase / kFactor of a sample after sample i.
      double v = 0;
      for (int j = 0; j < 2 * kReach; ++j) {
        const long at = i + j - kReach + 1;
        // Beyond both ends the signal counts as silence.
        if (at >= 0 && at < n) v += taps[static_cast<std::size_t>(phase)][static_cast<std::size_t>(j)] * s.samples[static_cast<std::size_t>(at)];
      }
      peak = std::max(peak, std::fabs(v));
    }
  }
  // Relative to a sample value of 1.0: a peak of 0.5 gives -6.02 dB, and peaks between samples can
  // go above 0.
  return peak > 0 ? 20.0 * std::log10(peak) : -200.0;
}

}  // namespace lirabell::measure
