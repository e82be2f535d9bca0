// Pitch shift by linear-interpolation resampling of 16-bit samples.
#pragma once

#include <cstdint>
#include <vector>

#include "render/wave_data.h"

namespace lirabell {

// Reads `source` (count samples of 16 bits) with increment `step` into
// `target` (`targetCount` samples). The sample after the last one stands for
// itself repeated: nothing past the end is read.
void ResampleLinear(const std::int16_t* source, std::size_t sourceCount, std::size_t targetCount,
                    double step, std::int16_t* target);

// Resamples a 16-bit mono or interleaved stereo wave by `factor` (> 0): the
// pitch rises by the factor and the length shrinks by it.
void PitchShift(WaveData& wave, double factor);

}  // namespace lirabell
