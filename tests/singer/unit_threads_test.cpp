// The units sung on threads: the mix holds the same bits on any number of
// threads (the units added in their order, whatever order they were sung
// in), a long unit included, and a stop is heard before the next unit.
#include "singer/unit_threads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace lirabell::singer {
namespace {

// Units that overlap their neighbours (a legato crossfade), one past the
// mix's start and end, one empty and one long.
std::vector<SungUnit> OverlappingUnits() {
  std::vector<SungUnit> units;
  std::int64_t at = -300;
  for (int u = 0; u < 40; ++u) {
    SungUnit unit;
    unit.begin = at;
    unit.end = at + 2000 + (u * 977) % 5000;
    if (u == 7) unit.end = unit.begin;  // nothing to sing
    if (u == 20) unit.end = unit.begin + kLongUnitSamples + 12345;
    units.push_back(unit);
    at = std::max(at + 500, unit.end - 700);
  }
  return units;
}

// What unit u adds at sample n: values of very different sizes, so that a
// sum taken in another order would differ in its last bits.
float ValueOf(std::size_t u, std::int64_t n) {
  const std::uint32_t h = static_cast<std::uint32_t>(n) * 2654435761u ^ static_cast<std::uint32_t>(u) * 40503u;
  const float scale = (u % 3 == 0) ? 1e6f : (u % 3 == 1) ? 1.0f : 1e-4f;
  return scale * (static_cast<float>(h % 20001) / 10000.0f - 1.0f);
}

void SingInto(const SungUnit& unit, std::size_t u, std::span<float> target, std::int64_t origin, std::size_t mixLength) {
  const std::int64_t from = std::max<std::int64_t>(0, unit.begin);
  const std::int64_t to = std::min<std::int64_t>(unit.end, static_cast<std::int64_t>(mixLength));
  for (std::int64_t n = from; n < to; ++n) target[static_cast<std::size_t>(n - origin)] += ValueOf(u, n);
}

TEST(UnitThreads, TheMixHoldsTheSameBitsOnAnyNumberOfThreads) {
  const std::vector<SungUnit> units = OverlappingUnits();
  const std::size_t length = static_cast<std::size_t>(units.back().end - 1000);  // the last unit runs past it
  std::vector<float> expected(length, 0.0f);
  for (std::size_t u = 0; u < units.size(); ++u) SingInto(units[u], u, expected, 0, length);

  for (int jobs : {1, 2, 3, 8}) {
    SCOPED_TRACE(jobs);
    std::vector<float> mix(length, 0.0f);
    std::vector<std::size_t> addedInOrder;
    const std::thread::id caller = std::this_thread::get_id();
    const bool finished = SingUnitsInOrder(
        units, mix, jobs,
        [&](std::size_t u, std::span<float> target, std::int64_t origin) { SingInto(units[u], u, target, origin, length); },
        [&](std::size_t u) {
          EXPECT_EQ(std::this_thread::get_id(), caller);
          addedInOrder.push_back(u);
        },
        [] { return false; });
    EXPECT_TRUE(finished);
    ASSERT_EQ(addedInOrder.size(), units.size());
    for (std::size_t u = 0; u < units.size(); ++u) EXPECT_EQ(addedInOrder[u], u);
    EXPECT_EQ(std::memcmp(mix.data(), expected.data(), length * sizeof(float)), 0);
  }
}

TEST(UnitThreads, AStopIsHeardBeforeTheNextUnit) {
  const std::vector<SungUnit> units = OverlappingUnits();
  const auto length = static_cast<std::size_t>(units.back().end);
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    std::vector<float> mix(length, 0.0f);
    std::atomic<bool> stop = false;
    std::size_t added = 0;
    const bool finished = SingUnitsInOrder(
        units, mix, jobs,
        [&](std::size_t u, std::span<float> target, std::int64_t origin) { SingInto(units[u], u, target, origin, length); },
        [&](std::size_t u) {
          ++added;
          if (u == 3) stop = true;
        },
        [&] { return stop.load(); });
    EXPECT_FALSE(finished);
    EXPECT_EQ(added, 4u);
  }
}

}  // namespace
}  // namespace lirabell::singer
