// Sings one unit: the recording's voiced part resynthesised at the pitch
// curve by pitch-synchronous overlap-add of its periods (TD-PSOLA), which
// keeps the spectral envelope (the formants) where resampling would move it;
// its unvoiced part (s, sh, h, the burst of k/t/p) copied at its own speed
// and pitch. Past the end of the held part of the vowel, the source moves to
// and fro through it, period by period, so any length holds one even vowel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "singer/pitch_curve.h"
#include "singer/sample_analysis.h"
#include "singer/voice_line.h"

namespace lirabell::singer {

// The recording's position (samples) sung at `offset` samples into the unit;
// negative: nothing (before the recording, or past a sound that cannot be held).
double SourcePosition(const SampleKnowledge& k, const SungUnit& unit, std::int64_t offset);

// Adds the unit into `mix` (mono, output samples at kSingRate from 0), at
// `gain` times the level curve, following the pitch curve.
void RenderUnit(const SampleKnowledge& k, const SungUnit& unit, const Curve& pitch, const Curve& level, float gain,
                std::vector<float>& mix);

// The same into a part of a mix of `mixLength` samples: `target` holds its
// samples from `origin` on and reaches at least to the unit's end (or the
// mix's), so a unit can be sung into a buffer of its own and added later.
void RenderUnitInto(const SampleKnowledge& k, const SungUnit& unit, const Curve& pitch, const Curve& level, float gain,
                    std::int64_t mixLength, std::int64_t origin, std::span<float> target);

}  // namespace lirabell::singer
