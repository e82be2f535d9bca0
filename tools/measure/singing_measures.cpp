/*
 * Turns a 16-bit WAVE file into one mono signal and measures singing on it: frame levels,
 * fundamental frequency, spectral envelope, clicks and vibrato depth. Decimate feeds both
 * TrackPitch and LpcEnvelopeDb; the pitch tracker searches coarsely on the decimated copy and then
 * goes back to the full-rate samples for the exact lag. Envelopes from LpcEnvelopeDb lie on a
 * fixed logarithmic frequency grid, which lets EnvelopeWarpSemitones compare two of them by
 * sliding indices. Unvoiced frames are 0 in a PitchTrack but NaN in the curve VibratoCents takes,
 * so a caller has to convert between the two.
 */
#include "measure/singing_measures.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>

namespace lirabell::measure {
namespace {

// Each byte passes through uint8_t because char may be signed, and a byte of 0x80 or more would
// then spread its sign over the higher bytes. The caller must make sure that p + 3 is inside b.
std::uint32_t Le32(const std::vector<char>& b, std::size_t p) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[p])) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[p + 1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[p + 2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[p + 3])) << 24);
}
std::uint16_t Le16(const std::vector<char>& b, std::size_t p) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[p]) | (static_cast<std::uint8_t>(b[p + 1]) << 8));
}

// Takes a power, not an amplitude: 0.01 gives -20 dB. Zero power gives -200 instead of minus
// infinity, so averages stay finite.
double Db(double power) { return power > 0 ? 10.0 * std::log10(power) : -200.0; }

}  // namespace

