/*
 * Checks the 16-bit mixing kernel against sums worked out one by one, over random samples and both
 * overflow cases, and that it writes nothing beyond the count it is given.
 */
#include "render/mix_kernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/byte_order.h"

namespace lirabell {
namespace {

TEST(MixKernels, SumsWrapAsSixteenBitTwosComplementAtAnyLength) {
  std::mt19937 random(3);
  std::uniform_int_distribution<int> value(-32768, 32767);
  // Lengths around the vector widths, and the sums at both ends of the range.
  for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{8}, std::size_t{9},
                            std::size_t{33}, std::size_t{1000}}) {
    // Two spare bytes follow the samples as a guard.
    std::vector<std::uint8_t> into(2 * count + 2, 0x5A), from(2 * count);
    std::vector<std::int16_t> expected(count);
    for (std::size_t k = 0; k < count; ++k) {
      // Sample 0 is 32767 + 1, which must become -32768; sample 1 is -32768 - 1, which must become
      // 32767.
      const int a = k == 0 ? 32767 : k == 1 ? -32768 : value(random);
      const int b = k == 0 ? 1 : k == 1 ? -1 : value(random);
      PutSample(into.data() + 2 * k, static_cast<std::int16_t>(a));
      PutSample(from.data() + 2 * k, static_cast<std::int16_t>(b));
      // Going through the unsigned type keeps the low 16 bits, which is the wrapping expected.
      expected[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(a + b));
    }
    AddWrapped16(into.data(), from.data(), count);
    for (std::size_t k = 0; k < count; ++k) ASSERT_EQ(GetSample(into.data() + 2 * k), expected[k]) << count << ", " << k;
    // Nothing past the last sample.
    EXPECT_EQ(into[2 * count], 0x5A);
    EXPECT_EQ(into[2 * count + 1], 0x5A);
  }
}

}  // namespace
}  // namespace lirabell
