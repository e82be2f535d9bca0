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
// A frame is periodic where its best normalised correlation at a lag reaches
// this; under it the frame is taken as unvoiced (noise and breath
// correlate weakly).
constexpr double kPeriodicCorrelation = 0.6;
// The period is the shortest lag whose correlation is this share of the best
// one (its multiples correlate nearly as well, and are not the pitch).
constexpr double kNearlyAsGoodShare = 0.92;
// Below this correlation two periods are not alike enough to tell where one
// lines up with the other.
constexpr double kAlikeCorrelation = 0.5;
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
  if (best < kPeriodicCorrelation) return 0;
  // The shortest lag that is nearly as good: a multiple of the period
  // correlates too, and is not the pitch.
  for (std::size_t lag = minLag + 1; lag <= maxLag; ++lag) {
    if (r[lag] >= kNearlyAsGoodShare * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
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
  double bestScore = kAlikeCorrelation;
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

namespace {

// The steps of AnalyseSample, in the order it takes them. Frames are
// kFrameHop samples apart; levels are RMS with full scale 1.

// A recording whose loudest frame is under this level is silence: nothing
// in it is sung (-100 dB, under any recording's noise floor).
constexpr double kSilenceLevel = 1e-5;
// A frame at this share of the loudest frame's level is sound (-40 dB):
// what is quieter is room noise or the tail of a breath.
constexpr double kSoundShare = 0.01;
// Frames under this share of the loudest (-30 dB) are not searched for a
// period: too quiet for the correlation to tell voicing from noise.
constexpr double kPitchedShare = 0.03;
// The note numbers a voice may name for its recordings (C1 to C7); others
// are taken as the nearest of them.
constexpr int kLowestNominalNote = 24;
constexpr int kHighestNominalNote = 96;
// The f0 is looked for this many semitones either side of the named note
// (a recording is sung near it; an octave error lies outside)...
constexpr double kF0SearchSemitones = 10.0;
// ...and never below or above what a singing voice reaches (Hz).
constexpr double kLowestF0Hz = 55.0;
constexpr double kHighestF0Hz = 1200.0;
// A voiced frame gets at least this voicing; an unvoiced one at most this
// share of its neighbourhood's (frames of voice next to unvoiced ones blend).
constexpr float kVoicedFloor = 0.5f;
constexpr float kUnvoicedShare = 0.5f;
// Voiced runs shorter than this (frames, 15 ms) are a click or a glitch of
// the period search, not a vowel, and get no pitch marks.
constexpr std::size_t kMinVoicedRunFrames = 3;
// The vowel starts where its run first reaches this share of the run's
// loudest frame (the consonant's voiced part before it is quieter)...
constexpr double kVowelOnsetShare = 0.5;
// ...and is held while its level stays over this share of its median level
// (the fade at its end is not held).
constexpr double kVowelHeldShare = 0.6;
// The held part keeps this many frames off the vowel's start (the level
// still settles there) and one off its end.
constexpr std::size_t kSteadyAfterOnsetFrames = 2;
// A held part that ends no more than this many frames after it starts is
// too short to hold from: the whole voiced run is taken instead.
constexpr std::size_t kMinSteadyFrames = 4;
// The oto's preutterance is not taken where it lies this long before the
// vowel found in the sound and the voicing there is under kVoicedShareAtBeat
// (it points into an unvoiced consonant).
constexpr double kConsonantLeadSeconds = 0.03;
constexpr float kVoicedShareAtBeat = 0.5f;
// The oto timing is taken only where this much held sound is left after it.
constexpr double kHeldAfterTimingSeconds = 0.05;
// An oto overlap longer than this (ms) is a mistake in the voice's file: the
// singer's default overlap is taken.
constexpr double kMaxOverlapMs = 500;
// The signal a pitch mark is placed on is smoothed over 1/kMarkSmoothing of
// the vowel's period (the peaks of its upper partials do not count); the next
// mark's peak is looked for within 1/kPeakSearch of a period of where it is
// due, and the period most like the last within 1/kLikenessSearch.
constexpr double kMarkSmoothing = 4;
constexpr double kPeakSearch = 4;
constexpr double kLikenessSearch = 8;
// A mark's level is the average of this many marks either side of it (one
// period alone wobbles with the grain's phase)...
constexpr std::size_t kGainNeighbourMarks = 3;
// ...and its gain to the held level stays within these (6 dB either way:
// more would lift noise or crush an accent).
constexpr double kMinMarkGain = 0.5;
constexpr double kMaxMarkGain = 2.0;
// The oto timing is in milliseconds.
constexpr double kMsPerSecond = 1000.0;

// Level per frame (over the two hops centred on the frame).
std::vector<double> FrameLevels(const std::vector<float>& x, std::size_t frames) {
  std::vector<double> rms(frames, 0.0);
  for (std::size_t f = 0; f < frames; ++f) {
    const std::size_t c = f * kHop;
    const std::size_t from = c >= kHop ? c - kHop : 0;
    const std::size_t to = std::min(x.size(), c + kHop);
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    rms[f] = to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0;
  }
  return rms;
}

// The first sample that a frame's level takes in: one hop before the frame.
std::size_t FirstSampleOfFrame(std::size_t frame) { return frame * kHop >= kHop ? frame * kHop - kHop : 0; }

// Where the sound starts and ends: from the first frame at kSoundShare of the
// loudest to the last.
void FindSound(SampleKnowledge& k, const std::vector<double>& rms, double loudest) {
  const std::size_t frames = rms.size();
  std::size_t firstLoud = frames, lastLoud = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    if (rms[f] < loudest * kSoundShare) continue;
    firstLoud = std::min(firstLoud, f);
    lastLoud = f;
  }
  k.soundStart = FirstSampleOfFrame(firstLoud);
  k.soundEnd = std::min(k.wave.size(), lastLoud * kHop + kHop);
}

// The period (samples) of each frame, 0 where it is unvoiced: f0 within
// kF0SearchSemitones of the note the voice names, lone voiced or unvoiced
// frames following their neighbours, then a median of three.
std::vector<float> FramePeriods(const std::vector<float>& x, const std::vector<double>& rms, double loudest,
                                int nominalNote) {
  const std::size_t frames = rms.size();
  const double nominal = NoteHz(std::clamp(nominalNote, kLowestNominalNote, kHighestNominalNote));
  const double lowHz = std::max(kLowestF0Hz, nominal / std::pow(2.0, kF0SearchSemitones / 12.0));
  const double highHz = std::min(kHighestF0Hz, nominal * std::pow(2.0, kF0SearchSemitones / 12.0));
  const auto minLag = static_cast<std::size_t>(kSingRate / highHz);
  const auto maxLag = static_cast<std::size_t>(kSingRate / lowHz) + 1;
  std::vector<float> period(frames, 0.0f);
  for (std::size_t f = 0; f < frames; ++f) {
    if (rms[f] < loudest * kPitchedShare) continue;
    period[f] = static_cast<float>(FramePeriod(x, f * kHop, minLag, maxLag));
  }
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
  return smooth;
}

// The f0 of each frame from its period, and its voicing: the share of voiced
// frames around it, at least kVoicedFloor where it is voiced itself.
void SetF0AndVoicing(SampleKnowledge& k, const std::vector<float>& period) {
  const std::size_t frames = period.size();
  for (std::size_t f = 0; f < frames; ++f) k.f0[f] = period[f] > 0 ? static_cast<float>(kSingRate / period[f]) : 0;
  for (std::size_t f = 0; f < frames; ++f) {
    float sum = 0;
    int n = 0;
    for (std::size_t g = f > 0 ? f - 1 : 0; g <= std::min(frames - 1, f + 1); ++g, ++n) sum += period[g] > 0 ? 1.0f : 0.0f;
    k.voicing[f] = period[f] > 0 ? std::max(kVoicedFloor, sum / static_cast<float>(n))
                                 : sum / static_cast<float>(n) * kUnvoicedShare;
  }
}

// Frames [from, to) of a voiced stretch.
struct VoicedRun {
  std::size_t from, to;
};

// The voiced runs of at least kMinVoicedRunFrames frames, in order.
std::vector<VoicedRun> VoicedRuns(const std::vector<float>& period) {
  const std::size_t frames = period.size();
  std::vector<VoicedRun> runs;
  for (std::size_t f = 0; f < frames;) {
    if (period[f] == 0) { ++f; continue; }
    std::size_t g = f;
    while (g < frames && period[g] > 0) ++g;
    if (g - f >= kMinVoicedRunFrames) runs.push_back({f, g});
    f = g;
  }
  return runs;
}

// The vowel in its voiced run (frames): where it sets in and the part of it
// that is held at an even level.
struct VowelFrames {
  std::size_t onset;
  std::size_t steadyFrom, steadyTo;
};

VowelFrames FindVowel(const std::vector<double>& rms, const VoicedRun& vowel) {
  double runLoudest = 0;
  for (std::size_t f = vowel.from; f < vowel.to; ++f) runLoudest = std::max(runLoudest, rms[f]);
  std::size_t onset = vowel.from;
  while (onset + 1 < vowel.to && rms[onset] < kVowelOnsetShare * runLoudest) ++onset;
  std::vector<double> held;
  for (std::size_t f = onset; f < vowel.to; ++f) held.push_back(rms[f]);
  const double heldLevel = Median(held);
  std::size_t last = vowel.to - 1;
  while (last > onset && rms[last] < kVowelHeldShare * heldLevel) --last;
  std::size_t steadyFrom = std::min(onset + kSteadyAfterOnsetFrames, last);
  std::size_t steadyTo = last > 1 ? last - 1 : last;
  if (steadyTo <= steadyFrom + kMinSteadyFrames) {
    steadyFrom = vowel.from;
    steadyTo = vowel.to - 1;
  }
  return {onset, steadyFrom, steadyTo};
}

// The syllable's sound is what leads into its vowel without a pause: a
// recording cut with a lead-in (near-silence, a breath, a click, a stop's
// closure before its burst) starts where that ends, and what comes before is
// never sung. The first frame of that sound (`vowelFrom` when none leads in).
std::size_t LeadInStart(const std::vector<double>& rms, double loudest, std::size_t vowelFrom) {
  std::size_t first = vowelFrom, quiet = 0;
  for (std::size_t f = vowelFrom; f-- > 0;) {
    if (rms[f] >= loudest * kSoundShare) {
      first = f;
      quiet = 0;
    } else if (++quiet > kLeadInPauseFrames) {
      break;
    }
  }
  return first;
}

// The oto timing, where it falls inside the sound and before the held part.
void TakeOtoTiming(SampleKnowledge& k, const SampleTiming& timing) {
  const double preutter = timing.preutteranceMs * kSingRate / kMsPerSecond;
  const double consonant = timing.consonantMs * kSingRate / kMsPerSecond;
  // Not where the sound is still an unvoiced consonant well before the
  // vowel (a voice whose timing gives every recording the same numbers).
  const bool inConsonant = preutter + kConsonantLeadSeconds * kSingRate < static_cast<double>(k.vowelStart) &&
                           k.VoicingAt(preutter) < kVoicedShareAtBeat;
  if (preutter >= static_cast<double>(k.soundStart) &&
      preutter + kHeldAfterTimingSeconds * kSingRate < static_cast<double>(k.steadyEnd) && !inConsonant)
    k.vowelStart = static_cast<std::size_t>(preutter);
  const double fixedEnd = std::max(consonant, static_cast<double>(k.vowelStart));
  if (fixedEnd > static_cast<double>(k.steadyStart) &&
      fixedEnd + kHeldAfterTimingSeconds * kSingRate < static_cast<double>(k.steadyEnd))
    k.steadyStart = static_cast<std::size_t>(fixedEnd);
  if (timing.overlapMs >= 0 && timing.overlapMs <= kMaxOverlapMs) k.overlapSeconds = timing.overlapMs / kMsPerSecond;
}

// Pitch marks: one per period, on the peaks of the signal smoothed over a
// part of a period, through every voiced run.
void PlacePitchMarks(SampleKnowledge& k, const std::vector<float>& period, const std::vector<VoicedRun>& runs,
                     const VoicedRun& vowel) {
  const std::vector<float>& x = k.wave;
  const std::size_t frames = period.size();
  const double runPeriod = [&] {
    std::vector<double> p;
    for (std::size_t f = vowel.from; f < vowel.to; ++f) p.push_back(period[f]);
    return Median(p);
  }();
  const std::size_t span = std::max<std::size_t>(1, static_cast<std::size_t>(runPeriod / kMarkSmoothing));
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
  for (const VoicedRun& run : runs) {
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
      const auto lo = static_cast<std::size_t>(next - t / kPeakSearch);
      const auto hi = static_cast<std::size_t>(next + t / kPeakSearch) + 1;
      if (hi >= to) break;
      // The period after this mark at the same place in its wave as this one:
      // where it is most like the period around this mark. (The highest
      // peak alone jumps between two peaks of nearly one height from period
      // to period, and grains taken at such marks do not line up.)
      const auto near = static_cast<std::size_t>(next - t / kLikenessSearch);
      const auto far = static_cast<std::size_t>(next + t / kLikenessSearch) + 1;
      mark = std::max(mark + 1, LikestPeriodAt(x, mark, static_cast<std::size_t>(t), near, far, peakIn(lo, hi)));
    }
  }
}

// The level of each period, evened out over the held part; the held part's
// median f0.
void EvenOutMarkLevels(SampleKnowledge& k) {
  const std::vector<float>& x = k.wave;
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
  if (!(reference > 0)) return;
  for (std::size_t j = 0; j < k.marks.size(); ++j) {
    if (k.marks[j] < k.vowelStart) continue;
    double sum = 0;
    int n = 0;
    for (std::size_t i = j >= kGainNeighbourMarks ? j - kGainNeighbourMarks : 0;
         i < std::min(k.marks.size(), j + kGainNeighbourMarks + 1); ++i, ++n)
      sum += level[i];
    const double local = sum / n;
    const double gain = local > 0 ? std::clamp(reference / local, kMinMarkGain, kMaxMarkGain) : 1.0;
    // (Taken up over the vowel's first periods: the sound before it keeps
    // its own level, and a step at the vowel's start would be heard.)
    const double ramp = std::min(1.0, static_cast<double>(k.marks[j] - k.vowelStart) / (kGainRampSeconds * kSingRate));
    k.markGain[j] = static_cast<float>(1.0 + (gain - 1.0) * ramp);
  }
}

}  // namespace

