// The multi-tap echo that the settings call reverb.
//
// The whole wave is halved (the dry signal) and each input frame's echoes
// follow at multiples of the delay, the k-th at 1/k of the first one's
// level. The wave grows by one delay; later echoes are lost.
#include "render/reverb.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/cp932.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/byte_order.h"

namespace lirabell {
namespace {

// Adds as 16-bit two's complement: the sum wraps, it is never clipped.
void AddWrapping(std::uint8_t* p, int value) {
  PutSample(p, static_cast<std::int16_t>(static_cast<std::uint16_t>(GetSample(p) + value)));
}

// A real number truncated toward zero and taken as a 16-bit value, as the
// processor's 32-bit conversion followed by dropping the upper half does:
// values beyond 32 bits (and NaN) become the "integer indefinite" 0x80000000,
// whose lower half is 0.
std::int16_t TruncateTo16(double value) {
  const double t = std::trunc(value);
  if (!(t > -2147483649.0 && t < 2147483648.0)) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(t))));
}

}  // namespace

void ApplyReverb(WaveData& wave, int repeats, double delaySeconds, double level) {
  if (wave.channels == 1 || wave.channels == 2) {
    if (wave.bitsPerSample == 8) {
      static const std::string text = Sjis(msg::kUnknownTag);
      ShowMessage(text);
      return;
    }
    if (wave.bitsPerSample != 16) {
      ReportTagError("bitswidth");
      return;
    }
  } else {
    ReportTagError("channels");
    return;
  }
  // Frames per second from the byte rate: 44100 for the output.
  const std::uint32_t rate = wave.byteRate / wave.channels / (wave.bitsPerSample / 8u);
  const double frames = std::trunc(static_cast<double>(rate) * delaySeconds);
  // A negative or absurd delay has no place in the wave: leave it as it is.
  if (!(frames >= 0.0) || frames > static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return;
  AddEchoes(wave, static_cast<std::uint32_t>(frames), repeats, level);
}

void AddEchoes(WaveData& wave, std::uint32_t delayFrames, int repeats, double level) {
  const std::uint64_t channels = wave.channels == 1 ? 1 : 2;
  const std::uint64_t frameBytes = 2 * channels;
  const std::uint64_t frames = wave.data.size() / frameBytes;
  const std::uint64_t outFrames = frames + delayFrames;
  // The result must fit the 32-bit byte length of a wave.
  if (outFrames * frameBytes > std::numeric_limits<std::uint32_t>::max()) return;

  std::vector<std::uint8_t> out;
  if (!AllocZeroed(out, static_cast<std::size_t>(outFrames * frameBytes))) return;  // after its message
  for (std::uint64_t i = 0; i < frames; ++i) {
    for (std::uint64_t c = 0; c < channels; ++c) {
      const std::uint64_t offset = i * frameBytes + 2 * c;
      const int x = GetSample(wave.data.data() + offset);
      // Dry part: trunc(x * 0.5), which integer division gives exactly.
      AddWrapping(out.data() + offset, x / 2);
    }
  }
  for (std::uint64_t i = 0; i < frames; ++i) {
    for (std::uint64_t c = 0; c < channels; ++c) {
      const int x = GetSample(wave.data.data() + i * frameBytes + 2 * c);
      const int e = TruncateTo16(static_cast<double>(x) * 0.5 * level);
      for (int k = 1; k <= repeats; ++k) {
        // e / k is 0 from here on: nothing more to add.
        if (k > (e < 0 ? -e : e)) break;
        const std::uint64_t position = i + static_cast<std::uint64_t>(k) * delayFrames;
        if (position >= outFrames) break;
        AddWrapping(out.data() + position * frameBytes + 2 * c, e / k);
      }
    }
  }
  wave.SetData(std::move(out));
}

}  // namespace lirabell
