// The multi-tap echo that the settings call reverb.
#pragma once

#include <cstdint>

#include "render/wave_data.h"

namespace lirabell {

// Halves the wave and adds `repeats` echoes `delaySeconds` apart, the k-th at
// level / k; the wave grows by one delay.
void ApplyReverb(WaveData& wave, int repeats, double delaySeconds, double level);
// delayFrames: frames between the echoes.
void AddEchoes(WaveData& wave, std::uint32_t delayFrames, int repeats, double level);

}  // namespace lirabell
