#include "platform/memory.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lirabell
