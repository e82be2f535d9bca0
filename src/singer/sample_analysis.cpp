#include "singer/sample_analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

#include "platform/files.h"
#include "singer/text_cells.h"

namespace lirabell::singer {
namespace {

constexpr std::size_t kHop = SampleKnowledge::kFrameHop;
// A quiet stretch longer than this (frames) before a syllable's sound
// parts it from what the recording holds before it.
constexpr std::size_t kLeadInPauseFrames = 6;
// The evening-out of the vowel's level is taken up over this much of it.
constexpr double kGainRampSeconds = 0.02;

// Linear interpolation to kSingRate (recordings of the voice are at it
// already; this only keeps a hand-made voice at another rate usable).
std::vector<float> ToSingRate(std::vector<float> wave, double rate) {
  if (!(rate > 0) || std::abs(rate - kSingRate) < 0.5 || wave.size() < 2) return wave;
  const double step = rate / kSingRate;
  const auto frames = static_cast<std::size_t>(static_cast<double>(wave.size() - 1) / step) + 1;
  std::vector<float> out(frames);
  for (std::size_t n = 0; n < frames; ++n) {
    const double at = static_cast<double>(n) * step;
    const auto i = static_cast<std::size_t>(at);
    const double f = at - static_cast<double>(i);
    const float next = i + 1 < wave.size() ? wave[i + 1] : wave[i];
    out[n] = static_cast<float>(wave[i] * (1.0 - f) + next * f);
  }
  return out;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  const auto mid = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), mid, values.end());
  return *mid;
}

double NoteHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// The period (in samples) of the frame centred at `centre` by normalised
// cross-correlation over lags minLag..maxLag; 0 when it is not periodic.
double FramePeriod(const std::vector<float>& x, std::size_t centre, std::size_t minLag, std::size_t maxLag) {
  const std::size_t window = maxLag;
  if (centre < window / 2) return 0;
  const std::size_t start = centre - window / 2;
  if (start + window + maxLag + 1 >= x.size()) return 0;
  const float* a = x.data() + start;
  double e0 = 0;
  for (std::size_t j = 0; j < window; ++j) e0 += static_cast<double>(a[j]) * a[j];
  if (e0 <= 1e-9) return 0;
  double et = 0;
  for (std::size_t j = 0; j < window; ++j) et += static_cast<double>(a[j + minLag]) * a[j + minLag];
  std::vector<double> r(maxLag + 2, 0.0);
  for (std::size_t lag = minLag; lag <= maxLag + 1; ++lag) {
    float dot = 0;
    const float* b = a + lag;
    for (std::size_t j = 0; j < window; ++j) dot += a[j] * b[j];
    r[lag] = et > 1e-12 ? dot / std::sqrt(e0 * et) : 0;
    et += static_cast<double>(b[window]) * b[window] - static_cast<double>(b[0]) * b[0];
  }
  double best = 0;
  for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) best = std::max(best, r[lag]);
  if (best < 0.6) return 0;
  // The shortest lag that is nearly as good: a multiple of the period
  // correlates too, and is not the pitch.
  for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
    if (r[lag] >= 0.92 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
      const double den = r[lag - 1] - 2 * r[lag] + r[lag + 1];
      const double shift = den < 0 ? 0.5 * (r[lag - 1] - r[lag + 1]) / den : 0;
      return static_cast<double>(lag) + std::clamp(shift, -0.5, 0.5);
    }
  }
  return 0;
}

// Of the positions lo..hi, the one whose surrounding period (`period`
// samples centred on it) correlates best with the one around `mark`; `fallback`
// when the periods do not fit in the recording or nothing correlates.
std::size_t LikestPeriodAt(const std::vector<float>& x, std::size_t mark, std::size_t period, std::size_t lo,
                           std::size_t hi, std::size_t fallback) {
  const std::size_t half = period / 2;
  if (half < 2 || mark < half || lo < half || hi + half >= x.size() || mark + half >= x.size()) return fallback;
  const float* a = x.data() + (mark - half);
  double ea = 0;
  for (std::size_t j = 0; j < 2 * half; ++j) ea += static_cast<double>(a[j]) * a[j];
  std::size_t best = fallback;
  double bestScore = 0.5;  // below this the periods are not alike enough to tell
  for (std::size_t c = lo; c < hi; ++c) {
    const float* b = x.data() + (c - half);
    double dot = 0, eb = 0;
    for (std::size_t j = 0; j < 2 * half; ++j) {
      dot += static_cast<double>(a[j]) * b[j];
      eb += static_cast<double>(b[j]) * b[j];
    }
    const double score = ea > 0 && eb > 0 ? dot / std::sqrt(ea * eb) : 0;
    if (score > bestScore) {
      bestScore = score;
      best = c;
    }
  }
  return best;
}

}  // namespace

