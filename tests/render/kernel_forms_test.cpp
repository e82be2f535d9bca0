// The block and two-pass forms of the stretch and shift kernels against the
// plain sample-by-sample loops they replaced, kept here as the reference:
// random inputs of many lengths, guards, ratios and steps, compared sample
// for sample.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "render/pitch_shift.h"
#include "render/time_stretch.h"

namespace lirabell {
namespace {

namespace reference {

// Marks the first sample at or above 0 after a negative one, if it lies more than guard samples
// past the last mark. The count starts at position 0, so with guard 8 a crossing at 8 is passed
// over and one at 9 is marked.
std::vector<std::uint8_t> MarkCrossings(const SampleSequence& sequence, int guard) {
  std::vector<std::uint8_t> marks(sequence.size(), 0);
  std::int64_t last = 0;
  for (std::size_t i = 1; i < sequence.size(); ++i) {
    const bool rising = sequence[i - 1] < 0 && sequence[i] >= 0;
    // The distance is taken in 64 bits so that the extreme guards compare properly. A rejected
    // crossing does not move last, so it does not push the next mark further away.
    if (rising && static_cast<std::int64_t>(i) - last > guard) {
      marks[i] = 1;
      last = static_cast<std::int64_t>(i);
    }
  }
  return marks;
}

// Lengthens by playing marked segments twice: at a mark, the samples up to the next mark are
// inserted before the originals, whenever the insertions lag behind the share of extra due by that
// position.
SampleSequence RepeatSegments(const SampleSequence& sequence, const std::vector<std::uint8_t>& marks, double extra) {
  const std::size_t n = sequence.size();
  const auto marked = [&marks](std::size_t i) { return i < marks.size() && marks[i] != 0; };
  const double count = static_cast<double>(n);
  SampleSequence out;
  std::size_t inserted = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // With 1000 samples and extra 250, 125 insertions are due at position 500. The truncated value
    // decides whether a whole segment is copied, so the order of the division and the
    // multiplication matters to the result. A NaN amount compares false and inserts nothing.
    if (marked(i) && static_cast<double>(inserted) < std::trunc(extra / count * static_cast<double>(i))) {
      std::size_t next = i + 1;
      while (next < n && !marked(next)) ++next;
      // After the last mark the copy stops one short of the end: with 10 samples and the last mark
      // at 7, samples 7 and 8 are repeated. A mark on the final sample gives 0 and inserts
      // nothing.
      const std::size_t f = next < n ? next - i : n - 1 - i;
      out.insert(out.end(), sequence.begin() + static_cast<std::ptrdiff_t>(i),
                 sequence.begin() + static_cast<std::ptrdiff_t>(i + f));
      inserted += f;
    }
    out.push_back(sequence[i]);
  }
  return out;
}

// Shortens by leaving out marked segments while the dropped count lags behind the share of excess
// due. Samples before the first mark are kept, and a segment dropped at the last mark runs to the
// end.
SampleSequence DropSegments(const SampleSequence& sequence, const std::vector<std::uint8_t>& marks, double excess) {
  const std::size_t n = sequence.size();
  const auto marked = [&marks](std::size_t i) { return i < marks.size() && marks[i] != 0; };
  const double count = static_cast<double>(n);
  SampleSequence out;
  std::size_t dropped = 0;
  bool skipping = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (marked(i)) {
      if (!skipping && static_cast<double>(dropped) < std::trunc(excess / count * static_cast<double>(i))) {
        skipping = true;
        ++dropped;
      } else {
        // The segment after a dropped one is kept whatever is still due, so two neighbours never
        // go in the same pass.
        skipping = false;
        out.push_back(sequence[i]);
      }
    } else if (skipping) {
      ++dropped;
    } else {
      out.push_back(sequence[i]);
    }
  }
  return out;
}

// Reads the source at position i * step and interpolates between the two samples around it. With
// step 0.5, output 3 lies at 1.5: between 10 and 13 the difference 1.5 is cut to 1, giving 11.
void ResampleLinear(const std::int16_t* source, std::size_t sourceCount, std::size_t targetCount, double step,
                    std::int16_t* target) {
  // Must come first, since sourceCount - 1 would wrap round for an empty source.
  if (sourceCount == 0) {
    for (std::size_t i = 0; i < targetCount; ++i) target[i] = 0;
    return;
  }
  const std::size_t last = sourceCount - 1;
  const double lastAsDouble = static_cast<double>(last);
  for (std::size_t i = 0; i < targetCount; ++i) {
    // Multiplied afresh for each sample; a running sum would gather rounding errors and give other
    // bytes.
    const double a = static_cast<double>(i) * step;
    std::size_t k = 0;
    // Compared as doubles before the cast, because converting a value too large for size_t is
    // undefined. A NaN position fails both tests and leaves k at 0.
    if (a >= lastAsDouble) {
      k = last;
    } else if (a > 0.0) {
      k = static_cast<std::size_t>(a);
    }
    double f = a - static_cast<double>(k);
    // The negated test catches NaN as well as negative positions, so both yield the first sample.
    if (!(f >= 0.0)) f = 0.0;
    if (f > 1.0) f = 1.0;
    const int y0 = source[k];
    const int y1 = k < last ? source[k + 1] : source[last];
    // Truncates towards zero, so falling and rising slopes round differently from a floor. The
    // result stays between y0 and y1 and fits 16 bits.
    const int delta = static_cast<int>(static_cast<double>(y1 - y0) * f);
    target[i] = static_cast<std::int16_t>(y0 + delta);
  }
}

// The pass loops of one channel over the reference kernels, a new sequence
// per pass.
void StretchChannel(SampleSequence& sequence, double ratio, int guard) {
  // Lengths are counted in bytes, two per sample.
  const double start = 2.0 * static_cast<double>(sequence.size());
  if (sequence.empty() || !std::isfinite(ratio) || !(ratio > 0.0)) return;
  const double target = std::trunc(start / ratio);
  // A target outside these bounds leaves the channel as it was.
  if (!(target >= 1.0 && target <= 1073741823.0)) return;
  const bool extend = ratio < 1.0;
  for (;;) {
    const double length = 2.0 * static_cast<double>(sequence.size());
    const double c = length / target;
    if (extend ? c > 1.0 : c < 1.0) break;
    const double n = static_cast<double>(sequence.size());
    // The samples still missing or in excess: 1000 samples at ratio 0.5 have target 4000 bytes and
    // c = 0.5, so 2000 - 1000 = 1000 are to be added.
    const double amount = extend ? std::trunc(n / c) - n : n - std::trunc(n / c);
    if (!std::isfinite(amount)) break;
    // Marked anew in each pass, since the previous one moved the crossings.
    const std::vector<std::uint8_t> marks = MarkCrossings(sequence, guard);
    sequence = extend ? RepeatSegments(sequence, marks, amount) : DropSegments(sequence, marks, amount);
    const double after = 2.0 * static_cast<double>(sequence.size());
    // Ends when the target is reached or passed, and also when a pass changed nothing; without
    // marks the loop would otherwise never finish.
    if (extend ? (after <= length || after >= target) : (after >= length || after <= target)) break;
  }
}

}  // namespace reference