// Walks the RIFF chunks and returns at the first data chunk. The fmt chunk must come before it,
// since the channel count is still 0 otherwise and the file is refused. `clipped` is written only
// on success.
std::optional<Signal> ReadWave(const std::string& path, std::int64_t* clipped) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::vector<char> b((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return std::nullopt;
  int channels = 0;
  int bits = 0;
  double rate = 0;
  std::size_t p = 12;
  while (p + 8 <= b.size()) {
    const std::uint32_t len = Le32(b, p + 4);
    const std::size_t body = p + 8;
    // A chunk may claim more bytes than the file holds; a truncated recording still yields the
    // frames that are there.
    const std::size_t have = std::min<std::size_t>(len, b.size() - body);
    if (std::memcmp(b.data() + p, "fmt ", 4) == 0 && have >= 16) {
      const int format = Le16(b, body);
      channels = Le16(b, body + 2);
      rate = Le32(b, body + 4);
      bits = Le16(b, body + 14);
      if (format != 1 && format != 0xFFFE) return std::nullopt;
    } else if (std::memcmp(b.data() + p, "data", 4) == 0) {
      if (channels < 1 || bits != 16 || rate <= 0) return std::nullopt;
      Signal s;
      s.rate = rate;
      s.channels = channels;
      // Two bytes per sample and channel; an incomplete last frame is dropped.
      const std::size_t frames = have / (2u * static_cast<std::size_t>(channels));
      s.samples.resize(frames);
      std::int64_t atLimit = 0;
      for (std::size_t f = 0; f < frames; ++f) {
        double sum = 0;
        for (int c = 0; c < channels; ++c) {
          const auto v = static_cast<std::int16_t>(Le16(b, body + (f * channels + c) * 2));
          // Counted per channel before the mix, because averaging would hide a limit reached in
          // one channel only.
          if (v == 32767 || v == -32768) ++atLimit;
          sum += v;
        }
        s.samples[f] = static_cast<float>(sum / channels / 32768.0);
      }
      if (clipped) *clipped = atLimit;
      return s;
    }
    // Chunks are padded to an even length and the pad byte is not counted in len: a 5-byte chunk
    // moves p on by 8 + 5 + 1 = 14.
    p = body + len + (len & 1);
  }
  return std::nullopt;
}

// Low-pass by a windowed sinc, then one output per `factor` inputs. The filter is symmetric and
// output o is centred on input o * factor, so there is no delay; TrackPitch relies on this when it
// maps positions back to full rate.
Signal Decimate(const Signal& in, int factor) {
  if (factor <= 1) return in;
  const int half = 8 * factor;
  // Just below the new Nyquist limit of 0.5 / factor; a factor of 4 gives 0.1125 with 65 taps.
  const double cutoff = 0.45 / factor;  // cycles per input sample
  std::vector<double> taps(2 * half + 1);
  double sum = 0;
  for (int i = -half; i <= half; ++i) {
    const double x = 2.0 * cutoff * i;
    const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    // Blackman window. Dividing by half + 1 puts its zeros one step outside the taps, so the end
    // taps still count.
    const double w = 0.42 + 0.5 * std::cos(std::numbers::pi * i / (half + 1)) +
                     0.08 * std::cos(2.0 * std::numbers::pi * i / (half + 1));
    taps[i + half] = 2.0 * cutoff * sinc * w;
    sum += taps[i + half];
  }
  // Unit gain at 0 Hz, so decimating leaves the level of low frequencies as it was.
  for (double& t : taps) t /= sum;
  Signal out;
  out.rate = in.rate / factor;
  const auto n = static_cast<std::ptrdiff_t>(in.samples.size());
  out.samples.resize(static_cast<std::size_t>(n / factor));
  for (std::ptrdiff_t o = 0; o < static_cast<std::ptrdiff_t>(out.samples.size()); ++o) {
    const std::ptrdiff_t c = o * factor;
    double acc = 0;
    // Samples beyond either end count as zero, so outputs within the filter's reach of an end are
    // weakened.
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(-half, -c);
    const std::ptrdiff_t hi = std::min<std::ptrdiff_t>(half, n - 1 - c);
    for (std::ptrdiff_t i = lo; i <= hi; ++i) acc += taps[static_cast<std::size_t>(i + half)] * in.samples[static_cast<std::size_t>(c + i)];
    out.samples[static_cast<std::size_t>(o)] = static_cast<float>(acc);
  }
  return out;
}

// Mean-square level of frames laid end to end. A tail shorter than a frame is dropped, and a
// signal shorter than one frame gives an empty result.
std::vector<double> FrameLevelsDb(const Signal& s, double frameSeconds) {
  const auto frame = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(frameSeconds * s.rate)));
  std::vector<double> levels;
  levels.reserve(s.samples.size() / frame);
  for (std::size_t start = 0; start + frame <= s.samples.size(); start += frame) {
    double power = 0;
    for (std::size_t i = start; i < start + frame; ++i) power += double{s.samples[i]} * s.samples[i];
    levels.push_back(Db(power / static_cast<double>(frame)));
  }
  return levels;
}

// Interpolates between sorted neighbours: for 10, 20, 30, 40 and p = 25, `at` is 0.75 and the
// result 17.5. Values must hold no NaN, which would break the sort's ordering.
double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const double at = std::clamp(p, 0.0, 100.0) / 100.0 * static_cast<double>(values.size() - 1);
  const auto low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

double Median(std::vector<double> values) { return Percentile(std::move(values), 50.0); }

// Takes the nearest frame without interpolating, so a voiced value is never blended with an
// unvoiced 0. Times outside the track read as unvoiced.
double PitchTrack::At(double seconds) const {
  if (hop <= 0 || seconds < 0) return 0.0;
  const auto k = static_cast<std::size_t>(std::lround(seconds / hop));
  return k < f0.size() ? f0[k] : 0.0;
}

