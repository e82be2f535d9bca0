// The natural singer's mix into 16-bit samples: a soft limiter, so that loud
// places bend smoothly under full scale instead of clipping or wrapping.
#pragma once

#include <cstdint>

namespace lirabell::singer {

// Below this the mix passes unchanged; above it bends toward kSoftLimitCeiling.
inline constexpr double kSoftLimitKnee = 0.75;
inline constexpr double kSoftLimitCeiling = 0.98;

// A mix sample (1.0 = full scale) limited.
double SoftLimit(double value);
// As a 16-bit sample (never -32768 or 32767: nothing is clipped).
std::int16_t ToSample16(double value);

}  // namespace lirabell::singer
