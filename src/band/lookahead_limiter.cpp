#include "band/lookahead_limiter.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace lirabell {

std::vector<float> LookaheadLimiterGain(const std::vector<float>& mix, const LookaheadLimiterShape& shape) {
  const std::size_t frames = mix.size() / 2;
  const std::size_t window = static_cast<std::size_t>(std::max(1, shape.lookaheadFrames));
  // The gain each frame needs on its own.
  std::vector<float> needed(frames, 1.0f);
  for (std::size_t f = 0; f < frames; ++f) {
    const double peak = std::max(std::fabs(mix[2 * f]), std::fabs(mix[2 * f + 1]));
    if (peak > shape.ceiling) needed[f] = static_cast<float>(shape.ceiling / peak);
  }
  // The least of the frame and the look-ahead after it (a running minimum),
  // with the release: the gain climbs back by a share of what is left to 1.
  std::vector<float> held(frames, 1.0f);
  std::deque<std::size_t> lows;  // frames of rising `needed` within the window
  const double release = 1.0 - std::exp(-1.0 / std::max(1, shape.releaseFrames));
  double previous = 1.0;
  for (std::size_t f = frames; f-- > 0;) {
    // Walked from the end so that the window [f, f + window) is at hand.
    while (!lows.empty() && needed[lows.back()] >= needed[f]) lows.pop_back();
    lows.push_back(f);
    if (lows.front() >= f + window) lows.pop_front();
    held[f] = needed[lows.front()];
  }
  for (std::size_t f = 0; f < frames; ++f) {
    const double released = previous + (1.0 - previous) * release;
    held[f] = std::min(held[f], static_cast<float>(released));
    previous = held[f];
  }
  // Smoothed by the mean over the window before each frame: every value in
  // that mean is at most what the frame needs, so the mean is too.
  std::vector<float> gain(frames, 1.0f);
  double sum = 0;
  for (std::size_t f = 0; f < frames; ++f) {
    sum += held[f];
    if (f >= window) sum -= held[f - window];
    const std::size_t count = std::min(f + 1, window);
    // Frames before the start count as full gain (which the frame's own
    // need then bounds).
    const double mean = (sum + static_cast<double>(window - count)) / static_cast<double>(window);
    gain[f] = std::min(static_cast<float>(mean), needed[f]);
  }
  return gain;
}

}  // namespace lirabell