// YIN in two stages. Frame k belongs to time k * hop and stays 0 (unvoiced) if it is too near an
// end, too quiet or has no dip below the threshold.
PitchTrack TrackPitch(const Signal& s, const PitchOptions& options) {
  PitchTrack track;
  track.hop = options.hop;
  // Brings the search to roughly 11 kHz: 44100 Hz gives factor 4 and 11025 Hz, 48000 Hz gives
  // factor 4 and 12000 Hz.
  const int factor = std::max(1, static_cast<int>(std::lround(s.rate / 11025.0)));
  const Signal low = Decimate(s, factor);
  const double r = low.rate;
  const auto window = static_cast<std::ptrdiff_t>(std::lround(0.03 * r));
  const auto tauMin = std::max<std::ptrdiff_t>(2, static_cast<std::ptrdiff_t>(std::floor(r / options.maxHz)));
  const auto tauMax = static_cast<std::ptrdiff_t>(std::ceil(r / options.minHz));
  const auto n = static_cast<std::ptrdiff_t>(low.samples.size());
  const auto frames = static_cast<std::size_t>(std::max(0.0, std::floor(s.Seconds() / options.hop)) + 1);
  track.f0.assign(frames, 0.0);
  std::vector<double> d(static_cast<std::size_t>(tauMax + 2));
  const float* x = low.samples.data();
  for (std::size_t k = 0; k < frames; ++k) {
    const double centre = static_cast<double>(k) * options.hop * r;
    // The analysed span, window plus longest lag, is centred on the frame's time, so the track
    // needs no later shift.
    const auto start = static_cast<std::ptrdiff_t>(std::lround(centre)) - (window + tauMax) / 2;
    if (start < 0 || start + window + tauMax + 1 >= n) continue;
    double power = 0;
    for (std::ptrdiff_t j = 0; j < window; ++j) power += double{x[start + j]} * x[start + j];
    // The separate test for zero power matters when floorDb is -200 or lower, as Db reports
    // silence as -200.
    if (Db(power / static_cast<double>(window)) < options.floorDb || power <= 0) continue;
    d[0] = 0;
    double running = 0;
    std::ptrdiff_t found = -1;
    // Starts at lag 1 although the search starts at tauMin, because the normaliser is the mean
    // over all shorter lags too.
    for (std::ptrdiff_t tau = 1; tau <= tauMax + 1; ++tau) {
      double acc = 0;
      const float* a = x + start;
      const float* b = x + start + tau;
      for (std::ptrdiff_t j = 0; j < window; ++j) {
        const float diff = a[j] - b[j];
        acc += diff * diff;
      }
      running += acc;
      d[static_cast<std::size_t>(tau)] = running > 0 ? acc * static_cast<double>(tau) / running : 1.0;
    }
    // Takes the first dip below the threshold and follows it to its bottom. The deepest dip could
    // lie at two periods, which would read an octave low.
    for (std::ptrdiff_t tau = tauMin; tau <= tauMax; ++tau) {
      if (d[static_cast<std::size_t>(tau)] < options.threshold) {
        while (tau + 1 <= tauMax && d[static_cast<std::size_t>(tau + 1)] < d[static_cast<std::size_t>(tau)]) ++tau;
        found = tau;
        break;
      }
    }
    if (found < 0) continue;
    // Refined on the signal itself, around the lag found.
    const std::ptrdiff_t fullStart = start * factor;
    const std::ptrdiff_t fullWindow = window * factor;
    const std::ptrdiff_t centreLag = found * factor;
    // Coarse lags are `factor` samples apart, so the true minimum may lie up to a step away. With
    // factor 4 and a coarse lag of 25, full-rate lags 95 to 105 are tried.
    const std::ptrdiff_t reach = factor + 1;
    if (fullStart + fullWindow + centreLag + reach + 1 >= static_cast<std::ptrdiff_t>(s.samples.size())) continue;
    std::vector<double> fine(static_cast<std::size_t>(2 * reach + 1));
    for (std::ptrdiff_t i = -reach; i <= reach; ++i) {
      double acc = 0;
      const float* a = s.samples.data() + fullStart;
      const float* b = a + centreLag + i;
      for (std::ptrdiff_t j = 0; j < fullWindow; ++j) {
        const float diff = a[j] - b[j];
        acc += diff * diff;
      }
      fine[static_cast<std::size_t>(i + reach)] = acc;
    }
    // Kept off both ends so that the parabola below has a neighbour on each side.
    std::size_t best = 1;
    for (std::size_t i = 1; i + 1 < fine.size(); ++i)
      if (fine[i] < fine[best]) best = i;
    double offset = 0;
    const double denominator = fine[best - 1] - 2 * fine[best] + fine[best + 1];
    // Vertex of the parabola through three points: differences 4, 1, 2 give a denominator of 4 and
    // an offset of 0.25 samples.
    if (denominator > 0) offset = 0.5 * (fine[best - 1] - fine[best + 1]) / denominator;
    const double lag = static_cast<double>(centreLag - reach + static_cast<std::ptrdiff_t>(best)) + offset;
    if (lag > 0) track.f0[k] = s.rate / lag;
  }
  return track;
}