// Signals of every kind the kernels meet: noise over the whole range (many
// crossings, extreme values), a tone (crossings a period apart), a tone
// crossing at exactly 0, and silence.
SampleSequence Signal(std::mt19937& random, std::size_t length, int shape) {
  SampleSequence out(length);
  std::uniform_int_distribution<int> any(-32768, 32767);
  std::uniform_real_distribution<double> period(3.0, 400.0);
  const double p = period(random);
  for (std::size_t i = 0; i < length; ++i) {
    const double phase = std::sin(6.283185307179586 * static_cast<double>(i) / p);
    switch (shape) {
      case 0: out[i] = static_cast<std::int16_t>(any(random)); break;
      case 1: out[i] = static_cast<std::int16_t>(12000.0 * phase + any(random) / 64); break;
      // Only -1, 0 and 1 occur, so a rising crossing usually lands on a 0, which must count as not
      // negative.
      case 2: out[i] = static_cast<std::int16_t>(phase < -0.3 ? -1 : phase > 0.3 ? 1 : 0); break;
      default: out[i] = 0; break;
    }
  }
  return out;
}

const std::vector<std::size_t> kLengths = {0, 1, 2, 3, 7, 8, 9, 17, 64, 255, 1001, 4097, 20011};
// The smallest guard lets every rising crossing through and the largest none; a kernel that
// subtracts or adds the guard in 32 bits would overflow on them.
const std::vector<int> kGuards = {std::numeric_limits<int>::min(), -3, 0, 1, 2, 7, 8, 9, 800,
                                  std::numeric_limits<int>::max()};

TEST(KernelForms, CrossingMarksMatchTheSequentialScan) {
  std::mt19937 random(26);
  for (std::size_t length : kLengths)
    for (int shape = 0; shape < 4; ++shape) {
      const SampleSequence signal = Signal(random, length, shape);
      for (int guard : kGuards)
        ASSERT_EQ(MarkCrossings(signal, guard), reference::MarkCrossings(signal, guard))
            << "length " << length << " shape " << shape << " guard " << guard;
    }
}

