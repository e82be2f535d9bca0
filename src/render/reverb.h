// The multi-tap echo that the settings call reverb.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "render/wave_data.h"

namespace lirabell {

// The settings' "reverb" is this echo and nothing else: ApplyReverb is
// AddEchoes with the delay in seconds (EchoDelayFrames), the same bytes that
// WriteWaveFileWithEcho streams to a file. (It is not a room reverb; the
// band's reverb is FluidSynth's own, band/band_render.cpp.)
// Halves the wave and adds `repeats` echoes `delaySeconds` apart, the k-th at
// level / k; the wave grows by one delay. Only 16-bit mono or stereo is
// processed: other formats are refused with a message and stay. A negative
// delay, or one whose output would pass 2^32 bytes, leaves the wave.
void ApplyReverb(WaveData& wave, int repeats, double delaySeconds, double level);
// The echo of a 16-bit wave, each channel on its own: delayFrames frames
// between the echoes; n frames in, n + delayFrames frames out, 16-bit sums
// wrapping around.
void AddEchoes(WaveData& wave, std::uint32_t delayFrames, int repeats, double level);

// The echo's delay in frames for the wave, as ApplyReverb takes it: nullopt
// (after ApplyReverb's message for a format it refuses) when it adds none.
std::optional<std::uint32_t> EchoDelayFrames(const WaveData& wave, double delaySeconds);

// What it takes to work out any frame of a 16-bit wave's echo.
struct EchoShape {
  std::uint64_t channels = 2;     // 1 or 2
  std::uint64_t frames = 0;       // whole frames of the input
  std::uint64_t outFrames = 0;    // frames + delayFrames
  std::uint32_t delayFrames = 0;
  int taps = 0;                   // echoes that can be heard
  std::vector<std::int16_t> echoOf;  // the first echo of each 16-bit value
  std::optional<double> scale;       // where echoOf[v] is ScaledEcho(v, scale) for every v
  std::uint64_t frameBytes() const { return 2 * channels; }
};
// nullopt when the echoed wave would not fit a wave's 32-bit byte length.
std::optional<EchoShape> ShapeEcho(const WaveData& wave, std::uint32_t delayFrames, int repeats, double level);
// The same for `sampleBytes` bytes of samples in the wave's format, held
// elsewhere than in the wave.
std::optional<EchoShape> ShapeEcho(const WaveData& format, std::uint64_t sampleBytes, std::uint32_t delayFrames,
                                   int repeats, double level);
// Output frames [begin, end) of the echo of `input` (the wave's samples) into
// `out`; `sums` is working room. The input frames that these output frames
// take their echoes from must not have been overwritten yet: those up to
// `end` - 1 going back as far as the longest echo.
void EchoFrames(const EchoShape& shape, const std::uint8_t* input, std::uint64_t begin, std::uint64_t end,
                std::vector<int>& sums, std::uint8_t* out);

}  // namespace lirabell
