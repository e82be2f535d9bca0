// Sample-rate conversion to 44100 Hz and the 16-bit samples of a slice.
//
// The converter is a windowed-sinc low-pass evaluated at each output frame's
// place in the recording:
//
// - output frame n of a slice from input frame `from` lies at the input
//   position from + n x rate / 44100, kept as a whole frame and a remainder
//   in integers, so that time stays aligned however long the slice is;
// - it is the sum of the input frames within kHalfWidth zero crossings of a
//   sinc around that position, the sinc shaped by a Kaiser window;
// - the sinc's cut-off is kCutoff of the lower of the two Nyquist frequencies
//   (the middle of a transition band from 0.91 to 1.0 of it): what lies below
//   0.9 of it passes flat within 0.001 dB, and what lies at or above the
//   lower Nyquist frequency (which would fold back into what is heard when
//   the rate goes down, or be an image of the recording when it goes up) is
//   taken down by more than 100 dB (bench/resample_quality measures both);
// - frames outside the recording count as silence.
//
// The Linux and the Windows builds give the same bits: only IEEE additions,
// multiplications, divisions and square roots reach the output (this file is
// compiled without contracting them into fused multiply-adds, see
// CMakeLists.txt), and the sine and the Bessel function of the kernel are our
// own series rather than the C library's, whose last bits differ between
// systems. The kernel is a table of kStepsPerZeroCrossing steps per zero
// crossing, read with linear interpolation; the coefficients of the frames
// around an output frame depend only on its place between two input frames,
// and are kept for each place that repeats (class Rows).
#include "voiceimport/resample.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

#include "voiceimport/import_limits.h"

namespace lirabell::voiceimport {
namespace {

constexpr int kHalfWidth = 72;
constexpr int kStepsPerZeroCrossing = 1024;
constexpr double kCutoff = 0.955;
// For about 105 dB of rejection (Kaiser's rule: 0.1102 x (105 - 8.7)).
constexpr double kKaiserBeta = 10.6;
constexpr double kPi = 3.14159265358979323846;

// sin(pi x i / kStepsPerZeroCrossing) for i >= 0: the angle folded exactly
// (in integers) into 0 .. pi/2, then the Taylor series to the x^27 term, far
// below the last bit of a double there.
double SinPiStep(long long i) {
  constexpr long long half = kStepsPerZeroCrossing;  // pi
  long long r = i % (2 * half);
  double sign = 1.0;
  if (r >= half) {
    r -= half;
    sign = -1.0;
  }
  if (2 * r > half) r = half - r;
  const double x = kPi * static_cast<double>(r) / static_cast<double>(half);
  const double xx = x * x;
  double sum = 0.0;
  for (int k = 13; k >= 1; --k)  // Horner: 1 - x^2/(2*3) (1 - x^2/(4*5) (...))
    sum = 1.0 - xx / static_cast<double>((2 * k) * (2 * k + 1)) * sum;
  return sign * x * sum;
}

// The modified Bessel function of the first kind, order 0 (its power series).
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarterSquare = x * x / 4.0;
  for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
    term *= quarterSquare / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

// sinc(u) x Kaiser(u / kHalfWidth) for u = 0 .. kHalfWidth in steps of
// 1 / kStepsPerZeroCrossing, and one 0 after the last for the interpolation.
const std::vector<double>& KernelTable() {
  static const std::vector<double> table = [] {
    const int steps = kHalfWidth * kStepsPerZeroCrossing;
    std::vector<double> t(static_cast<std::size_t>(steps) + 2, 0.0);
    const double norm = BesselI0(kKaiserBeta);
    t[0] = 1.0;
    for (int i = 1; i < steps; ++i) {
      const double u = static_cast<double>(i) / kStepsPerZeroCrossing;
      const double x = static_cast<double>(i) / steps;
      const double window = BesselI0(kKaiserBeta * std::sqrt(1.0 - x * x)) / norm;
      t[static_cast<std::size_t>(i)] = SinPiStep(i) / (kPi * u) * window;
    }
    return t;  // t[steps], the window's end, is a zero of the sinc
  }();
  return table;
}

// The kernel at each input frame around one output frame: a row of
// coefficients for the frames base - reach .. base + reach, where the output
// frame lies `fraction` of a frame after `base`.
class Rows {
 public:
  Rows(std::uint32_t rate, double cutoff, std::ptrdiff_t reach)
      : cutoff_(cutoff), reach_(reach), width_(static_cast<std::size_t>(2 * reach + 1)), scratch_(width_) {
    // The fraction repeats with a period of 44100 / gcd(rate, 44100) output
    // frames: keep each of those rows once worked out, unless that takes more
    // than a few megabytes (rates such as 44101 Hz), and work every row out
    // anew then. Either way a row holds the same numbers.
    const std::uint32_t phases = kVoiceSampleRate / std::gcd(rate, kVoiceSampleRate);
    if (static_cast<std::size_t>(phases) * width_ <= kMaxCachedCoefficients) {
      step_ = kVoiceSampleRate / phases;
      cache_.resize(static_cast<std::size_t>(phases) * width_);
      made_.resize(phases, false);
    }
  }

