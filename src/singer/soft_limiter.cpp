/*
 * Bends each mix sample on its own, keeping no state between samples, then scales it to 16 bits.
 */
#include "singer/soft_limiter.h"

#include <cmath>

namespace lirabell::singer {

double SoftLimit(double value) {
  if (!std::isfinite(value)) return 0;
  const double magnitude = std::abs(value);
  if (magnitude <= kSoftLimitKnee) return value;
  const double room = kSoftLimitCeiling - kSoftLimitKnee;
  // The slope is 1 at the knee, so the curve has no corner; 0.98 in gives about 0.925.
  const double bent = kSoftLimitKnee + room * std::tanh((magnitude - kSoftLimitKnee) / room);
  return value < 0 ? -bent : bent;
}

std::int16_t ToSample16(double value) {
  return static_cast<std::int16_t>(std::lround(SoftLimit(value) * 32767.0));
}

}  // namespace lirabell::singer
