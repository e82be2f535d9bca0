// The multi-tap echo that the settings call reverb.
//
// The whole wave is halved (the dry signal) and each input frame's echoes
// follow at multiples of the delay, the k-th at 1/k of the first one's
// level. The wave grows by one delay; later echoes are lost. The echo is
// worked out in place, from the last frame back to the first.
#include "render/reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "platform/cp932.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/byte_order.h"

namespace lirabell {
namespace {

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

  // In place: output frame j is the input frame j halved (none past the
  // input's end) plus, for each k, the k-th echo of input frame j - k x delay,
  // which is an earlier frame. Going from the last frame to the first, every
  // input frame is still there when a later one needs it, and no second
  // buffer of the wave's size is needed. The wave grows by the delay (within
  // the room its maker left after it, else by a reallocation); a trailing
  // partial frame is dropped.
  try {
    wave.data.resize(static_cast<std::size_t>(outFrames * frameBytes));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return;
  } catch (const std::length_error&) {
    ReportOutOfMemory();
    return;
  }
  std::uint8_t* const bytes = wave.data.data();
  const std::uint64_t delay = delayFrames;
  // An echo is at most 32768 in size, so e / k is 0 for every k past that.
  const int taps = std::min(repeats, 32768);
  for (std::uint64_t j = outFrames; j-- > 0;) {
    for (std::uint64_t c = 0; c < channels; ++c) {
      // The sum of the dry part and the echoes wraps as 16-bit two's
      // complement; adding them in another order gives the same value.
      int sum = 0;
      if (j < frames) {
        // Dry part: trunc(x * 0.5), which integer division gives exactly.
        sum = GetSample(bytes + j * frameBytes + 2 * c) / 2;
      }
      for (int k = 1; k <= taps; ++k) {
        const std::uint64_t back = static_cast<std::uint64_t>(k) * delay;
        if (back > j) break;
        const std::uint64_t i = j - back;
        if (i >= frames) continue;  // (never: i <= j - delay < frames, or j < frames without a delay)
        const int x = GetSample(bytes + i * frameBytes + 2 * c);
        const int e = TruncateTo16(static_cast<double>(x) * 0.5 * level);
        // e / k is 0 from here on for this input frame.
        if (k > (e < 0 ? -e : e)) continue;
        sum += e / k;
      }
      PutSample(bytes + j * frameBytes + 2 * c, static_cast<std::int16_t>(static_cast<std::uint16_t>(sum)));
    }
  }
  wave.length = static_cast<std::uint32_t>(wave.data.size());
}

}  // namespace lirabell
