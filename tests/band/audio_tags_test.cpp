// A text as the tags hold it: one line of printable characters, cut
// between characters.
#include "band/audio_tags.h"

#include <gtest/gtest.h>

#include <string>

namespace lirabell {
namespace {

TEST(TagText, KeepsOneLineOfPrintableText) {
  struct Case {
    const char* given;
    const char* kept;
  };
  for (const Case& c : {
           Case{"春よ、来い(はるよこい)", "春よ、来い(はるよこい)"},
           Case{"Ti\x1btle\x07", "Title"},                            // ESC and BEL go
           Case{"Title\nARTIST=forged", "Title ARTIST=forged"},       // no second line
           Case{"A\r\n\tB", "A B"},                                   // one space for a run of breaks
           Case{"A\u2028B\u2029C\u0085D", "A B C D"},                 // Unicode line breaks
           Case{"A\u009b2JB\x7f", "A2JB"},                            // C1 and DEL go
           Case{" \n x \n ", "x"},
           Case{"\x01\x02", ""},
       }) {
    EXPECT_EQ(TagText(c.given), c.kept) << c.given;
  }
}

TEST(TagText, LongTextIsCutBetweenCharacters) {
  std::string title;
  for (int i = 0; i < 1000; ++i) title += "さ";  // 3 bytes each
  const std::string kept = TagText(title);
  EXPECT_LE(kept.size(), kMaxTagBytes);
  EXPECT_GT(kept.size(), kMaxTagBytes - 3);
  EXPECT_EQ(kept.size() % 3, 0u);
  EXPECT_EQ(kept, title.substr(0, kept.size()));
}

}  // namespace
}  // namespace lirabell