// MIDI note 69 is 440 Hz, so 440 Hz against note 70 gives -100. A frequency of 0 gives minus
// infinity, so unvoiced frames must be left out first.
double CentsFromNote(double hz, double note) { return 1200.0 * std::log2(hz / 440.0) - (note - 69.0) * 100.0; }

// Fits an all-pole model to 40 ms frames, half overlapped, and averages their curves in dB.
// Returns an empty vector when no frame in the span is usable.
std::vector<double> LpcEnvelopeDb(const Signal& full, double from, double to, int order) {
  const int factor = std::max(1, static_cast<int>(std::lround(full.rate / 22050.0)));
  // Only the span (with the filter's reach) is decimated.
  const auto margin = static_cast<std::ptrdiff_t>(64 * factor);
  const auto first = std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(from * full.rate) - margin);
  const auto last = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(full.samples.size()),
                                             static_cast<std::ptrdiff_t>(to * full.rate) + margin);
  std::vector<double> sum(kGridSize, 0.0);
  if (last <= first) return {};
  Signal part;
  part.rate = full.rate;
  part.samples.assign(full.samples.begin() + first, full.samples.begin() + last);
  const Signal s = Decimate(part, factor);
  // The time of the cut part's first sample; from and to are taken relative to it because `s`
  // starts there.
  const double offset = static_cast<double>(first) / full.rate;
  const auto frame = static_cast<std::ptrdiff_t>(std::lround(0.04 * s.rate));
  const auto hop = frame / 2;
  std::vector<std::complex<double>> steps(kGridSize);
  for (int k = 0; k < kGridSize; ++k) {
    const double hz = kGridLowHz * std::pow(2.0, k / (12.0 * kGridStepsPerSemitone));
    // One delay step per grid frequency. Its powers are built by repeated multiplication in the
    // frame loop, which avoids trigonometry for every coefficient.
    steps[static_cast<std::size_t>(k)] = std::polar(1.0, -2.0 * std::numbers::pi * hz / s.rate);
  }
  int used = 0;
  std::vector<double> w(static_cast<std::size_t>(frame));
  for (auto start = static_cast<std::ptrdiff_t>(std::lround((from - offset) * s.rate));
       start + frame <= static_cast<std::ptrdiff_t>(std::lround((to - offset) * s.rate)) &&
       start + frame <= static_cast<std::ptrdiff_t>(s.samples.size());
       start += hop) {
    // The pre-emphasis reads the sample before the frame.
    if (start < 1) continue;
    for (std::ptrdiff_t i = 0; i < frame; ++i) {
      // Lifts the high frequencies so the strong low ones don't take up the whole fit. It is not
      // undone later, so only envelopes made this way compare directly.
      const double emphasised = s.samples[static_cast<std::size_t>(start + i)] - 0.97 * s.samples[static_cast<std::size_t>(start + i - 1)];
      w[static_cast<std::size_t>(i)] = emphasised * (0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * i / (frame - 1)));
    }
    std::vector<double> rr(static_cast<std::size_t>(order + 1), 0.0);
    for (int lag = 0; lag <= order; ++lag)
      for (std::ptrdiff_t i = lag; i < frame; ++i) rr[static_cast<std::size_t>(lag)] += w[static_cast<std::size_t>(i)] * w[static_cast<std::size_t>(i - lag)];
    if (rr[0] <= 1e-12) continue;
    // A trace of white noise on the diagonal keeps the recursion stable for nearly predictable
    // frames.
    rr[0] *= 1.0 + 1e-9;
    // Levinson-Durbin.
    std::vector<double> a(static_cast<std::size_t>(order + 1), 0.0);
    a[0] = 1.0;
    double error = rr[0];
    for (int i = 1; i <= order; ++i) {
      double acc = rr[static_cast<std::size_t>(i)];
      for (int j = 1; j < i; ++j) acc += a[static_cast<std::size_t>(j)] * rr[static_cast<std::size_t>(i - j)];
      const double k = -acc / error;
      // Works on a copy because each new coefficient needs the old values at both j and i - j.
      std::vector<double> next = a;
      for (int j = 1; j < i; ++j) next[static_cast<std::size_t>(j)] = a[static_cast<std::size_t>(j)] + k * a[static_cast<std::size_t>(i - j)];
      next[static_cast<std::size_t>(i)] = k;
      a = std::move(next);
      // The prediction error shrinks with each order: k = 0.5 leaves 0.75 of it. If rounding
      // brings it to zero or below, the frame is left out of the average.
      error *= 1.0 - k * k;
      if (error <= 0) break;
    }
    if (error <= 0) continue;
    for (int g = 0; g < kGridSize; ++g) {
      std::complex<double> z = 1.0;
      std::complex<double> value = 0.0;
      for (int j = 0; j <= order; ++j) {
        value += a[static_cast<std::size_t>(j)] * z;
        z *= steps[static_cast<std::size_t>(g)];
      }
      sum[static_cast<std::size_t>(g)] += Db(error / std::norm(value));
    }
    ++used;
  }
  if (used == 0) return {};
  for (double& v : sum) v /= used;
  return sum;
}

