// The 16-bit samples of a slice; the rate conversion itself is in
// resample_linux.cpp (libsoxr) and resample_windows.cpp.
#include "voiceimport/resample.h"

#include <algorithm>
#include <cmath>

namespace lirabell::voiceimport {

std::vector<std::uint8_t> ToPcm16(const std::vector<float>& samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const long v = std::clamp(std::lround(static_cast<double>(samples[i]) * 32768.0), -32768L, 32767L);
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    bytes[2 * i] = static_cast<std::uint8_t>(u & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(u >> 8);
  }
  return bytes;
}

}  // namespace lirabell::voiceimport
