// 16-bit samples as they stand in a WAV buffer: little-endian, two's
// complement.
#pragma once

#include <cstdint>

namespace lirabell {

inline std::int16_t GetSample(const std::uint8_t* p) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

inline void PutSample(std::uint8_t* p, std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  p[0] = static_cast<std::uint8_t>(bits & 0xFF);
  p[1] = static_cast<std::uint8_t>(bits >> 8);
}

}  // namespace lirabell
