// Sample-rate conversion in the Windows build, which has no libsoxr: a
// band-limited resampler of its own (windowed sinc).
//
// Each output frame n lies at the input position n x rate / 44100 (so time
// stays aligned, as with libsoxr) and is the sum of the input frames within
// 32 zero crossings of a sinc low-pass around that position, the sinc shaped
// by a Kaiser window (beta 9: about 90 dB of stop-band rejection). The
// low-pass passes 91% of the lower of the two Nyquist frequencies, so that
// nothing above the output's Nyquist frequency folds back into what is heard
// when the rate goes down. Frames outside the recording count as silence.
// The kernel is taken from a table (with linear interpolation between its
// steps) rather than computed for every tap.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "voiceimport/import_limits.h"
#include "voiceimport/resample.h"

namespace lirabell::voiceimport {
namespace {

constexpr int kZeroCrossings = 32;
constexpr int kStepsPerZeroCrossing = 512;
constexpr double kKaiserBeta = 9.0;
constexpr double kPassedShareOfNyquist = 0.91;

// The modified Bessel function of the first kind, order 0 (its power series).
double BesselI0(double x) {
  double sum = 1.0;
  double term = 1.0;
  const double quarterSquare = x * x / 4.0;
  for (int k = 1; k < 64 && term > sum * 1e-17; ++k) {
    term *= quarterSquare / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

// sinc(u) x Kaiser(u / kZeroCrossings) for u = 0 .. kZeroCrossings, in
// kStepsPerZeroCrossing steps per unit (one step more for the interpolation).
const std::vector<double>& KernelTable() {
  static const std::vector<double> table = [] {
    const int steps = kZeroCrossings * kStepsPerZeroCrossing;
    std::vector<double> t(static_cast<std::size_t>(steps) + 2, 0.0);
    const double norm = BesselI0(kKaiserBeta);
    for (int i = 0; i <= steps; ++i) {
      const double u = static_cast<double>(i) / kStepsPerZeroCrossing;
      const double x = u / kZeroCrossings;
      const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - x * x))) / norm;
      const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * u) / (std::numbers::pi * u);
      t[static_cast<std::size_t>(i)] = sinc * window;
    }
    return t;
  }();
  return table;
}

double Kernel(const std::vector<double>& table, double u) {
  u = std::fabs(u);
  if (u >= kZeroCrossings) return 0.0;
  const double position = u * kStepsPerZeroCrossing;
  const auto i = static_cast<std::size_t>(position);
  const double fraction = position - static_cast<double>(i);
  return table[i] + (table[i + 1] - table[i]) * fraction;
}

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
  if (rate == 0) {
    why = "the resampler cannot take a rate of 0 Hz";
    return false;
  }
  const double step = static_cast<double>(rate) / kVoiceSampleRate;  // input frames per output frame
  // The low-pass's cutoff as a share of the input's Nyquist frequency.
  const double cutoff = kPassedShareOfNyquist * std::min(1.0, 1.0 / step);
  const double reach = kZeroCrossings / cutoff;  // input frames on each side
  const std::vector<double>& table = KernelTable();
  const auto length = static_cast<std::size_t>(std::llround(static_cast<double>(toFrame - fromFrame) / step));
  const auto last = static_cast<std::ptrdiff_t>(samples.size()) - 1;
  out.resize(length);
  for (std::size_t n = 0; n < length; ++n) {
    const double position = static_cast<double>(fromFrame) + static_cast<double>(n) * step;
    const auto first = std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(std::floor(position - reach)) + 1);
    const auto end = std::min<std::ptrdiff_t>(last, static_cast<std::ptrdiff_t>(std::floor(position + reach)));
    double sum = 0.0;
    for (std::ptrdiff_t k = first; k <= end; ++k)
      sum += samples[static_cast<std::size_t>(k)] * Kernel(table, (position - static_cast<double>(k)) * cutoff);
    out[n] = static_cast<float>(sum * cutoff);
  }
  return true;
}

}  // namespace lirabell::voiceimport
