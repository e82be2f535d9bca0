// Sample-rate conversion of a slice of a recording to the voice's 44100 Hz,
// with libsoxr, and the 16-bit samples written for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lirabell::voiceimport {

// Frames [fromFrame, toFrame) of `samples` (one channel at `rate` frames per
// second) at 44100 Hz: round((toFrame - fromFrame) x 44100 / rate) frames.
// At 44100 Hz the slice is copied as it is; otherwise up to 4,096 frames on
// each side of it go through the filter too, so that the slice starts and
// ends as it sounds in the recording rather than with the filter's ramp.
// Returns false with `why` set when the resampler fails.
bool SliceAt44100(const std::vector<float>& samples, std::uint32_t rate, std::size_t fromFrame, std::size_t toFrame,
                  std::vector<float>& out, std::string& why);

// Floats -1.0 .. 1.0 as 16-bit little-endian PCM: x 32768, rounded to the
// nearest, clipped to -32768 .. 32767.
std::vector<std::uint8_t> ToPcm16(const std::vector<float>& samples);

}  // namespace lirabell::voiceimport
