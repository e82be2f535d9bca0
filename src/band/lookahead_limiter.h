// A look-ahead peak limiter: the gain that keeps every sample of a mix at
// or under a ceiling, coming down smoothly before a peak (over the
// look-ahead) and going back up slowly after it (the release), instead of
// clipping.
#pragma once

#include <vector>

namespace lirabell {

struct LookaheadLimiterShape {
  float ceiling = 0.891f;       // -1 dBFS
  int lookaheadFrames = 220;    // 5 ms at 44.1 kHz
  int releaseFrames = 4410;     // about 100 ms back towards full gain
};

// One gain per frame of the interleaved stereo `mix` (0 < gain <= 1), such
// that gain x |sample| <= ceiling for both channels of every frame.
std::vector<float> LookaheadLimiterGain(const std::vector<float>& mix, const LookaheadLimiterShape& shape = {});

}  // namespace lirabell
