#include "render/echo_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "platform/byte_order.h"
#include "render/reverb.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

// Every 16-bit value, shuffled, so that each one is the dry sample of one
// output sample and each echo's source of another.
std::vector<std::uint8_t> EveryValueShuffled(std::mt19937& random, int taps) {
  std::vector<int> values(65536);
  std::iota(values.begin(), values.end(), -32768);
  std::shuffle(values.begin(), values.end(), random);
  std::vector<std::uint8_t> bytes(2 * (values.size() + static_cast<std::size_t>(taps)));
  for (std::size_t i = 0; i < bytes.size() / 2; ++i)
    PutSample(bytes.data() + 2 * i, static_cast<std::int16_t>(values[i % values.size()]));
  return bytes;
}

TEST(EchoKernels, TheWorkedOutEchoIsOfferedOnlyWhereItGivesTheTablesBytes) {
  std::mt19937 random(5);
  for (double level : {0.0, 0.3, -0.75, 1.0, 1.9999, -1.9999, 2.0, -2.0, 2.5, 1e12, std::nan("")}) {
    const WaveData wave = test::MakeWaveData(1, 16, std::vector<std::uint8_t>(200, 0));
    const auto shape = ShapeEcho(wave, 1, 7, level);
    ASSERT_TRUE(shape);
    // A 16-bit value times a scale below 1 stays inside 16 bits; the scale is
    // of use only where the processor works the echo out from it.
    EXPECT_EQ(shape->scale.has_value(), std::fabs(0.5 * level) < 1.0 && ScaledEchoAvailable()) << level;
    if (!shape->scale) continue;
    for (int taps = 1; taps <= 7; ++taps) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", " << taps << " echoes");
      const std::vector<std::uint8_t> input = EveryValueShuffled(random, taps);
      const std::uint8_t* from = input.data() + 2 * taps;  // each echo one sample further back
      std::vector<std::uint8_t> byTable(2 * 65536), byScale(2 * 65536), chosen(2 * 65536);
      ASSERT_TRUE(EchoAllInsideByTable(taps, from, 1, 65536, shape->echoOf.data(), byTable.data()));
      ASSERT_TRUE(EchoAllInsideByScale(taps, from, 1, 65536, *shape->scale, byScale.data()));
      ASSERT_TRUE(EchoAllInside(taps, from, 1, 65536, shape->echoOf.data(), shape->scale, chosen.data()));
      EXPECT_TRUE(byScale == byTable);
      EXPECT_TRUE(chosen == byTable);
      // Spot checks against the sum written out.
      for (std::size_t s : {std::size_t{0}, std::size_t{4321}, std::size_t{65535}}) {
        int sum = GetSample(from + 2 * s) / 2;
        for (int k = 1; k <= taps; ++k)
          sum += shape->echoOf[static_cast<std::size_t>(GetSample(from + 2 * static_cast<std::ptrdiff_t>(s) - 2 * k) + 32768)] / k;
        EXPECT_EQ(GetSample(byTable.data() + 2 * s), static_cast<std::int16_t>(static_cast<std::uint16_t>(sum)));
      }
    }
  }
}

TEST(EchoKernels, OtherCountsOfEchoesAreLeftToTheCaller) {
  const std::vector<std::int16_t> table(65536, 0);
  std::vector<std::uint8_t> input(64, 0), out(16, 0xAB);
  // (The scaled form also refuses every count where it is not available.)
  for (int taps : {0, 8, 100}) {
    EXPECT_FALSE(EchoAllInside(taps, input.data() + 32, 1, 8, table.data(), 0.25, out.data()));
    EXPECT_FALSE(EchoAllInsideByTable(taps, input.data() + 32, 1, 8, table.data(), out.data()));
    EXPECT_FALSE(EchoAllInsideByScale(taps, input.data() + 32, 1, 8, 0.25, out.data()));
  }
  EXPECT_EQ(out, std::vector<std::uint8_t>(16, 0xAB));
}

}  // namespace
}  // namespace lirabell
