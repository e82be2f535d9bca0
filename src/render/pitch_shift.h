// Pitch shift by linear-interpolation resampling of 16-bit samples.
#pragma once

#include <cstdint>
#include <vector>

#include "render/wave_data.h"

namespace lirabell {

// Reads `source` (sourceCount 16-bit samples) with increment `step` (source
// samples per target sample) into `target` (targetCount samples): linear
// interpolation between neighbours, the step toward the right neighbour
// truncated toward zero. The sample after the last one stands for the last
// one repeated: nothing past the end is read. An empty source gives silence.
void ResampleLinear(const std::int16_t* source, std::size_t sourceCount, std::size_t targetCount,
                    double step, std::int16_t* target);

// Resamples a 16-bit mono or interleaved stereo wave by `factor` (> 0): the
// pitch rises by the factor and the frame count F becomes trunc(F / factor);
// the sample rate stays. A factor that is no positive finite number, or a
// result whose byte length would not fit 32 bits, leaves the wave as it is.
void PitchShift(WaveData& wave, double factor);
// A copy of `source` as PitchShift would leave it, made without copying the
// source's samples first.
WaveData PitchShifted(const WaveData& source, double factor);

}  // namespace lirabell
