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

void RenderUnit(const SampleKnowledge& k, const SungUnit& unit, const Curve& pitch, const Curve& level, float gain,
                std::vector<float>& mix) {
  const std::int64_t begin = std::max<std::int64_t>(0, unit.begin);
  const std::int64_t end = std::min<std::int64_t>(unit.end, static_cast<std::int64_t>(mix.size()));
  if (end <= begin || k.wave.empty()) return;
  const auto length = static_cast<std::size_t>(end - begin);
  std::vector<float> voice(length, 0.0f);
  const std::vector<float>& x = k.wave;
  const auto last = static_cast<double>(x.size() - 1);
  const std::int64_t skew = begin - unit.begin;  // samples of the unit before the song's start

  // The unvoiced part at its own speed.
  for (std::size_t i = 0; i < length; ++i) {
    const double s = SourcePosition(k, unit, static_cast<std::int64_t>(i) + skew);
    if (s < 0 || s > last) continue;
    const float unvoiced = 1.0f - k.VoicingAt(s);
    if (unvoiced <= 0) continue;
    // (Between samples where the consonant is sung slower.)
    const auto at = static_cast<std::size_t>(s);
    const auto f = static_cast<float>(s - static_cast<double>(at));
    voice[i] += unvoiced * (at + 1 < x.size() ? x[at] * (1.0f - f) + x[at + 1] * f : x[at]);
  }
  // The voiced part, one period of the recording per period of the curve.
  if (k.Voiced()) {
    double t = 0;
    while (t < static_cast<double>(length)) {
      const auto n = static_cast<std::int64_t>(t);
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
        const auto half = static_cast<std::int64_t>(inPeriod);
        // Keeps the harmonics' level (the envelope) whatever the spacing.
        const double weight = voiced * k.markGain[j] * std::clamp(outPeriod / inPeriod, 0.4, 2.0);
        const auto mark = static_cast<std::int64_t>(k.marks[j]);
        // The Hann window by rotation: cos(pi d / period) from d = -half on.
        const double step = std::numbers::pi / inPeriod;
        const double rc = std::cos(step), rs = std::sin(step);
        double c = std::cos(step * static_cast<double>(-half)), sn = std::sin(step * static_cast<double>(-half));
        const std::int64_t lo = std::max({-half, -mark, -n});
        const std::int64_t hi = std::min({half, static_cast<std::int64_t>(x.size()) - 1 - mark,
                                          static_cast<std::int64_t>(length) - 1 - n});
        for (std::int64_t d = -half; d <= hi; ++d) {
          if (d >= lo) {
            const double w = 0.5 + 0.5 * c;
            voice[static_cast<std::size_t>(n + d)] += static_cast<float>(weight * w * x[static_cast<std::size_t>(mark + d)]);
          }
          const double c2 = c * rc - sn * rs;
          sn = sn * rc + c * rs;
          c = c2;
        }
      }
      t += outPeriod;
    }
  }
  // Fades (equal power) and level.
  const double fadeIn = static_cast<double>(std::max<std::int64_t>(1, unit.fadeIn));
  const double fadeOut = static_cast<double>(std::max<std::int64_t>(1, unit.fadeOut));
  const std::int64_t fadeOutFrom = unit.end - unit.fadeOut;
  for (std::size_t i = 0; i < length; ++i) {
    const std::int64_t n = begin + static_cast<std::int64_t>(i);
    double envelope = gain;
    const std::int64_t intoUnit = n - unit.begin;
    if (intoUnit < unit.fadeIn) envelope *= std::sin(0.5 * std::numbers::pi * static_cast<double>(intoUnit) / fadeIn);
    if (n >= fadeOutFrom) envelope *= std::cos(0.5 * std::numbers::pi * static_cast<double>(n - fadeOutFrom) / fadeOut);
    mix[static_cast<std::size_t>(n)] += static_cast<float>(envelope * level.AtSample(n)) * voice[i];
  }
}

}  // namespace lirabell::singer
