// Sample-rate conversion of a slice of a recording to the voice's 44100 Hz
// (a windowed-sinc converter of our own that gives the same bits on Linux and
// Windows), and the 16-bit samples written for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lirabell::voiceimport {

// Frames [fromFrame, toFrame) of `samples` (one channel at `rate` frames per
// second) at 44100 Hz: round((toFrame - fromFrame) x 44100 / rate) frames.
// At 44100 Hz the slice is copied as it is; otherwise the recording's frames
// around it go through the filter too (up to about 660 frames on each side,
// at 384 kHz), so that the slice starts and ends as it sounds in the
// recording rather than with the filter's ramp. Returns false with `why` set
// for a rate of 0 or above 384000 Hz.
bool SliceAt44100(const std::vector<float>& samples, std::uint32_t rate, std::size_t fromFrame, std::size_t toFrame,
                  std::vector<float>& out, std::string& why);

// Floats -1.0 .. 1.0 as 16-bit little-endian PCM: x 32768, rounded to the
// nearest, clipped to -32768 .. 32767.
std::vector<std::uint8_t> ToPcm16(const std::vector<float>& samples);

}  // namespace lirabell::voiceimport
