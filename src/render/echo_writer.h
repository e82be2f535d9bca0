// Writing a wave with its echo worked out on the way to the file.
//
// The echo of a long output is worked out piece by piece, each piece into a
// small buffer of the thread that works it out (`threads` of them) and
// written from there to its place in the file, instead of in place over the
// whole wave before it is written: one pass over the samples less, and the
// threads share the file writing as well as the echo.
#pragma once

#include <cstdint>
#include <string>

#include "render/wave_data.h"

namespace lirabell {

struct EchoedWrite {
  bool written = false;
  std::uint32_t dataBytes = 0;  // the sample bytes of the file, with the echo
};

// Writes the file that WriteWaveFile would write after ApplyReverb(wave,
// repeats, delaySeconds, level), byte for byte and with the same messages;
// `wave` itself is left as it is. The bytes are the same for any number of
// threads.
EchoedWrite WriteWaveFileWithEcho(const std::string& path, const WaveData& wave, int repeats, double delaySeconds,
                                  double level, int threads);

}  // namespace lirabell
