// Time stretch by repeating or dropping whole segments between rising zero
// crossings. Lengths are in bytes (2 per sample) unless named samples.
#pragma once

#include <cstdint>
#include <vector>

#include "render/wave_data.h"

namespace lirabell {

using SampleSequence = std::vector<std::int16_t>;

// ratio = the sample's length / the wanted length. Only 16-bit data is
// stretched (otherwise "ファイルが見つかりませんでした。"); each channel is a
// sequence of its own. A ratio that gives no target (not a positive number,
// a target of 0 bytes, or one beyond 2^30 bytes per channel) changes nothing.
void TimeStretch(WaveData& wave, double ratio);
// A copy of `source` as TimeStretch would leave it (the same samples and
// messages), made without copying the source's samples first.
WaveData TimeStretched(const WaveData& source, double ratio);
void ExtendWave(WaveData& wave, double ratio);
void ReduceWave(WaveData& wave, double ratio);
// G: the guard in samples, (sampleRate / 441) x 8. The pass loops aim at
// T = trunc(L0 / ratio) bytes and stop as soon as a pass makes no progress.
void ExtendChannel(SampleSequence& sequence, double ratio, int guard);
void ReduceChannel(SampleSequence& sequence, double ratio, int guard);
// One pass; c = current length / target.
void ExtendPass(SampleSequence& sequence, double c, int guard);
void ReducePass(SampleSequence& sequence, double c, int guard);
// One flag per sample: a rising zero crossing more than G samples after the
// previous mark (or the start).
std::vector<std::uint8_t> MarkCrossings(const SampleSequence& sequence, int guard);
// extra / excess: samples to add / remove, spread in proportion to position.
SampleSequence RepeatSegments(const SampleSequence& sequence, const std::vector<std::uint8_t>& marks, double extra);
SampleSequence DropSegments(const SampleSequence& sequence, const std::vector<std::uint8_t>& marks, double excess);

}  // namespace lirabell
