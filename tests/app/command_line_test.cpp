#include <gtest/gtest.h>

#include "app/startup.h"

namespace lirabell {
namespace {

TEST(ParseCommandLine, TakesTheFirstTwoQuotedStrings) {
  struct Case {
    std::string text, in, out;
  } cases[] = {
      {R"("a.mid" "b.wav")", "a.mid", "b.wav"},
      {R"(  "a.mid"  x  "b.wav" "c")", "a.mid", "b.wav"},
      {R"("a.mid")", "a.mid", ""},
      {R"("a.mid" "")", "a.mid", ""},
      {R"(a.mid b.wav)", "", ""},
      {R"("a.mid" "b.wav)", "a.mid", "b.wav"},  // no closing quote: runs to the end
      {R"("" "out.wav")", "", "out.wav"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    std::string in = "junk", out = "junk";
    ParseCommandLine(c.text, in, out);
    EXPECT_EQ(in, c.in) << c.text;
    EXPECT_EQ(out, c.out) << c.text;
  }
}

TEST(ParseCommandLine, LongTextsAreCutAtTheirBuffers) {
  std::string in, out;
  ParseCommandLine("\"" + std::string(300, 'a') + "\" \"b\"", in, out);
  EXPECT_EQ(in.size(), 254u);  // the command line itself holds 255 bytes
  EXPECT_EQ(out, "");
  ParseCommandLine("\"a\" \"" + std::string(300, 'b') + "\"", in, out);
  EXPECT_EQ(out.size(), 250u);  // 255 bytes less the 5 of "a" "
}

}  // namespace
}  // namespace lirabell