std::map<std::string, SampleTiming> ParseTimingText(const std::string& text) {
  std::map<std::string, SampleTiming> out;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = CommaCells(line);
    if (cells.size() != 4 || cells[0].empty()) continue;
    double values[3] = {0, 0, 0};
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
      std::istringstream cell(cells[static_cast<std::size_t>(i) + 1]);
      cell.imbue(std::locale::classic());
      ok = static_cast<bool>(cell >> values[i]) && std::isfinite(values[i]);
    }
    if (!ok) continue;
    out[cells[0]] = SampleTiming{values[0], values[1], values[2]};
  }
  return out;
}

std::map<std::string, SampleTiming> ReadTimingFile(const std::string& voiceFolder) {
  const std::string path = JoinPath(voiceFolder, kTimingFileName);
  const auto bytes = ReadFileBytes(path, 16u * 1024 * 1024);
  if (!bytes) return {};
  return ParseTimingText(std::string(bytes->begin(), bytes->end()));
}

float SampleKnowledge::VoicingAt(double position) const {
  if (voicing.empty() || !(position >= 0)) return 0;
  const double frame = position / static_cast<double>(kFrameHop);
  const auto i = static_cast<std::size_t>(frame);
  if (i + 1 >= voicing.size()) return voicing.back();
  const double f = frame - static_cast<double>(i);
  return static_cast<float>(voicing[i] * (1 - f) + voicing[i + 1] * f);
}

std::size_t SampleKnowledge::NearestMark(double position) const {
  const auto above = std::lower_bound(marks.begin(), marks.end(), position,
                                      [](std::size_t mark, double p) { return static_cast<double>(mark) < p; });
  if (above == marks.begin()) return 0;
  if (above == marks.end()) return marks.size() - 1;
  const std::size_t j = static_cast<std::size_t>(above - marks.begin());
  return static_cast<double>(marks[j]) - position < position - static_cast<double>(marks[j - 1]) ? j : j - 1;
}