// Slides the reference up to an octave either way and returns the best fit in semitones, positive
// when the measured envelope lies higher. Wrong-sized input, such as LpcEnvelopeDb's empty result,
// also gives 0, so callers must check for it themselves.
double EnvelopeWarpSemitones(const std::vector<double>& reference, const std::vector<double>& measured) {
  if (reference.size() != kGridSize || measured.size() != kGridSize) return 0.0;
  const double perOctave = 12.0 * kGridStepsPerSemitone;
  const int low = static_cast<int>(std::ceil(perOctave * std::log2(300.0 / kGridLowHz)));
  const int high = static_cast<int>(std::floor(perOctave * std::log2(4500.0 / kGridLowHz)));
  const int reach = 12 * kGridStepsPerSemitone;
  std::vector<double> errors;
  for (int shift = -reach; shift <= reach; ++shift) {
    double mean = 0;
    int count = 0;
    for (int k = low; k <= high; ++k) {
      const int r = k - shift;
      if (r < 0 || r >= kGridSize) continue;
      mean += measured[static_cast<std::size_t>(k)] - reference[static_cast<std::size_t>(r)];
      ++count;
    }
    // Removing the mean difference leaves only shape to compare; a louder recording would
    // otherwise look like a worse fit.
    mean /= std::max(1, count);
    double error = 0;
    for (int k = low; k <= high; ++k) {
      const int r = k - shift;
      if (r < 0 || r >= kGridSize) continue;
      const double e = measured[static_cast<std::size_t>(k)] - reference[static_cast<std::size_t>(r)] - mean;
      error += e * e;
    }
    // Divided by the overlap so that shifts with fewer shared points compare fairly; a shift with
    // none can't win.
    errors.push_back(count > 0 ? error / count : std::numeric_limits<double>::max());
  }
  const auto best = static_cast<std::size_t>(std::min_element(errors.begin(), errors.end()) - errors.begin());
  double offset = 0;
  if (best > 0 && best + 1 < errors.size()) {
    const double denominator = errors[best - 1] - 2 * errors[best] + errors[best + 1];
    if (denominator > 0) offset = 0.5 * (errors[best - 1] - errors[best + 1]) / denominator;
  }
  return (static_cast<double>(best) - reach + offset) / kGridStepsPerSemitone;
}

