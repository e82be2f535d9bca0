#include "render/mix_kernels.h"

#include <bit>
#include <cstring>

#include "platform/byte_order.h"

namespace lirabell {

void AddWrapped16(std::uint8_t* __restrict into, const std::uint8_t* __restrict from, std::uint64_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    // The samples as the processor holds them: whole 16-bit loads and
    // stores, which the vectorizer takes.
    for (std::uint64_t k = 0; k < count; ++k) {
      std::uint16_t a;
      std::uint16_t b;
      std::memcpy(&a, into + 2 * k, 2);
      std::memcpy(&b, from + 2 * k, 2);
      const auto sum = static_cast<std::uint16_t>(a + b);
      std::memcpy(into + 2 * k, &sum, 2);
    }
  } else {
    for (std::uint64_t k = 0; k < count; ++k)
      PutSample(into + 2 * k, static_cast<std::int16_t>(
                                  static_cast<std::uint16_t>(GetSample(into + 2 * k) + GetSample(from + 2 * k))));
  }
}

}  // namespace lirabell