SampleKnowledge AnalyseSample(std::vector<float> input, double rate, int nominalNote,
                              const std::optional<SampleTiming>& timing) {
  SampleKnowledge k;
  k.wave = ToSingRate(std::move(input), rate);
  // No syllable is longer; a longer file costs no more than this.
  if (k.wave.size() > kMaxRecordingSamples) k.wave.resize(kMaxRecordingSamples);
  const std::vector<float>& x = k.wave;
  const std::size_t frames = x.size() / kHop + 1;
  // Level per frame (two hops centred on the frame).
  std::vector<double> rms(frames, 0.0);
  for (std::size_t f = 0; f < frames; ++f) {
    const std::size_t c = f * kHop;
    const std::size_t from = c >= kHop ? c - kHop : 0;
    const std::size_t to = std::min(x.size(), c + kHop);
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    rms[f] = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
  }
  const double loudest = *std::max_element(rms.begin(), rms.end());
  k.voicing.assign(frames, 0.0f);
  k.f0.assign(frames, 0.0f);
  if (!(loudest > 1e-5)) return k;  // silence: nothing to sing
  std::size_t firstLoud = frames, lastLoud = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    if (rms[f] < loudest * 0.01) continue;
    firstLoud = std::min(firstLoud, f);
    lastLoud = f;
  }
  k.soundStart = firstLoud * kHop >= kHop ? firstLoud * kHop - kHop : 0;
  k.soundEnd = std::min(x.size(), lastLoud * kHop + kHop);

  // f0 within about ten semitones of the note the voice names.
  const double nominal = NoteHz(std::clamp(nominalNote, 24, 96));
  const double lowHz = std::max(55.0, nominal / std::pow(2.0, 10.0 / 12.0));
  const double highHz = std::min(1200.0, nominal * std::pow(2.0, 10.0 / 12.0));
  const auto minLag = static_cast<std::size_t>(kSingRate / highHz);
  const auto maxLag = static_cast<std::size_t>(kSingRate / lowHz) + 1;
  std::vector<float> period(frames, 0.0f);
  for (std::size_t f = 0; f < frames; ++f) {
    if (rms[f] < loudest * 0.03) continue;
    period[f] = static_cast<float>(FramePeriod(x, f * kHop, minLag, maxLag));
  }
  // A lone voiced or unvoiced frame follows its neighbours; then a median of three.
  for (std::size_t f = 1; f + 1 < frames; ++f) {
    if (period[f] == 0 && period[f - 1] > 0 && period[f + 1] > 0) period[f] = 0.5f * (period[f - 1] + period[f + 1]);
    else if (period[f] > 0 && period[f - 1] == 0 && period[f + 1] == 0) period[f] = 0;
  }
  std::vector<float> smooth = period;
  for (std::size_t f = 1; f + 1 < frames; ++f) {
    if (period[f - 1] > 0 && period[f] > 0 && period[f + 1] > 0) {
      float a = period[f - 1], b = period[f], c = period[f + 1];
      smooth[f] = std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
  }
  period = smooth;
  for (std::size_t f = 0; f < frames; ++f) k.f0[f] = period[f] > 0 ? static_cast<float>(kSingRate / period[f]) : 0;
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    int n = 0;
    for (std::size_t g = f > 0 ? f - 1 : 0; g <= std::min(frames - 1, f + 1); ++g, ++n) sum += period[g] > 0 ? 1.0f : 0.0f;
    k.voicing[f] = period[f] > 0 ? std::max(0.5f, sum / static_cast<float>(n)) : sum / static_cast<float>(n) * 0.5f;
  }

  // Voiced runs of at least three frames; the longest is the vowel.
  struct Run { std::size_t from, to; };
  std::vector<Run> runs;
  for (std::size_t f = 0; f < frames;) {
    if (period[f] == 0) { ++f; continue; }
    std::size_t g = f;
    while (g < frames && period[g] > 0) ++g;
    if (g - f >= 3) runs.push_back({f, g});
    f = g;
  }
  k.vowelStart = k.soundStart;
  k.steadyStart = k.steadyEnd = 0;
  if (runs.empty()) {
    k.voicing.assign(frames, 0.0f);
    return k;
  }
  const Run vowel = *std::max_element(runs.begin(), runs.end(),
                                      [](const Run& a, const Run& b) { return a.to - a.from < b.to - b.from; });
  double runLoudest = 0;
  for (std::size_t f = vowel.from; f < vowel.to; ++f) runLoudest = std::max(runLoudest, rms[f]);
  std::size_t onset = vowel.from;
  while (onset + 1 < vowel.to && rms[onset] < 0.5 * runLoudest) ++onset;
  std::vector<double> held;
  for (std::size_t f = onset; f < vowel.to; ++f) held.push_back(rms[f]);
  const double heldLevel = Median(held);
  std::size_t last = vowel.to - 1;
  while (last > onset && rms[last] < 0.6 * heldLevel) --last;
  std::size_t steadyFrom = std::min(onset + 2, last);
  std::size_t steadyTo = last > 1 ? last - 1 : last;
  if (steadyTo <= steadyFrom + 4) {  // too short to hold: the whole run
    steadyFrom = vowel.from;
    steadyTo = vowel.to - 1;
  }
  // The syllable's sound is what leads into its vowel without a pause: a
  // recording cut with a lead-in (near-silence, a breath, a click, a stop's
  // closure before its burst) starts where that ends, and what comes
  // before is never sung.
  {
    std::size_t first = vowel.from, quiet = 0;
    for (std::size_t f = vowel.from; f-- > 0;) {
      if (rms[f] >= loudest * 0.01) {
        first = f;
        quiet = 0;
      } else if (++quiet > kLeadInPauseFrames) {
        break;
      }
    }
    k.soundStart = std::max(k.soundStart, first * kHop >= kHop ? first * kHop - kHop : 0);
  }
  k.vowelStart = std::max(k.soundStart, onset * kHop);
  k.steadyStart = steadyFrom * kHop;
  k.steadyEnd = std::min(x.size(), steadyTo * kHop);

  if (timing) {
    // The oto timing, where it falls inside the sound and before the held part.
    const double preutter = timing->preutteranceMs * kSingRate / 1000.0;
    const double consonant = timing->consonantMs * kSingRate / 1000.0;
    // Not where the sound is still an unvoiced consonant well before the
    // vowel (a voice whose timing gives every recording the same numbers).
    const bool inConsonant = preutter + 0.03 * kSingRate < static_cast<double>(k.vowelStart) &&
                             k.VoicingAt(preutter) < 0.5f;
    if (preutter >= static_cast<double>(k.soundStart) && preutter + 0.05 * kSingRate < static_cast<double>(k.steadyEnd) &&
        !inConsonant)
      k.vowelStart = static_cast<std::size_t>(preutter);
    const double fixedEnd = std::max(consonant, static_cast<double>(k.vowelStart));
    if (fixedEnd > static_cast<double>(k.steadyStart) && fixedEnd + 0.05 * kSingRate < static_cast<double>(k.steadyEnd))
      k.steadyStart = static_cast<std::size_t>(fixedEnd);
    if (timing->overlapMs >= 0 && timing->overlapMs <= 500) k.overlapSeconds = timing->overlapMs / 1000.0;
  }

  // Pitch marks: one per period, on the peaks of the signal smoothed over a
  // quarter period, through every voiced run.
  const double runPeriod = [&] {
    std::vector<double> p;
    for (std::size_t f = vowel.from; f < vowel.to; ++f) p.push_back(period[f]);
    return Median(p);
  }();
  const std::size_t span = std::max<std::size_t>(1, static_cast<std::size_t>(runPeriod / 4));
  std::vector<double> prefix(x.size() + 1, 0.0);
  for (std::size_t i = 0; i < x.size(); ++i) prefix[i + 1] = prefix[i] + x[i];
  auto smoothed = [&](std::size_t i) {
    const std::size_t from = i >= span / 2 ? i - span / 2 : 0;
    const std::size_t to = std::min(x.size(), from + span);
    return (prefix[to] - prefix[from]) / static_cast<double>(to - from);
  };
  auto peakIn = [&](std::size_t from, std::size_t to) {
    std::size_t best = from;
    double value = smoothed(from);
    for (std::size_t i = from + 1; i < to; ++i) {
      const double v = smoothed(i);
      if (v > value) { value = v; best = i; }
    }
    return best;
  };
  auto periodAt = [&](std::size_t position, double fallback) {
    const std::size_t f = std::min(frames - 1, (position + kHop / 2) / kHop);
    return period[f] > 0 ? static_cast<double>(period[f]) : fallback;
  };
  for (const Run& run : runs) {
    const std::size_t from = run.from * kHop;
    const std::size_t to = std::min(x.size(), run.to * kHop);
    double t = periodAt(from, runPeriod);
    if (from + static_cast<std::size_t>(t) + 2 >= to) continue;
    std::size_t mark = peakIn(from, from + static_cast<std::size_t>(t));
    while (mark < to) {
      t = periodAt(mark, t);
      k.marks.push_back(mark);
      k.markPeriod.push_back(static_cast<float>(t));
      const double next = static_cast<double>(mark) + t;
      const auto lo = static_cast<std::size_t>(next - t / 4);
      const auto hi = static_cast<std::size_t>(next + t / 4) + 1;
      if (hi >= to) break;
      // The period after this mark at the same place in its wave as this one:
      // where it is most like the period around this mark. (The highest
      // peak alone jumps between two peaks of nearly one height from period
      // to period, and grains taken at such marks do not line up.)
      const auto near = static_cast<std::size_t>(next - t / 8);
      const auto far = static_cast<std::size_t>(next + t / 8) + 1;
      mark = std::max(mark + 1, LikestPeriodAt(x, mark, static_cast<std::size_t>(t), near, far, peakIn(lo, hi)));
    }
  }
  // The level of each period, evened out over the held part.
  k.markGain.assign(k.marks.size(), 1.0f);
  std::vector<double> level(k.marks.size(), 0.0);
  for (std::size_t j = 0; j < k.marks.size(); ++j) {
    const auto half = static_cast<std::size_t>(k.markPeriod[j] / 2);
    const std::size_t from = k.marks[j] >= half ? k.marks[j] - half : 0;
    const std::size_t to = std::min(x.size(), k.marks[j] + half + 1);
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    level[j] = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(1, to - from)));
  }
  std::vector<double> steadyLevels, steadyF0;
  for (std::size_t j = 0; j < k.marks.size(); ++j) {
    if (k.marks[j] < k.steadyStart || k.marks[j] >= k.steadyEnd) continue;
    steadyLevels.push_back(level[j]);
    steadyF0.push_back(kSingRate / k.markPeriod[j]);
  }
  const double reference = Median(steadyLevels);
  k.steadyF0 = Median(steadyF0);
  if (reference > 0) {
    for (std::size_t j = 0; j < k.marks.size(); ++j) {
      if (k.marks[j] < k.vowelStart) continue;
      double sum = 0;
      int n = 0;
      for (std::size_t i = j >= 3 ? j - 3 : 0; i < std::min(k.marks.size(), j + 4); ++i, ++n) sum += level[i];
      const double local = sum / n;
      const double gain = local > 0 ? std::clamp(reference / local, 0.5, 2.0) : 1.0;
      // (Taken up over the vowel's first periods: the sound before it keeps
      // its own level, and a step at the vowel's start would be heard.)
      const double ramp = std::min(1.0, static_cast<double>(k.marks[j] - k.vowelStart) / (kGainRampSeconds * kSingRate));
      k.markGain[j] = static_cast<float>(1.0 + (gain - 1.0) * ramp);
    }
  }
  if (k.marks.empty()) k.voicing.assign(frames, 0.0f);
  return k;
}

}  // namespace lirabell::singer