  // The row for an output frame whose place is remainder / 44100 of a frame
  // after a whole input frame (remainder: (n x rate) mod 44100, a multiple of
  // gcd(rate, 44100)).
  const double* Row(std::uint32_t remainder) {
    if (made_.empty()) {
      Make(remainder, scratch_.data());
      return scratch_.data();
    }
    const std::size_t phase = remainder / step_;
    double* row = cache_.data() + phase * width_;
    if (!made_[phase]) {
      Make(remainder, row);
      made_[phase] = true;
    }
    return row;
  }

 private:
  static constexpr std::size_t kMaxCachedCoefficients = std::size_t{1} << 19;  // 4 MiB

  void Make(std::uint32_t remainder, double* row) const {
    const std::vector<double>& table = KernelTable();
    const double fraction = static_cast<double>(remainder) / static_cast<double>(kVoiceSampleRate);
    const double limit = static_cast<double>(kHalfWidth);
    for (std::ptrdiff_t d = -reach_; d <= reach_; ++d) {
      const double u = std::fabs(static_cast<double>(d) - fraction) * cutoff_;
      double value = 0.0;
      if (u < limit) {
        const double position = u * kStepsPerZeroCrossing;
        const auto i = static_cast<std::size_t>(position);
        const double step = position - static_cast<double>(i);
        value = table[i] + (table[i + 1] - table[i]) * step;
      }
      row[d + reach_] = value;
    }
  }

  double cutoff_;
  std::ptrdiff_t reach_;
  std::size_t width_;
  std::uint32_t step_ = 1;
  std::vector<double> scratch_;
  std::vector<double> cache_;
  std::vector<bool> made_;
};

}  // namespace

bool SliceAt44100(const std::vector<float>& samples, std::uint32_t rate, std::size_t fromFrame, std::size_t toFrame,
                  std::vector<float>& out, std::string& why) {
  out.clear();
  toFrame = std::min(toFrame, samples.size());
  if (fromFrame >= toFrame) return true;
  if (rate == kVoiceSampleRate) {
    out.assign(samples.begin() + static_cast<std::ptrdiff_t>(fromFrame),
               samples.begin() + static_cast<std::ptrdiff_t>(toFrame));
    return true;
  }
  if (rate == 0 || rate > kMaxSampleRate) {
    why = "the resampler cannot take a rate of " + std::to_string(rate) + " Hz";
    return false;
  }
  constexpr std::uint64_t kOut = kVoiceSampleRate;
  // The kernel's argument per input frame: the cut-off as a share of the
  // input's Nyquist frequency.
  const double cutoff = rate < kOut ? kCutoff : kCutoff * static_cast<double>(kOut) / static_cast<double>(rate);
  // Input frames on each side within the kernel's reach.
  const auto reach = static_cast<std::ptrdiff_t>(static_cast<double>(kHalfWidth) / cutoff) + 1;
  Rows rows(rate, cutoff, reach);
  // round((toFrame - fromFrame) x 44100 / rate), in integers.
  const std::uint64_t frames = toFrame - fromFrame;
  const auto length = static_cast<std::size_t>((frames * kOut * 2 + rate) / (2 * static_cast<std::uint64_t>(rate)));
  const auto size = static_cast<std::ptrdiff_t>(samples.size());
  out.resize(length);
  for (std::size_t n = 0; n < length; ++n) {
    const std::uint64_t offset = static_cast<std::uint64_t>(n) * rate;
    const auto base = static_cast<std::ptrdiff_t>(fromFrame + offset / kOut);
    // row[j]: the coefficient of input frame base - reach + j.
    const double* row = rows.Row(static_cast<std::uint32_t>(offset % kOut));
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, base - reach);
    const std::ptrdiff_t end = std::min<std::ptrdiff_t>(size, base + reach + 1);
    const float* in = samples.data() + first;
    const double* taps = row + (first - (base - reach));
    const std::size_t count = static_cast<std::size_t>(end - first);
    // Four running sums (taps j, j+1, j+2, j+3 each in its own), added up in
    // a fixed order: the same bits everywhere, and no waiting on one sum.
    std::array<double, 4> sums{};
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4)
      for (std::size_t i = 0; i < 4; ++i) sums[i] += static_cast<double>(in[j + i]) * taps[j + i];
    for (; j < count; ++j) sums[0] += static_cast<double>(in[j]) * taps[j];
    // Kept within a float's range: a hostile float file's huge samples add up past it.
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    out[n] = static_cast<float>(std::clamp(((sums[0] + sums[1]) + (sums[2] + sums[3])) * cutoff, -kFloatMax, kFloatMax));
  }
  return true;
}

std::vector<std::uint8_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Clamped before rounding: lround of a value beyond a long's range (a
    // float file's 1e30) gives no usable result. NaN is silence.
    const double x = static_cast<double>(samples[i]) * 32768.0;
    const long v = std::isnan(x) ? 0 : std::lround(std::clamp(x, -32768.0, 32767.0));
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    bytes[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
  }
  return bytes;
}

}  // namespace lirabell::voiceimport
