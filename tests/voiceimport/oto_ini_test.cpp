#include <gtest/gtest.h>

#include "support/test_support.h"
#include "voiceimport/oto_ini.h"

namespace lirabell::voiceimport {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(OtoIni, ReadsShiftJisAndUtf8WithAMark) {
  OtoFile sjis = ParseOtoIni(Bytes(test::J("か.wav=- か,12.5,50,-300,60,20\r\nき.wav=,0,0,0,0,0\r\n")));
  ASSERT_EQ(sjis.entries.size(), 2u);
  EXPECT_FALSE(sjis.utf8Bom);
  EXPECT_EQ(sjis.entries[0].file, "か.wav");
  EXPECT_EQ(sjis.entries[0].alias, "- か");
  EXPECT_DOUBLE_EQ(sjis.entries[0].offsetMs, 12.5);
  EXPECT_DOUBLE_EQ(sjis.entries[0].cutoffMs, -300);
  EXPECT_EQ(sjis.entries[1].alias, "");
  EXPECT_EQ(sjis.entries[1].line, 2);

  OtoFile bom = ParseOtoIni(Bytes("\xEF\xBB\xBF" "ka.wav=ka,1,2,3,4,5\nki.wav=ki,1,2,3\n"));
  ASSERT_EQ(bom.entries.size(), 2u);
  EXPECT_TRUE(bom.utf8Bom);
  EXPECT_DOUBLE_EQ(bom.entries[0].overlapMs, 5);
  EXPECT_DOUBLE_EQ(bom.entries[1].preutteranceMs, 0);  // missing fields are 0
  // UTF-8 without the mark, also where its bytes would read as Shift-JIS
  // ("ぉ" is E3 81 89, two Shift-JIS characters in a row with the next byte).
  OtoFile plain = ParseOtoIni(Bytes("く.wav=く,0,0,0,0,0\rぉぉ.wav=ぉぉ,0\r"));
  ASSERT_EQ(plain.entries.size(), 2u);
  EXPECT_EQ(plain.entries[0].alias, "く");
  EXPECT_EQ(plain.entries[1].file, "ぉぉ.wav");
  // A Shift-JIS file with a line that is UTF-8: that line is read as UTF-8.
  OtoFile mixed = ParseOtoIni(Bytes(test::J("か.wav=か,0\r\n") + "く.wav=く,0\r\n"));
  ASSERT_EQ(mixed.entries.size(), 2u);
  EXPECT_EQ(mixed.entries[1].alias, "く");
}

TEST(OtoIni, LinesThatGiveNoEntrySayWhy) {
  const std::string text = "a.wav=a,x,0,0,0,0\r\n"               // 1 not a number
                           "b.wav=b,1e9,0,0,0,0\r\n"              // 2 absurd
                           "c.wav=c,-5,0,0,0,0\r\n"               // 3 negative offset
                           "no equals sign\r\n"                   // 4
                           "\x82\xA0\xFF\xFF.wav=a,0,0,0,0,0\r\n"  // 5 invalid Shift-JIS
                           + std::string(5000, 'x') + "\r\n"      // 6 too long
                           "=a,0,0,0,0,0\r\n"                     // 7 no file
                           "\r\n"                                 // 8 empty: nothing
                           "d.wav=d,nan,0,0,0,0\r\n"              // 9
                           "e.wav=e,0,0,inf,0,0\r\n";             // 10
  OtoFile oto = ParseOtoIni(Bytes(text));
  EXPECT_TRUE(oto.entries.empty());
  std::vector<int> lines;
  for (const OtoProblem& p : oto.problems) {
    lines.push_back(p.line);
    EXPECT_FALSE(p.why.empty());
  }
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 10}));
  EXPECT_EQ(oto.problems[0].why, "the offset \"x\" is not a number");
  EXPECT_EQ(oto.problems[5].why, "the line is longer than 4096 bytes");
}

TEST(OtoIni, AHundredThousandLinesAreCut) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "a.wav=a,0,0,0,0,0\n";
  OtoFile oto = ParseOtoIni(Bytes(text));
  EXPECT_EQ(oto.entries.size(), 50000u);
  EXPECT_EQ(oto.linesCut, 50000);
}

TEST(OtoIni, TheSliceOfAnEntry) {
  struct Case {
    double offset, cutoff, fileMs;
    bool ok;
    double start, end;
  };
  const Case cases[] = {
      {100, -300, 1000, true, 100, 400},   // negative: length from the offset
      {100, 200, 1000, true, 100, 800},    // positive: cut off the end
      {100, 0, 1000, true, 100, 1000},     // 0: to the end
      {100, -5000, 1000, true, 100, 1000}, // past the end: stops there
      {1500, 0, 1000, false, 0, 0},        // offset past the end
      {100, 950, 1000, false, 0, 0},       // ends before it starts
      {100, -5, 1000, false, 0, 0},        // shorter than 10 ms
      {100, 0, 60000, true, 100, 30100},   // longer than 30 s: cut there
  };
  for (const Case& c : cases) {
    OtoEntry e;
    e.offsetMs = c.offset;
    e.cutoffMs = c.cutoff;
    OtoSlice s = SliceOf(e, c.fileMs);
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.cutoff));
    EXPECT_EQ(s.ok, c.ok) << s.why;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(s.startMs, c.start);
      EXPECT_DOUBLE_EQ(s.endMs, c.end);
    } else {
      EXPECT_FALSE(s.why.empty());
    }
  }
}

}  // namespace
}  // namespace lirabell::voiceimport
