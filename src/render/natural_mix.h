// Mixing for natural singing: a sample is prepared as for every note (half
// level, 16-bit stereo, shifted to the note's pitch, stretched to its
// length), then faded in and out and added with saturation, so that loud
// places clip instead of wrapping round and joins between notes do not click.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "render/note_render.h"
#include "render/wave_data.h"

namespace lirabell {

// Length of the fade at each end of a mixed sample, in microseconds.
inline constexpr std::int64_t kNaturalFadeUs = 5000;

// Adds 16-bit samples into 16-bit `out` (both little-endian), `count` samples,
// clipping each sum to -32768..32767.
void AddSaturating(std::uint8_t* out, const std::uint8_t* in, std::size_t count);

// Linear fade in over the first `fadeFrames` frames and out over the last
// ones of 16-bit interleaved data with `channels` channels; a wave shorter
// than two fades fades over half its length at each end.
void ApplyFades(WaveData& wave, std::uint32_t fadeFrames);

// The span of a note mixed with fades in an output of `outputBytes` bytes,
// read with `decoded`'s header: whole frames from the note's start to its
// end, `semitones` the note above the recording (kept within +-1000). None
// when it is empty, starts before the song or reaches the end of the output
// (a sample that reaches the end is dropped whole, as every note is, so no
// stretch ever outgrows the output).
std::optional<NoteSpan> FadedSpanOfNote(const PlannedNote& note, const WaveData& decoded, std::size_t outputBytes);

// Adds the heard part of a prepared sample (at the note's pitch and length)
// at byte `start` of the output: `length` bytes, or the whole sample when it
// is shorter; its ends faded (kNaturalFadeUs), the sums clipped.
void AddFaded(const WaveData& prepared, WaveData& output, std::uint32_t start, std::uint32_t length);
void AddFaded(const WaveData& prepared, std::span<std::uint8_t> output, std::uint32_t start, std::uint32_t length);

// Prepares a loaded sample and mixes it into the 16-bit stereo output from
// startUs to endUs (microseconds), `semitones` above its recorded pitch,
// as RenderNote does with kSaturateWithFades. False when the sample cannot
// be used (its reason has been shown), the span is empty or it was dropped.
bool MixNaturalSample(WaveData& sample, WaveData& output, std::int64_t startUs, std::int64_t endUs, int semitones);

}  // namespace lirabell
