#include "singer/psola.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lirabell::singer {

double SourcePosition(const SampleKnowledge& k, const SungUnit& unit, std::int64_t offset) {
  // A short voiceless consonant's noise to and fro before it is sung through.
  // (Backwards from as far into it as the lead is long, which stays clear of
  // the voice's onset at its end, then through it.)
  const std::int64_t lead = std::clamp<std::int64_t>(unit.consonantLead, 0, unit.beat - unit.begin);
  const std::int64_t through = unit.beat - unit.begin - lead;
  if (offset < lead) return through > 0 ? static_cast<double>(unit.sourceBegin + (lead - offset)) : -1.0;
  offset -= lead;
  // The consonant at its own rate up to the beat, then the vowel sample for sample.
  const std::int64_t consonant = through;
  const double linear =
      offset < consonant
          ? static_cast<double>(unit.sourceBegin) + static_cast<double>(offset) * unit.consonantRate
          : static_cast<double>(unit.sourceBegin) + static_cast<double>(consonant) * unit.consonantRate +
                static_cast<double>(offset - consonant);
  // (A recorded join's closure: its middle is not sung.)
  const double sung = unit.skipLength > 0 && linear >= static_cast<double>(unit.skipFrom)
                          ? linear + static_cast<double>(unit.skipLength)
                          : linear;
  const auto holdEnd = static_cast<double>(k.steadyEnd);
  const auto holdStart = static_cast<double>(k.steadyStart);
  if (!k.Voiced() || holdEnd <= holdStart + 1) {
    return sung < static_cast<double>(k.soundEnd) ? sung : -1.0;
  }
  if (sung < holdEnd) return sung;
  // To and fro through the held part.
  const double span = holdEnd - holdStart;
  const double phase = std::fmod(sung - holdEnd, 2 * span);
  return phase < span ? holdEnd - phase : holdStart + (phase - span);
}

namespace {

// The unit is sung a block of samples at a time, so that what it holds does
// not grow with its length; every sample gets the same additions in the
// same order as if the unit were sung at once (its unvoiced part, then the
// grains that reach it in the order of their centres, then its fades).
constexpr std::int64_t kBlockSamples = 65536;

// One grain of the voiced part: centred at n (samples into the unit),
// reaching from n + lo to n + hi, its Hann window turned from d = -half on.
struct Grain {
  std::int64_t n = 0, half = 0, lo = 0, hi = 0, mark = 0;
  double weight = 0, rc = 0, rs = 0, c = 0, sn = 0;
};

// Adds what the grain puts into samples [from, to) of the unit; voice[0] is
// sample `from`.
void AddGrain(const Grain& g, const std::vector<float>& x, std::int64_t from, std::int64_t to, float* voice) {
  double c = g.c, sn = g.sn;
  for (std::int64_t d = -g.half; d <= g.hi; ++d) {
    const std::int64_t at = g.n + d;
    if (at >= to) break;
    if (d >= g.lo && at >= from) {
      const double w = 0.5 + 0.5 * c;
      voice[at - from] += static_cast<float>(g.weight * w * x[static_cast<std::size_t>(g.mark + d)]);
    }
    const double c2 = c * g.rc - sn * g.rs;
    sn = sn * g.rc + c * g.rs;
    c = c2;
  }
}

// The widest half window a grain of the recording may have (its periods are
// its marks'; 2 at least), or `length` when a period is not a finite number.
std::int64_t WidestHalf(const SampleKnowledge& k, std::int64_t length) {
  double widest = 2.0;
  for (float period : k.markPeriod) {
    if (!std::isfinite(period)) return length;
    widest = std::max(widest, static_cast<double>(period));
  }
  return std::min<std::int64_t>(length, static_cast<std::int64_t>(widest));
}

}  // namespace

void RenderUnit(const SampleKnowledge& k, const SungUnit& unit, const Curve& pitch, const Curve& level, float gain,
                std::vector<float>& mix) {
  RenderUnitInto(k, unit, pitch, level, gain, static_cast<std::int64_t>(mix.size()), 0, mix);
}

