// Mixing for natural singing: a sample is prepared as for every note (half
// level, 16-bit stereo, shifted to the note's pitch, stretched to its
// length), then faded in and out and added with saturation, so that loud
// places clip instead of wrapping round and joins between notes do not click.
#pragma once

#include <cstdint>
#include <string>

#include "render/wave_data.h"

namespace lirabell {

class SampleCache;

// Length of the fade at each end of a mixed sample, in microseconds.
inline constexpr std::int64_t kNaturalFadeUs = 5000;

// Adds 16-bit samples into 16-bit `out` (both little-endian), `count` samples,
// clipping each sum to -32768..32767.
void AddSaturating(std::uint8_t* out, const std::uint8_t* in, std::size_t count);

// Linear fade in over the first `fadeFrames` frames and out over the last
// ones of 16-bit interleaved data with `channels` channels; a wave shorter
// than two fades fades over half its length at each end.
void ApplyFades(WaveData& wave, std::uint32_t fadeFrames);

// Prepares a loaded sample and mixes it into the 16-bit stereo output from
// startUs to endUs (microseconds), `semitones` above its recorded pitch.
// A span that reaches the end of the output is dropped whole, as every note
// is. False when the sample cannot be used (its reason has been shown), the
// span is empty or it was dropped.
bool MixNaturalSample(WaveData& sample, WaveData& output, std::int64_t startUs, std::int64_t endUs, int semitones);
// The same for the recording `fileName` of the cache's voice, read, shifted
// and stretched once for all the notes that sing it alike.
bool MixNaturalSample(SampleCache& samples, const std::string& fileName, WaveData& output, std::int64_t startUs,
                      std::int64_t endUs, int semitones);

}  // namespace lirabell
