// The multi-tap echo that the settings call reverb.
//
// The whole wave is halved (the dry signal) and each input frame's echoes
// follow at multiples of the delay, the k-th at 1/k of the first one's
// level. The wave grows by one delay; later echoes are lost. The echo is
// worked out in place, in blocks from the last back to the first.
#include "render/reverb.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/cp932.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/byte_order.h"
#include "render/echo_kernels.h"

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

std::optional<std::uint32_t> EchoDelayFrames(const WaveData& wave, double delaySeconds) {
  if (wave.channels == 1 || wave.channels == 2) {
    if (wave.bitsPerSample == 8) {
      static const std::string text = Sjis(msg::kUnknownTag);
      ShowMessage(text);
      return std::nullopt;
    }
    if (wave.bitsPerSample != 16) {
      ReportTagError("bitswidth");
      return std::nullopt;
    }
  } else {
    ReportTagError("channels");
    return std::nullopt;
  }
  // Frames per second from the byte rate: 44100 for the output.
  const std::uint32_t rate = wave.byteRate / wave.channels / (wave.bitsPerSample / 8u);
  const double frames = std::trunc(static_cast<double>(rate) * delaySeconds);
  // A negative or absurd delay has no place in the wave: leave it as it is.
  if (!(frames >= 0.0) || frames > static_cast<double>(std::numeric_limits<std::uint32_t>::max())) return std::nullopt;
  return static_cast<std::uint32_t>(frames);
}

void ApplyReverb(WaveData& wave, int repeats, double delaySeconds, double level) {
  if (const auto frames = EchoDelayFrames(wave, delaySeconds)) AddEchoes(wave, *frames, repeats, level);
}

namespace {

// The loops below never see one array through two pointers (the echo may be
// worked out in place, but a range's input is read into the sums before the
// sums are stored over it), which lets the compiler keep values in registers.

// The sums start as the dry samples halved, `samples` of them from `from`,
// then zeros up to `count`.
void StartWithDry(int* __restrict sums, const std::uint8_t* __restrict from, std::uint64_t samples,
                  std::uint64_t count) {
  for (std::uint64_t s = 0; s < samples; ++s) sums[s] = GetSample(from + 2 * s) / 2;
  for (std::uint64_t s = samples; s < count; ++s) sums[s] = 0;
}

// The sums as 16-bit samples, wrapping as two's complement.
void StoreWrapped(std::uint8_t* __restrict out, const int* __restrict sums, std::uint64_t count) {
  for (std::uint64_t s = 0; s < count; ++s)
    PutSample(out + 2 * s, static_cast<std::int16_t>(static_cast<std::uint16_t>(sums[s])));
}

// Adds the k-th echo of the input samples `from` to the sums, `count`
// samples; k is a constant of the call so that the division is cheap.
template <int K>
void AddTap(int* __restrict sums, const std::uint8_t* __restrict from, std::uint64_t count,
            const std::int16_t* __restrict echoOf) {
  for (std::uint64_t s = 0; s < count; ++s) sums[s] += echoOf[GetSample(from + 2 * s) + 32768] / K;
}

void AddTap(int k, int* sums, const std::uint8_t* from, std::uint64_t count, const std::int16_t* echoOf) {
  switch (k) {
    case 1: return AddTap<1>(sums, from, count, echoOf);
    case 2: return AddTap<2>(sums, from, count, echoOf);
    case 3: return AddTap<3>(sums, from, count, echoOf);
    case 4: return AddTap<4>(sums, from, count, echoOf);
    case 5: return AddTap<5>(sums, from, count, echoOf);
    case 6: return AddTap<6>(sums, from, count, echoOf);
    case 7: return AddTap<7>(sums, from, count, echoOf);
    default:
      for (std::uint64_t s = 0; s < count; ++s) sums[s] += echoOf[GetSample(from + 2 * s) + 32768] / k;
  }
}

// Frames worked out at a time in place (at most one delay): 32 KiB of sums
// in stereo.
constexpr std::uint64_t kBlockFrames = 4096;

}  // namespace

std::optional<EchoShape> ShapeEcho(const WaveData& wave, std::uint32_t delayFrames, int repeats, double level) {
  return ShapeEcho(wave, wave.data.size(), delayFrames, repeats, level);
}