void RenderUnitInto(const SampleKnowledge& k, const SungUnit& unit, const Curve& pitch, const Curve& level, float gain,
                    std::int64_t mixLength, std::int64_t origin, std::span<float> target) {
  const std::int64_t begin = std::max<std::int64_t>(0, unit.begin);
  const std::int64_t end = std::min<std::int64_t>(unit.end, mixLength);
  if (end <= begin || k.wave.empty()) return;
  if (begin < origin || end - origin > static_cast<std::int64_t>(target.size())) return;  // not the unit's part
  const std::int64_t length = end - begin;
  const std::vector<float>& x = k.wave;
  const auto last = static_cast<double>(x.size() - 1);
  const std::int64_t skew = begin - unit.begin;  // samples of the unit before the song's start
  const std::int64_t widest = k.Voiced() ? WidestHalf(k, length) : 0;
  const double fadeIn = static_cast<double>(std::max<std::int64_t>(1, unit.fadeIn));
  const double fadeOut = static_cast<double>(std::max<std::int64_t>(1, unit.fadeOut));
  const std::int64_t fadeOutFrom = unit.end - unit.fadeOut;

  std::vector<float> voice(static_cast<std::size_t>(std::min(length, kBlockSamples)));
  std::vector<Grain> reaching;  // grains made before that may reach the next block, in order
  std::vector<Grain> kept;
  double t = 0;
  for (std::int64_t from = 0; from < length; from += kBlockSamples) {
    const std::int64_t to = std::min(length, from + kBlockSamples);
    std::fill(voice.begin(), voice.end(), 0.0f);
    // The unvoiced part at its own speed.
    for (std::int64_t i = from; i < to; ++i) {
      const double s = SourcePosition(k, unit, i + skew);
      if (s < 0 || s > last) continue;
      const float unvoiced = 1.0f - k.VoicingAt(s);
      if (unvoiced <= 0) continue;
      // (Between samples where the consonant is sung slower.)
      const auto at = static_cast<std::size_t>(s);
      const auto f = static_cast<float>(s - static_cast<double>(at));
      voice[static_cast<std::size_t>(i - from)] +=
          unvoiced * (at + 1 < x.size() ? x[at] * (1.0f - f) + x[at + 1] * f : x[at]);
    }
    // The voiced part, one period of the recording per period of the curve.
    if (k.Voiced()) {
      for (const Grain& g : reaching) AddGrain(g, x, from, to, voice.data());
      // A grain centred at widest or more past the block reaches none of
      // it, nor does any after it.
      while (t < static_cast<double>(length)) {
        const auto n = static_cast<std::int64_t>(t);
        if (n - widest >= to) break;
        const double hz = PitchHz(pitch.AtSample(begin + n));
        const double outPeriod = kSingRate / hz;
        const double s = SourcePosition(k, unit, n + skew);
        const float voiced = s >= 0 ? k.VoicingAt(s) : 0.0f;
        if (voiced > 0) {
          const std::size_t j = k.NearestMark(s);
          // A Hann window of two periods: the recording's, or the curve's when
          // that is shorter (sung higher), so no more than two grains overlap
          // and the recording's own harmonics do not ring through.
          const double inPeriod = std::max(2.0, std::min<double>(k.markPeriod[j], outPeriod));
          Grain g;
          g.n = n;
          g.half = static_cast<std::int64_t>(inPeriod);
          // Keeps the harmonics' level (the envelope) whatever the spacing.
          g.weight = voiced * k.markGain[j] * std::clamp(outPeriod / inPeriod, 0.4, 2.0);
          g.mark = static_cast<std::int64_t>(k.marks[j]);
          // The Hann window by rotation: cos(pi d / period) from d = -half on.
          const double step = std::numbers::pi / inPeriod;
          g.rc = std::cos(step);
          g.rs = std::sin(step);
          g.c = std::cos(step * static_cast<double>(-g.half));
          g.sn = std::sin(step * static_cast<double>(-g.half));
          g.lo = std::max({-g.half, -g.mark, -n});
          g.hi = std::min({g.half, static_cast<std::int64_t>(x.size()) - 1 - g.mark, length - 1 - n});
          AddGrain(g, x, from, to, voice.data());
          reaching.push_back(g);
        }
        t += outPeriod;
      }
      kept.clear();
      for (const Grain& g : reaching)
        if (g.n + g.hi >= to) kept.push_back(g);
      reaching.swap(kept);
    }
    // Fades (equal power) and level.
    for (std::int64_t i = from; i < to; ++i) {
      const std::int64_t n = begin + i;
      double envelope = gain;
      const std::int64_t intoUnit = n - unit.begin;
      if (intoUnit < unit.fadeIn) envelope *= std::sin(0.5 * std::numbers::pi * static_cast<double>(intoUnit) / fadeIn);
      if (n >= fadeOutFrom) envelope *= std::cos(0.5 * std::numbers::pi * static_cast<double>(n - fadeOutFrom) / fadeOut);
      target[static_cast<std::size_t>(n - origin)] +=
          static_cast<float>(envelope * level.AtSample(n)) * voice[static_cast<std::size_t>(i - from)];
    }
  }
}

}  // namespace lirabell::singer
