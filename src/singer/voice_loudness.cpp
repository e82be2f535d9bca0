#include "singer/voice_loudness.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace lirabell::singer {
namespace {

// The sample peak the limiter aims under, a little below the true-peak
// ceiling: the peaks between samples come out higher than the samples.
constexpr double kSampleCeilingDb = kVoiceTruePeakDb - 0.5;
constexpr double kLookaheadSeconds = 0.005;
constexpr double kRate = 44100.0;

double FromDb(double db) { return std::pow(10.0, db / 20.0); }

void Scale(std::vector<float>& samples, double gain) {
  for (float& v : samples) v = static_cast<float>(v * gain);
}

}  // namespace

void LimitPeaks(std::vector<float>& samples, double ceiling, std::size_t lookahead) {
  const std::size_t n = samples.size();
  if (n == 0 || !(ceiling > 0)) return;
  auto need = [&](std::size_t i) {
    const double magnitude = std::abs(static_cast<double>(samples[i]));
    return magnitude > ceiling ? ceiling / magnitude : 1.0;
  };
  bool any = false;
  for (std::size_t i = 0; i < n && !any; ++i) any = need(i) < 1.0;
  if (!any) return;
  // The least gain needed within `lookahead` either side (a sliding minimum),
  // then its moving average over the same span: every sample gets at most the
  // gain it needs, and the gain never jumps.
  std::vector<float> least(n);
  std::deque<std::size_t> window;  // indices of rising need, the least first
  std::size_t next = 0;
  for (std::size_t i = 0; i < n; ++i) {
    for (; next < n && next <= i + lookahead; ++next) {
      while (!window.empty() && need(window.back()) >= need(next)) window.pop_back();
      window.push_back(next);
    }
    while (window.front() + lookahead < i) window.pop_front();
    least[i] = static_cast<float>(need(window.front()));
  }
  // The moving average, centred, over what of the span lies in the signal.
  std::vector<float> gain(n);
  double sum = 0;
  for (std::size_t i = 0; i <= std::min(n - 1, lookahead); ++i) sum += least[i];
  for (std::size_t at = 0; at < n; ++at) {
    const std::size_t from = at >= lookahead ? at - lookahead : 0;
    const std::size_t to = std::min(n - 1, at + lookahead);
    gain[at] = static_cast<float>(sum / static_cast<double>(to - from + 1));
    if (at + lookahead + 1 < n) sum += least[at + lookahead + 1];
    if (at >= lookahead) sum -= least[at - lookahead];
  }
  for (std::size_t i = 0; i < n; ++i) {
    // The average of gains each at most this sample's need; rounding aside.
    const double g = std::min(static_cast<double>(gain[i]), need(i));
    samples[i] = static_cast<float>(samples[i] * g);
  }
}

bool LevelVoice(std::vector<float>& mono, const LoudnessMeter& meter) {
  if (!meter) return false;
  const std::optional<VoiceLoudness> measured = meter(mono);
  if (!measured) return false;
  const double gainDb = kVoiceLoudnessLufs - measured->integratedLufs;
  Scale(mono, FromDb(gainDb));
  if (measured->truePeakDb + gainDb <= kVoiceTruePeakDb) return true;
  LimitPeaks(mono, FromDb(kSampleCeilingDb), static_cast<std::size_t>(kLookaheadSeconds * kRate));
  // What the peaks between samples still hold over the ceiling comes off the whole.
  if (const std::optional<VoiceLoudness> limited = meter(mono); limited && limited->truePeakDb > kVoiceTruePeakDb)
    Scale(mono, FromDb(kVoiceTruePeakDb - limited->truePeakDb));
  return true;
}

}  // namespace lirabell::singer
