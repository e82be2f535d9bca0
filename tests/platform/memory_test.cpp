#include "platform/memory.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;

TEST(AllocZeroedTest, GivesZeroFilledBlock) {
  std::vector<std::uint8_t> block{1, 2, 3};
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ASSERT_TRUE(AllocZeroed(block, 1000));
  EXPECT_EQ(block, std::vector<std::uint8_t>(1000, 0));
  EXPECT_TRUE(sink.entries.empty());
}

TEST(AllocZeroedTest, ImpossibleBlockShowsOutOfMemory) {
  std::vector<std::uint8_t> block{1, 2, 3};
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  EXPECT_FALSE(AllocZeroed(block, static_cast<std::size_t>(-1)));
  EXPECT_TRUE(block.empty());
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].text, J("GENE01000002 メモリが不足しています。"));
  EXPECT_EQ(sink.entries[0].style, MessageStyle::SystemModal);
}

TEST(ZeroedBlockTest, StartsZeroAndGivesBackOnlyWholePagesInsideTheRange) {
  constexpr std::size_t kBytes = std::size_t{9} << 20;
  std::optional<ZeroedBlock> reserved = ZeroedBlock::Reserve(kBytes);
  ASSERT_TRUE(reserved.has_value());
  ZeroedBlock block = std::move(*reserved);  // a moved block keeps its memory
  const std::span<std::uint8_t> bytes = block.bytes();
  ASSERT_EQ(bytes.size(), kBytes);
  for (std::size_t at = 0; at < kBytes; at += 4093) ASSERT_EQ(bytes[at], 0) << at;
  for (std::size_t at = 0; at < kBytes; at += 4093) bytes[at] = 7;

  // Given back from an odd place: what lies before `from` and from the
  // returned end on keeps its bytes; whatever was given back reads as zero.
  const std::size_t from = 1234567;
  const std::size_t to = 7654321;
  const std::size_t end = block.GiveBack(from, to);
#if defined(__linux__)
  // The block starts on a 2 MiB boundary: the pages from 2 to 6 MiB.
  EXPECT_EQ(end, std::size_t{6} << 20);
#else
  EXPECT_EQ(end, from);  // kept where the system gives nothing back
#endif
  for (std::size_t at = 0; at < kBytes; at += 4093) {
    if (at < from || at >= end) {
      ASSERT_EQ(bytes[at], 7) << at;
    } else {
      ASSERT_EQ(bytes[at], at < (std::size_t{2} << 20) ? 7 : 0) << at;
    }
  }
  // A second call from where the first ended, and calls outside the block,
  // are harmless.
  EXPECT_GE(block.GiveBack(end, kBytes + 100), end);
  EXPECT_EQ(block.GiveBack(kBytes, kBytes * 2), kBytes);
  EXPECT_EQ(block.GiveBack(5, 5), 5u);
}

TEST(ZeroedBlockTest, AnEmptyBlockAndAnImpossibleOne) {
  std::optional<ZeroedBlock> empty = ZeroedBlock::Reserve(0);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->bytes().empty());
  EXPECT_NE(empty->bytes().data(), nullptr);  // a place of its own, for pointer sums on it
  EXPECT_EQ(empty->GiveBack(0, 100), 0u);
  EXPECT_FALSE(ZeroedBlock::Reserve(static_cast<std::size_t>(-1) - 4096).has_value());
}

}  // namespace
}  // namespace lirabell
