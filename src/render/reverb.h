// The multi-tap echo that the settings call reverb.
#pragma once

#include <cstdint>

#include "render/wave_data.h"

namespace lirabell {

// Halves the wave and adds `repeats` echoes `delaySeconds` apart, the k-th at
// level / k; the wave grows by one delay. Only 16-bit mono or stereo is
// processed: other formats are refused with a message and stay. A negative
// delay, or one whose output would pass 2^32 bytes, leaves the wave.
void ApplyReverb(WaveData& wave, int repeats, double delaySeconds, double level);
// The echo of a 16-bit wave, each channel on its own: delayFrames frames
// between the echoes; n frames in, n + delayFrames frames out, 16-bit sums
// wrapping around.
void AddEchoes(WaveData& wave, std::uint32_t delayFrames, int repeats, double level);

}  // namespace lirabell
