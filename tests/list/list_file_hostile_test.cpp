// Hostile list files: random bytes never make the parser read past the data
// and always leave a table that keeps its limits.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "list/list_file.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

TEST(ListFileHostileTest, RandomDataKeepsTheTableWithinItsLimits) {
  // Bytes drawn mostly from the ones the parser looks at.
  const std::vector<std::uint8_t> alphabet = {',', '"', '\r', '\n', '\\', 'a', 0, 0x83, 0x5C};
  std::mt19937 rng(7);
  DiscardSink sink;
  ScopedMessageSink scope(&sink);
  for (int round = 0; round < 5000; ++round) {
    CListFile list;
    list.columnCount = 1 + static_cast<int>(rng() % 4);
    const std::size_t size = rng() % 64;
    for (std::size_t i = 0; i < size; ++i) list.data.push_back(alphabet[rng() % alphabet.size()]);
    list.dataLength = static_cast<int>(list.data.size());
    list.Parse();
    ASSERT_EQ(list.rowCount, static_cast<int>(list.cells.size()));
    for (const auto& row : list.cells) {
      ASSERT_EQ(static_cast<int>(row.size()), list.columnCount);
      for (const auto& cell : row) ASSERT_LE(cell.size(), static_cast<std::size_t>(kListMaxCellLength));
    }
  }
}

TEST(ListFileHostileTest, DataLengthBeyondTheBufferIsNotRead) {
  CListFile list;
  list.columnCount = 2;
  list.data = {'a', ',', 'b'};
  list.dataLength = 1000;
  DiscardSink sink;
  ScopedMessageSink scope(&sink);
  EXPECT_FALSE(list.Parse());
  EXPECT_EQ(list.rowCount, 0);
}

}  // namespace
}  // namespace lirabell
