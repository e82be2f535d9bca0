// Time stretch by repeating or dropping whole segments between rising zero
// crossings. Lengths are in bytes (2 per sample) unless named samples.
#pragma once

#include <cstdint>
#include <vector>

#include "render/wave_data.h"

namespace lirabell {

using SampleSequence = std::vector<std::int16_t>;

// ratio = the sample's length / the wanted length.
void TimeStretch(WaveData& wave, double ratio);
void ExtendWave(WaveData& wave, double ratio);
void ReduceWave(WaveData& wave, double ratio);
// G: the guard in samples, (sampleRate / 441) x 8.
void ExtendChannel(SampleSequence& sequence, double ratio, int guard);
void ReduceChannel(SampleSequence& sequence, double ratio, int guard);
void ExtendPass(SampleSequence& sequence, double c, int guard);
void ReducePass(SampleSequence& sequence, double c, int guard);
std::vector<std::uint8_t> MarkCrossings(const SampleSequence& sequence, int guard);
SampleSequence RepeatSegments(const SampleSequence& sequence, const std::vector<std::uint8_t>& marks, double extra);
SampleSequence DropSegments(const SampleSequence& sequence, const std::vector<std::uint8_t>& marks, double excess);

}  // namespace lirabell