std::optional<EchoShape> ShapeEcho(const WaveData& format, std::uint64_t sampleBytes, std::uint32_t delayFrames,
                                   int repeats, double level) {
  EchoShape shape;
  shape.channels = format.channels == 1 ? 1 : 2;
  shape.frames = sampleBytes / shape.frameBytes();
  shape.delayFrames = delayFrames;
  shape.outFrames = shape.frames + delayFrames;
  // The result must fit the 32-bit byte length of a wave.
  if (shape.outFrames * shape.frameBytes() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  // e / k is 0 for every k past 32768, the largest echo.
  shape.taps = std::min(repeats, 32768);
  // The echo of each 16-bit value (the first one, k = 1); the k-th is it / k.
  shape.echoOf.resize(65536);
  for (int v = -32768; v <= 32767; ++v)
    shape.echoOf[static_cast<std::size_t>(v + 32768)] = TruncateTo16(static_cast<double>(v) * 0.5 * level);
  // Below 1 the product never leaves 16 bits, and the echo can be worked out
  // instead of looked up; offered only where every value agrees.
  const double scale = 0.5 * level;
  if (std::fabs(scale) < 1.0 && ScaledEchoAvailable()) {
    bool same = true;
    for (int v = -32768; v <= 32767 && same; ++v)
      same = ScaledEcho(v, scale) == shape.echoOf[static_cast<std::size_t>(v + 32768)];
    if (same) shape.scale = scale;
  }
  return shape;
}

void EchoFrames(const EchoShape& shape, const std::uint8_t* input, std::uint64_t begin, std::uint64_t end,
                std::vector<int>& sums, std::uint8_t* out) {
  const std::uint64_t channels = shape.channels;
  const std::uint64_t frameBytes = shape.frameBytes();
  const std::int16_t* echoOf = shape.echoOf.data();
  const int taps = shape.taps;
  const std::uint64_t count = (end - begin) * channels;

  // Most of a long wave: every source of the range inside the input, and
  // the output elsewhere (not worked out in place).
  const auto outAt = reinterpret_cast<std::uintptr_t>(out);
  const auto inputAt = reinterpret_cast<std::uintptr_t>(input);
  const bool outputApart = outAt + 2 * count <= inputAt || outAt >= inputAt + shape.frames * frameBytes;
  if (shape.delayFrames > 0 && taps >= 1 && outputApart && end <= shape.frames &&
      begin >= static_cast<std::uint64_t>(taps) * shape.delayFrames &&
      EchoAllInside(taps, input + begin * frameBytes, shape.delayFrames * channels, count, echoOf, shape.scale, out))
    return;

  if (sums.size() < count) sums.resize(static_cast<std::size_t>(count));

  if (shape.delayFrames == 0) {
    // Every echo falls on its own frame.
    for (std::uint64_t s = 0; s < count; ++s) {
      const int x = begin + s / channels < shape.frames ? GetSample(input + begin * frameBytes + 2 * s) : 0;
      const int e = echoOf[static_cast<std::size_t>(x + 32768)];
      // Dry part: trunc(x * 0.5), which integer division gives exactly.
      int sum = x / 2;
      for (int k = 1; k <= taps && k <= (e < 0 ? -e : e); ++k) sum += e / k;
      sums[s] = sum;
    }
  } else {
    // Dry part: trunc(x * 0.5), which integer division gives exactly; none
    // past the input's end.
    const std::uint64_t dryEnd = std::clamp(shape.frames, begin, end);
    StartWithDry(sums.data(), input + begin * frameBytes, (dryEnd - begin) * channels, count);
    for (int k = 1; k <= taps; ++k) {
      const std::uint64_t back = static_cast<std::uint64_t>(k) * shape.delayFrames;
      if (back >= end) break;  // no frame of the range has an input k delays back
      const std::uint64_t first = std::max(begin, back);
      // Frames at or past the input's end have no echo source there.
      const std::uint64_t last = std::min(end, shape.frames + back);
      if (first >= last) continue;
      AddTap(k, sums.data() + (first - begin) * channels, input + (first - back) * frameBytes,
             (last - first) * channels, echoOf);
    }
  }
  // The sums wrap as 16-bit two's complement when they are stored; adding
  // the parts in another order than one by one gives the same value.
  StoreWrapped(out, sums.data(), count);
}

void AddEchoes(WaveData& wave, std::uint32_t delayFrames, int repeats, double level) {
  const auto shape = ShapeEcho(wave, delayFrames, repeats, level);
  if (!shape) return;

  // In place: output frame j is input frame j halved (none past the input's
  // end) plus, for each k, the k-th echo of input frame j - k x delay, an
  // earlier frame. The output is worked out in blocks of at most one delay,
  // from the last block back to the first: a block's echoes come from frames
  // before the block, which are still the input, and its own frames are read
  // before it is written. So no second buffer of the wave's size is needed.
  // The wave grows by the delay (within the room its maker left after it,
  // else by a reallocation); a trailing partial frame is dropped.
  try {
    wave.data.resize(static_cast<std::size_t>(shape->outFrames * shape->frameBytes()));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return;
  } catch (const std::length_error&) {
    ReportOutOfMemory();
    return;
  }
  std::uint8_t* const bytes = wave.data.data();
  const std::uint64_t block =
      shape->delayFrames == 0 ? kBlockFrames : std::min<std::uint64_t>(shape->delayFrames, kBlockFrames);
  std::vector<int> sums;
  for (std::uint64_t end = shape->outFrames; end > 0;) {
    const std::uint64_t begin = end > block ? end - block : 0;
    EchoFrames(*shape, bytes, begin, end, sums, bytes + begin * shape->frameBytes());
    end = begin;
  }
  wave.length = static_cast<std::uint32_t>(wave.data.size());
}

}  // namespace lirabell
