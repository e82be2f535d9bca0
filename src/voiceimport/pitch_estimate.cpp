#include "voiceimport/pitch_estimate.h"

#include <algorithm>
#include <cmath>

namespace lirabell::voiceimport {
namespace {

// Frames analysed at most, spread evenly over the voiced middle: a held
// syllable of a few seconds needs no more, and a long recording costs no
// more than that.
constexpr std::size_t kMaxAnalysedFrames = 64;

double Rms(const std::vector<double>& x, std::size_t from, std::size_t count) {
  double e = 0;
  for (std::size_t i = from; i < from + count; ++i) e += x[i] * x[i];
  return std::sqrt(e / static_cast<double>(count));
}

// Fundamental of one frame in Hz, or 0 when the frame shows no clear period.
// Lags from 1/1000 s to 1/60 s cover any sung voice. The first lag whose
// normalised correlation comes close to the best one is taken, so that a
// period of two cycles does not win over the true one (octave error).
// The frame's mean is taken off first: a constant level correlates fully
// with itself at every lag and would pass for a pitch of 1000 Hz.
double FramePitch(const std::vector<double>& x, std::size_t from, std::size_t len, std::uint32_t rate) {
  const std::size_t minLag = rate / 1000;
  const std::size_t maxLag = std::min<std::size_t>(rate / 60, len / 2);
  if (minLag < 2 || maxLag <= minLag + 2) return 0;
  const std::size_t n = len - maxLag;  // products per lag
  const std::size_t end = std::min(x.size(), from + len);
  if (end <= from) return 0;
  double mean = 0;
  for (std::size_t i = from; i < end; ++i) mean += x[i];
  mean /= static_cast<double>(end - from);
  std::vector<double> r(maxLag + 2, 0.0);
  for (std::size_t lag = minLag - 1; lag <= maxLag + 1 && lag < len; ++lag) {
    double xy = 0, xx = 0, yy = 0;
    for (std::size_t i = 0; i < n && from + i + lag < x.size(); ++i) {
      double a = x[from + i] - mean, c = x[from + i + lag] - mean;
      xy += a * c;
      xx += a * a;
      yy += c * c;
    }
    r[lag] = (xx > 0 && yy > 0) ? xy / std::sqrt(xx * yy) : 0;
  }
  double best = 0;
  for (std::size_t lag = minLag; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
  if (best < 0.5) return 0;  // noise or a consonant
  for (std::size_t lag = minLag; lag <= maxLag; ++lag) {
    bool peak = r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1];
    if (peak && r[lag] >= 0.9 * best) {
      // Parabola through the peak and its neighbours refines the lag.
      double a = r[lag - 1], m = r[lag], c = r[lag + 1];
      double denom = a - 2 * m + c;
      double shift = denom != 0 ? 0.5 * (a - c) / denom : 0;
      return rate / (static_cast<double>(lag) + std::clamp(shift, -0.5, 0.5));
    }
  }
  return 0;
}

}  // namespace

PitchEstimate EstimatePitch(const std::vector<float>& samples, std::uint32_t rate) {
  PitchEstimate estimate;
  const std::vector<double> x(samples.begin(), samples.end());
  const std::size_t win = static_cast<std::size_t>(rate) * 40 / 1000;  // 40 ms
  const std::size_t hop = static_cast<std::size_t>(rate) * 10 / 1000;  // 10 ms
  if (win < 8 || hop < 1 || x.size() < win) return estimate;
  std::vector<double> loud;
  for (std::size_t f = 0; f + win <= x.size(); f += hop) loud.push_back(Rms(x, f, win));
  const double peak = *std::max_element(loud.begin(), loud.end());
  if (peak < 1e-3) return estimate;  // silence
  // The voiced span: from the first to the last frame at a quarter of the peak.
  std::size_t first = loud.size(), last = 0;
  for (std::size_t i = 0; i < loud.size(); ++i) {
    if (loud[i] >= 0.25 * peak) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first > last) return estimate;
  const std::size_t span = last - first + 1;
  const std::size_t lo = first + span / 4, hi = std::max(lo, first + span * 3 / 4);
  std::vector<double> found;
  int analysed = 0;
  const std::size_t stride = (hi - lo) / kMaxAnalysedFrames + 1;
  for (std::size_t i = lo; i <= hi; i += stride) {
    if (loud[i] < 0.25 * peak) continue;
    ++analysed;
    double hz = FramePitch(x, i * hop, win, rate);
    if (hz > 0) found.push_back(hz);
  }
  if (found.empty()) return estimate;
  std::vector<double> sorted = found;
  std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
  estimate.hz = sorted[sorted.size() / 2];
  const auto agreeing = std::count_if(found.begin(), found.end(), [&](double hz) {
    return std::fabs(1200.0 * std::log2(hz / estimate.hz)) <= 50.0;
  });
  estimate.found = true;
  estimate.note = NoteOfHz(estimate.hz);
  estimate.confidence = static_cast<double>(agreeing) / analysed;
  return estimate;
}

int NoteOfHz(double hz) { return static_cast<int>(std::lround(69.0 + 12.0 * std::log2(hz / 440.0))); }

std::string NoteName(int note) {
  static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int octave = note / 12 - 1;
  return std::string(kNames[((note % 12) + 12) % 12]) + std::to_string(note < 0 ? -1 : octave);
}

int ParseNoteName(const std::string& text) {
  if (text.size() < 2 || text.size() > 4) return -1;
  static const int kSteps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = static_cast<char>(text[0] & ~0x20);
  if (letter < 'A' || letter > 'G') return -1;
  int note = kSteps[letter - 'A'];
  std::size_t pos = 1;
  if (text[pos] == '#') {
    ++note;
    ++pos;
  } else if (text[pos] == 'b') {
    --note;
    ++pos;
  }
  std::string octave = text.substr(pos);
  if (octave == "-1") return note + 0 >= 0 ? note : -1;
  if (octave.size() != 1 || octave[0] < '0' || octave[0] > '9') return -1;
  int midi = (octave[0] - '0' + 1) * 12 + note;
  return midi >= 0 && midi <= 127 ? midi : -1;
}

}  // namespace lirabell::voiceimport