// Looks for a lone spike in the second difference within 3 ms of the time, judged against the
// signal up to 20 ms away. Smooth waves have small second differences, while a jump stands out.
bool ClickAt(const Signal& s, double seconds, double floor) {
  const auto n = static_cast<std::ptrdiff_t>(s.samples.size());
  const auto centre = static_cast<std::ptrdiff_t>(std::lround(seconds * s.rate));
  const auto near = static_cast<std::ptrdiff_t>(std::lround(0.003 * s.rate));
  const auto around = static_cast<std::ptrdiff_t>(std::lround(0.020 * s.rate));
  auto second = [&](std::ptrdiff_t i) {
    return std::fabs(double{s.samples[static_cast<std::size_t>(i + 1)]} - 2.0 * s.samples[static_cast<std::size_t>(i)] +
                     s.samples[static_cast<std::size_t>(i - 1)]);
  };
  // `second` reads one sample on either side, hence the limits 1 and n - 2.
  const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(1, centre - around);
  const std::ptrdiff_t hi = std::min<std::ptrdiff_t>(n - 2, centre + around);
  if (hi - lo < 8) return false;
  const std::ptrdiff_t nearLo = std::max(lo, centre - near);
  const std::ptrdiff_t nearHi = std::min(hi, centre + near);
  // The median of the louder side: a note that starts out of silence is
  // compared with itself.
  std::vector<double> before, after;
  for (std::ptrdiff_t i = lo; i < nearLo; ++i) before.push_back(second(i));
  for (std::ptrdiff_t i = nearHi + 1; i <= hi; ++i) after.push_back(second(i));
  const double median = std::max({Median(before), Median(after), floor});
  std::ptrdiff_t peakAt = -1;
  double peak = 0;
  for (std::ptrdiff_t i = nearLo; i <= nearHi; ++i)
    if (second(i) > peak) {
      peak = second(i);
      peakAt = i;
    }
  if (peakAt < 0 || peak <= 8.0 * median) return false;
  // A click is over within a few samples. Another value of half the peak or more, over 2 samples
  // away, points to noise or repeated pulses instead.
  for (std::ptrdiff_t i = nearLo; i <= nearHi; ++i)
    if (std::abs(i - peakAt) > 2 && second(i) >= 0.5 * peak) return false;
  return true;
}

// Amplitude in cents of the strongest sine from 4.5 to 8 Hz, after a straight-line glide is
// removed. Expects one value per hop, NaN where unvoiced.
double VibratoCents(const std::vector<double>& cents, double hop) {
  // Frames far from the note's middle (octave slips of the tracker) are left
  // out: one of them alone would fill every frequency.
  std::vector<double> voiced;
  for (double c : cents)
    if (!std::isnan(c)) voiced.push_back(c);
  const double middle = Median(voiced);
  std::vector<double> t;
  std::vector<double> v;
  for (std::size_t i = 0; i < cents.size(); ++i)
    if (!std::isnan(cents[i]) && std::fabs(cents[i] - middle) <= 300.0) {
      // Time comes from the original index, so frames left out leave a gap and don't shift the
      // phase of what follows.
      t.push_back(static_cast<double>(i) * hop);
      v.push_back(cents[i]);
    }
  // Needs 8 frames and three quarters of the curve: of 100 frames, 75 must remain. Otherwise 0,
  // the same as no vibrato.
  if (v.size() < 8 || v.size() * 4 < cents.size() * 3) return 0.0;
  const auto count = static_cast<double>(v.size());
  double mt = 0, mv = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    mt += t[i];
    mv += v[i];
  }
  mt /= count;
  mv /= count;
  double stv = 0, stt = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    stv += (t[i] - mt) * (v[i] - mv);
    stt += (t[i] - mt) * (t[i] - mt);
  }
  const double slope = stt > 0 ? stv / stt : 0.0;
  for (std::size_t i = 0; i < v.size(); ++i) v[i] -= mv + slope * (t[i] - mt);
  double best = 0;
  // The small margin lets the last step reach 8.0 despite rounding in the repeated 0.05.
  for (double hz = 4.5; hz <= 8.0 + 1e-9; hz += 0.05) {
    double c = 0, s = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
      c += v[i] * std::cos(2.0 * std::numbers::pi * hz * t[i]);
      s += v[i] * std::sin(2.0 * std::numbers::pi * hz * t[i]);
    }
    // A sine of amplitude A sums to about A * count / 2, so the factor 2 / count gives back A: a
    // 50-cent swing reads as about 50.
    best = std::max(best, 2.0 * std::hypot(c, s) / count);
  }
  return best;
}

}  // namespace lirabell::measure
