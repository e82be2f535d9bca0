// Pitch shift by plain resampling with linear interpolation.
//
// A factor above 1 reads the recording faster: the pitch rises by the factor
// and the number of frames shrinks by it. The sample rate stays, so the
// time stretch that follows restores the note's length.
#include "render/pitch_shift.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "platform/memory.h"
#include "platform/byte_order.h"
#include "render/resample_kernels.h"

namespace lirabell {
namespace {

// Frames of the result: trunc(frames / factor), or nothing when the factor
// is no usable number or the result would not fit the 32-bit byte length of
// a wave (bytesPerFrame bytes each).
bool ResultFrames(std::size_t frames, double factor, std::size_t bytesPerFrame, std::size_t& out) {
  if (!std::isfinite(factor) || !(factor > 0.0)) return false;
  const double n = std::trunc(static_cast<double>(frames) / factor);
  const double limit = static_cast<double>(std::numeric_limits<std::uint32_t>::max() / bytesPerFrame);
  if (!(n >= 0.0) || n > limit) return false;
  out = static_cast<std::size_t>(n);
  return true;
}

// The general form, one sample at a time, for any step (also one that is no
// positive number).
void ResampleGeneral(const std::int16_t* source, std::size_t last, std::size_t targetCount, double step,
                     std::int16_t* target) {
  const double lastAsDouble = static_cast<double>(last);
  for (std::size_t i = 0; i < targetCount; ++i) {
    const double a = static_cast<double>(i) * step;
    // k = floor(a), which for a >= 0 is the conversion's truncation; k never
    // passes the last sample, and the one after the last stands for the
    // last one repeated.
    std::size_t k = 0;
    if (a >= lastAsDouble) {
      k = last;
    } else if (a > 0.0) {
      k = static_cast<std::size_t>(a);
    }
    // In range f lies in [0, 1); the clamp only matters for a step that is
    // no positive number, so that the value stays between y0 and y1.
    double f = a - static_cast<double>(k);
    if (!(f >= 0.0)) f = 0.0;
    if (f > 1.0) f = 1.0;
    const int y0 = source[k];
    const int y1 = k < last ? source[k + 1] : source[last];
    // |(y1 - y0) x f| < 65536: the conversion to int truncates toward zero.
    const int delta = static_cast<int>(static_cast<double>(y1 - y0) * f);
    target[i] = static_cast<std::int16_t>(y0 + delta);
  }
}

// The first i in [0, limit] whose position i x step reaches `last` (limit
// when none does before it). The positions grow with i for a positive
// finite step, so the guess from a division is only corrected by a few.
std::size_t FirstAtLast(std::size_t last, double step, std::size_t limit) {
  const double lastAsDouble = static_cast<double>(last);
  const double guess = std::ceil(lastAsDouble / step);
  std::size_t i = guess < static_cast<double>(limit) ? static_cast<std::size_t>(guess) : limit;
  while (i > 0 && static_cast<double>(i - 1) * step >= lastAsDouble) --i;
  while (i < limit && static_cast<double>(i) * step < lastAsDouble) ++i;
  return i;
}

}  // namespace

void ResampleLinear(const std::int16_t* source, std::size_t sourceCount, std::size_t targetCount, double step,
                    std::int16_t* target) {
  if (sourceCount == 0) {
    for (std::size_t i = 0; i < targetCount; ++i) target[i] = 0;
    return;
  }
  const std::size_t last = sourceCount - 1;
  if (!std::isfinite(step) || !(step > 0.0)) {
    ResampleGeneral(source, last, targetCount, step, target);
    return;
  }
  // Below `end` the position a = i x step lies in [0, last): k = trunc(a)
  // has a right neighbour and f = a - k is exact and in [0, 1), so neither
  // clamp of the general form applies. From `end` on, k = last and the
  // neighbour is the last sample itself: each value is the last sample.
  const std::size_t end = FirstAtLast(last, step, targetCount);
  ResampleInside(source, last, step, end, target);
  for (std::size_t i = end; i < targetCount; ++i) target[i] = source[last];
}

namespace {

// The channels one thread reads from and shifts into, kept from note to
// note (up to a limit) so that a shift works in memory already had.
constexpr std::size_t kScratchKeptSamples = std::size_t{1} << 20;

std::vector<std::int16_t>& ThreadScratch(int which) {
  thread_local std::array<std::vector<std::int16_t>, 4> scratch;
  return scratch[static_cast<std::size_t>(which)];
}

void TrimScratch() {
  for (int which = 0; which < 4; ++which)
    if (ThreadScratch(which).capacity() > kScratchKeptSamples) std::vector<std::int16_t>().swap(ThreadScratch(which));
}

// Resamples mono, or each channel of interleaved pairs, of `source` by
// `factor`, straight into the new data of `target`; a factor or a result
// that cannot be had leaves `target` as it is (false).
bool ShiftSamples(const WaveData& source, WaveData& target, double factor) {
  struct Trim {
    ~Trim() { TrimScratch(); }
  } trim;
  if (source.channels == 1) {
    const std::size_t count = source.data.size() / 2;
    std::size_t n = 0;
    if (!ResultFrames(count, factor, 2, n)) return false;
    std::vector<std::int16_t>& samples = ThreadScratch(0);
    std::vector<std::int16_t>& shifted = ThreadScratch(1);
    samples.resize(count);
    shifted.resize(n);
    for (std::size_t i = 0; i < count; ++i) samples[i] = GetSample(source.data.data() + 2 * i);
    ResampleLinear(samples.data(), count, n, factor, shifted.data());
    std::vector<std::uint8_t> bytes(2 * n);
    for (std::size_t i = 0; i < n; ++i) PutSample(bytes.data() + 2 * i, shifted[i]);
    target.SetData(std::move(bytes));
    return true;
  }

  // Interleaved pairs, left first: each channel is resampled on its own.
  const std::size_t frames = source.data.size() / 4;
  std::size_t n = 0;
  if (!ResultFrames(frames, factor, 4, n)) return false;
  std::vector<std::int16_t>& left = ThreadScratch(0);
  std::vector<std::int16_t>& right = ThreadScratch(1);
  std::vector<std::int16_t>& shiftedLeft = ThreadScratch(2);
  std::vector<std::int16_t>& shiftedRight = ThreadScratch(3);
  left.resize(frames);
  right.resize(frames);
  shiftedLeft.resize(n);
  shiftedRight.resize(n);
  bool same = true;
  for (std::size_t i = 0; i < frames; ++i) {
    left[i] = GetSample(source.data.data() + 4 * i);
    right[i] = GetSample(source.data.data() + 4 * i + 2);
    same &= left[i] == right[i];
  }
  // A mono recording made stereo has its two channels alike: one is
  // resampled, for both.
  ResampleLinear(left.data(), frames, n, factor, shiftedLeft.data());
  if (same) shiftedRight = shiftedLeft;
  else ResampleLinear(right.data(), frames, n, factor, shiftedRight.data());
  std::vector<std::uint8_t> bytes(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    PutSample(bytes.data() + 4 * i, shiftedLeft[i]);
    PutSample(bytes.data() + 4 * i + 2, shiftedRight[i]);
  }
  target.SetData(std::move(bytes));
  return true;
}

}  // namespace

void PitchShift(WaveData& wave, double factor) {
  // The wave is replaced only once the new samples are complete, so a
  // buffer that cannot be had leaves it as it was.
  try {
    ShiftSamples(wave, wave, factor);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
}

WaveData PitchShifted(const WaveData& source, double factor) {
  WaveData shifted = FormatOf(source);
  try {
    if (ShiftSamples(source, shifted, factor)) return shifted;
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
  return source;
}

}  // namespace lirabell