// Marks as the stretch makes them, and arbitrary flags (any nonzero value,
// fewer or more flags than samples) as callers may pass.
std::vector<std::vector<std::uint8_t>> MarkSets(std::mt19937& random, const SampleSequence& signal) {
  std::vector<std::vector<std::uint8_t>> sets;
  for (int guard : {0, 8, 800}) sets.push_back(MarkCrossings(signal, guard));
  std::uniform_int_distribution<int> flag(0, 9);
  std::vector<std::uint8_t> dense(signal.size());
  // About three samples in ten get a flag, with values from 1 to 10.
  for (auto& m : dense) m = static_cast<std::uint8_t>(flag(random) < 3 ? flag(random) + 1 : 0);
  sets.push_back(dense);
  // Half the flags: samples past them count as unmarked.
  sets.push_back(std::vector<std::uint8_t>(dense.begin(), dense.begin() + static_cast<std::ptrdiff_t>(dense.size() / 2)));
  // Five nonzero flags beyond the last sample, which must not be taken for segment starts.
  dense.resize(signal.size() + 5, 7);
  sets.push_back(dense);
  // Every sample marked, so each segment is one sample long.
  sets.push_back(std::vector<std::uint8_t>(signal.size(), 255));
  sets.push_back({});
  return sets;
}

TEST(KernelForms, SegmentCopiesMatchTheSampleLoops) {
  std::mt19937 random(441);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (std::size_t length : kLengths)
    for (int shape = 0; shape < 3; ++shape) {
      const SampleSequence signal = Signal(random, length, shape);
      const double n = static_cast<double>(length);
      // Extra / excess as the passes compute them from c = length / target
      // for ratios around 1, far from it, and amounts no pass makes.
      std::vector<double> amounts = {0.0, 1.0, -5.0, inf, -inf, nan, 1e300, n * 3.0};
      // For 1000 samples, c = 0.5 gives 1000 and c = 4 gives 750.
      for (double c : {0.26, 0.5, 0.8, 0.999, 1.001, 1.25, 2.0, 4.0, 17.3})
        amounts.push_back(std::abs(std::trunc(n / c) - n));
      for (const auto& marks : MarkSets(random, signal))
        for (double amount : amounts) {
          ASSERT_EQ(RepeatSegments(signal, marks, amount), reference::RepeatSegments(signal, marks, amount))
              << "length " << length << " shape " << shape << " extra " << amount << " flags " << marks.size();
          ASSERT_EQ(DropSegments(signal, marks, amount), reference::DropSegments(signal, marks, amount))
              << "length " << length << " shape " << shape << " excess " << amount << " flags " << marks.size();
        }
    }
}

// Whole stretches, pass after pass, with the memory the passes share.
TEST(KernelForms, ChannelStretchesMatchPassesOfTheSampleLoops) {
  std::mt19937 random(800);
  for (std::size_t length : {std::size_t{1}, std::size_t{2}, std::size_t{999}, std::size_t{20011}})
    for (int shape = 0; shape < 3; ++shape) {
      const SampleSequence signal = Signal(random, length, shape);
      // A pass copies each segment at most once and so at most doubles the channel; 0.05 asks for
      // twenty times the length and needs several. At 30 a single sample has target 0 and must
      // stay unchanged.
      for (double ratio : {0.05, 0.26, 0.8, 0.999, 1.001, 1.25, 4.0, 30.0})
        for (int guard : {0, 8, 800}) {
          SampleSequence got = signal;
          SampleSequence want = signal;
          (ratio < 1.0 ? ExtendChannel : ReduceChannel)(got, ratio, guard);
          reference::StretchChannel(want, ratio, guard);
          ASSERT_EQ(got, want) << "length " << length << " shape " << shape << " ratio " << ratio << " guard " << guard;
        }
    }
}

TEST(KernelForms, ResamplingMatchesTheSampleLoop) {
  std::mt19937 random(1200);
  std::uniform_real_distribution<double> semitones(-24.0, 24.0);
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> steps = {0.0,  -0.0, -1.0, inf, -inf, std::numeric_limits<double>::quiet_NaN(),
                               1e-300, 4.9e-324, 0.5, 1.0, 2.0, 3.7, 1e6, 1e300};
  // Twelve semitones up is step 2, twelve down 0.5.
  for (int k = 0; k < 12; ++k) steps.push_back(std::pow(2.0, semitones(random) / 12.0));
  for (std::size_t length : kLengths) {
    const SampleSequence source = Signal(random, length, 0);
    for (double step : steps) {
      // The length a pitch shift asks for, and shorter and longer ones (the
      // tail past the last sample repeats it).
      std::vector<std::size_t> counts = {0, 1, 2, length, length + 3, 2 * length + 1};
      // The bound keeps zero, negative and tiny steps out, whose quotient could not be cast or
      // would ask for a huge buffer.
      if (std::isfinite(step) && step > 1e-3) counts.push_back(static_cast<std::size_t>(std::trunc(length / step)));
      for (std::size_t count : counts) {
        // The two buffers start with different values, so a sample that a kernel fails to write
        // shows up as a mismatch.
        std::vector<std::int16_t> got(count, 12345);
        std::vector<std::int16_t> want(count, -12345);
        ResampleLinear(source.data(), length, count, step, got.data());
        reference::ResampleLinear(source.data(), length, count, step, want.data());
        ASSERT_EQ(got, want) << "length " << length << " step " << step << " count " << count;
      }
    }
  }
}

}  // namespace
}  // namespace lirabell