SampleKnowledge AnalyseSample(std::vector<float> input, double rate, int nominalNote,
                              const std::optional<SampleTiming>& timing) {
  SampleKnowledge k;
  k.wave = ToSingRate(std::move(input), rate);
  // No syllable is longer; a longer file costs no more than this.
  if (k.wave.size() > kMaxRecordingSamples) k.wave.resize(kMaxRecordingSamples);
  const std::size_t frames = k.wave.size() / kHop + 1;
  const std::vector<double> rms = FrameLevels(k.wave, frames);
  const double loudest = *std::max_element(rms.begin(), rms.end());
  k.voicing.assign(frames, 0.0f);
  k.f0.assign(frames, 0.0f);
  if (!(loudest > kSilenceLevel)) return k;  // silence: nothing to sing
  FindSound(k, rms, loudest);

  const std::vector<float> period = FramePeriods(k.wave, rms, loudest, nominalNote);
  SetF0AndVoicing(k, period);

  // The longest voiced run is the vowel.
  const std::vector<VoicedRun> runs = VoicedRuns(period);
  k.vowelStart = k.soundStart;
  k.steadyStart = k.steadyEnd = 0;
  if (runs.empty()) {
    k.voicing.assign(frames, 0.0f);
    return k;
  }
  const VoicedRun vowel = *std::max_element(
      runs.begin(), runs.end(), [](const VoicedRun& a, const VoicedRun& b) { return a.to - a.from < b.to - b.from; });
  const VowelFrames found = FindVowel(rms, vowel);
  k.soundStart = std::max(k.soundStart, FirstSampleOfFrame(LeadInStart(rms, loudest, vowel.from)));
  k.vowelStart = std::max(k.soundStart, found.onset * kHop);
  k.steadyStart = found.steadyFrom * kHop;
  k.steadyEnd = std::min(k.wave.size(), found.steadyTo * kHop);
  if (timing) TakeOtoTiming(k, *timing);

  PlacePitchMarks(k, period, runs, vowel);
  EvenOutMarkLevels(k);
  if (k.marks.empty()) k.voicing.assign(frames, 0.0f);
  return k;
}

}  // namespace lirabell::singer
