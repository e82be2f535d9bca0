// The options file beside the settings record: read and rewritten whole,
// every line this program does not know kept byte for byte
// (options_file_linux.cpp: what stands in its place).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/options_file.h"
#include "app/settings_dialog_actions.h"
#include "app_fixture.h"
#include "platform/files.h"

namespace lirabell {
namespace {

// Returns the raw bytes, so line ends, NULs and bytes that are not UTF-8 all count in the
// comparisons.
std::string Text(const std::string& path) {
  const auto bytes = test::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Writes exactly the string's bytes by its length: no line end is converted and a NUL does not cut
// the text short.
void Put(const std::string& path, const std::string& text) {
  test::WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Each text is rewritten with natural on, compared byte for byte and read back. The first natural
// line takes the new value where it stands and keeps its own line end, later ones are dropped, and
// a missing one is appended with the line end the file already uses.
TEST(OptionsFile, SettingTheModeChangesOnlyItsOwnLine) {
  struct Case {
    std::string before;
    std::string after;  // natural=on set
  };
  // The last case gives its lengths, 50 and 32, because a string built from the bare literal would
  // stop at the NUL after x. The 18 bytes lost are the 6 blanks of the first natural line, less
  // nothing for its value, and the 12 of the repeated line.
  const std::vector<Case> cases = {
      {"", "natural=on\n"},
      {"future=1\r\nnatural=yes\n", "future=1\r\nnatural=on\n"},
      {"natural=off\r\nother=2\r\n", "natural=on\r\nother=2\r\n"},
      // A last line without its end keeps its bytes; the new line follows.
      {"a=1\r\nb=2", "a=1\r\nb=2\r\nnatural=on\r\n"},
      {"a=1\nb=2", "a=1\nb=2\nnatural=on\n"},
      // Lines of other programs, odd bytes included; a repeated key goes.
      {std::string("x\0y=1\n  natural = off \n; comment\n\xff\xfe=\xe3\n natural=on\n", 50),
       std::string("x\0y=1\nnatural=on\n; comment\n\xff\xfe=\xe3\n", 32)},
  };
  test::AppSandbox box;
  const std::string path = PathFromUtf8(box.dir().File("options.ini")).value();
  // The singer's settings stay at their defaults here, which is why the expected texts hold no
  // lines for them.
  ExtraOptions on;
  on.natural = true;
  for (const Case& c : cases) {
    Put(box.dir().File("options.ini"), c.before);
    EXPECT_EQ(WriteOptionsFile(path, on), OptionsWrite::kWritten);
    EXPECT_EQ(Text(box.dir().File("options.ini")), c.after) << testing::PrintToString(c.before);
    EXPECT_TRUE(ReadOptionsFile(path).natural);
  }
}

// Reading comes first: a number out of range moves to the nearest end, and text that is no number
// gives the default. Then one file is rewritten three times, each write building on the lines the
// last one left.
TEST(OptionsFile, TheSingersSettingsReadInRangeAndAreWrittenOnlyWhenTheyDiffer) {
  const singer::SingerSettings defaults;
  struct Case {
    std::string text;
    double depth, rate, glide;
    bool bends, expression;
  };
  // In the third text 500 becomes 200, -3 becomes 0 and 1e9 becomes 300. In the last, nan and 12ms
  // do not count as numbers, and follow-bends=yes ends up on, as it is with an empty file.
  const std::vector<Case> cases = {
      {"", defaults.vibratoCents, defaults.vibratoHz, defaults.glideMs, true, true},
      {"vibrato-depth=0\nvibrato-rate=6.25\nglide=80\nfollow-bends=off\nfollow-expression=off\n", 0, 6.25, 80, false,
       false},
      {"vibrato-depth=500\nvibrato-rate=-3\nglide=1e9\n", 200, 0, 300, true, true},
      {"vibrato-depth=lots\nvibrato-rate=nan\nglide=12ms\nfollow-bends=yes\n", defaults.vibratoCents,
       defaults.vibratoHz, defaults.glideMs, true, true},
  };
  test::AppSandbox box;
  const std::string file = box.dir().File("options.ini");
  const std::string path = PathFromUtf8(file).value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Put(file, c.text);
    const ExtraOptions read = ReadOptionsFile(path);
    EXPECT_EQ(read.singing.vibratoCents, c.depth);
    EXPECT_EQ(read.singing.vibratoHz, c.rate);
    EXPECT_EQ(read.singing.glideMs, c.glide);
    EXPECT_EQ(read.singing.followBends, c.bends);
    EXPECT_EQ(read.singing.followExpression, c.expression);
  }
  // Defaults add no line; a changed setting adds its own, in the keys'
  // order; a line there takes the value, the default too.
  Put(file, "");
  ExtraOptions options;
  // The natural line is written even at its default, off, unlike the singer's keys.
  EXPECT_EQ(WriteOptionsFile(path, options), OptionsWrite::kWritten);
  EXPECT_EQ(Text(file), "natural=off\n");
  options.singing.fluctuationCents = 0;
  options.singing.vibratoCents = 0;
  options.singing.followExpression = false;
  EXPECT_EQ(WriteOptionsFile(path, options), OptionsWrite::kWritten);
  EXPECT_EQ(Text(file), "natural=off\nvibrato-depth=0\nfluctuation=0\nfollow-expression=off\n");
  // The file now says vibrato-depth=0. Leaving defaults out here as well would keep that line, and
  // the next read would give 0 instead of the default.
  options.singing.vibratoCents = defaults.vibratoCents;
  EXPECT_EQ(WriteOptionsFile(path, options), OptionsWrite::kWritten);
  // Position 0 means that the text starts this way; the number itself is checked by reading it
  // back.
  EXPECT_EQ(Text(file).find("natural=off\nvibrato-depth="), 0u);
  EXPECT_EQ(ReadOptionsFile(path).singing.vibratoCents, defaults.vibratoCents);
  // --show-settings: every key, in the file's order.
  singer::SingerSettings shown;
  shown.vibratoCents = 30;
  shown.vibratoHz = 6.5;
  shown.vibratoOnsetMs = 250;
  shown.glideMs = 60;
  shown.overshootPercent = 0;
  shown.preparationCents = 35;
  shown.fluctuationCents = 8.5;
  shown.followExpression = false;
  // Breath and follow-bends were not set above, so 100 and on are their defaults. Numbers appear
  // without trailing zeros, 60 beside 6.5.
  EXPECT_EQ(ShownSingingSettings(shown),
            "vibrato-depth 30, vibrato-rate 6.5, vibrato-onset 250, glide 60, overshoot 0, preparation 35, "
            "fluctuation 8.5, breath 100, follow-bends on, follow-expression off");
}

// Pointers to members let one table both set and check the amounts: for each key the field it
// names has to move and the other seven have to stay, so a key tied to the wrong field fails.
TEST(OptionsFile, EachOfTheSingersAmountsIsReadInItsOwnRange) {
  const singer::SingerSettings defaults;
  using Amount = double singer::SingerSettings::*;
  struct Case {
    const char* key;
    Amount amount;
    double high;
  };
  // Only the upper ends are listed, since the lower end is 0 for each key, as the value -3 shows
  // below.
  const std::vector<Case> cases = {
      {"vibrato-depth", &singer::SingerSettings::vibratoCents, 200},
      {"vibrato-rate", &singer::SingerSettings::vibratoHz, 12},
      {"vibrato-onset", &singer::SingerSettings::vibratoOnsetMs, 1000},
      {"glide", &singer::SingerSettings::glideMs, 300},
      {"overshoot", &singer::SingerSettings::overshootPercent, 50},
      {"preparation", &singer::SingerSettings::preparationCents, 100},
      {"fluctuation", &singer::SingerSettings::fluctuationCents, 100},
      {"breath", &singer::SingerSettings::breathPercent, 200},
  };
  test::AppSandbox box;
  const std::string file = box.dir().File("options.ini");
  const std::string path = PathFromUtf8(file).value();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(SingingRangeOf(c.key).has_value());
    EXPECT_EQ(SingingRangeOf(c.key)->high, c.high);
    const std::string key = c.key;
    // 2.5 and 7 lie below the smallest upper end, 12, so they are in range for every key; the
    // blanks around 7 are ignored.
    const struct {
      std::string value;
      double read;
    } values[] = {
        {"0", 0}, {"2.5", 2.5}, {" 7 ", 7},                                                 // in range
        {"1e9", c.high}, {"-3", 0},                                                         // the nearest end
        {"lots", defaults.*c.amount}, {"nan", defaults.*c.amount}, {"12ms", defaults.*c.amount},  // the default
    };
    for (const auto& v : values) {
      SCOPED_TRACE(v.value);
      Put(file, key + "=" + v.value + "\n");
      const singer::SingerSettings read = ReadOptionsFile(path).singing;
      for (const Case& other : cases)  // the others keep their defaults
        EXPECT_EQ(read.*other.amount, other.amount == c.amount ? v.read : defaults.*other.amount) << other.key;
    }
    // Written back as read, and read back the same.
    ExtraOptions options;
    // In range for each key, for example 200 / 4 + 0.25 = 50.25 and 12 / 4 + 0.25 = 3.25. These
    // fractions are exact in binary, so the value read back can be compared with EXPECT_EQ.
    options.singing.*c.amount = c.high / 4 + 0.25;
    EXPECT_EQ(WriteOptionsFile(path, options), OptionsWrite::kWritten);
    EXPECT_EQ(ReadOptionsFile(path).singing.*c.amount, c.high / 4 + 0.25);
  }
  // Only the amounts have a range; the on/off keys give an empty result.
  EXPECT_FALSE(SingingRangeOf("follow-bends").has_value());
  EXPECT_FALSE(SingingRangeOf("natural").has_value());
}

// The dialog shows rounded numbers, so a field left as shown has to give back the exact old value.
// Otherwise confirming the dialog untouched would turn 30.4 into 30.
TEST(OptionsFile, TheSettingsDialogsFieldsKeepWhatTheyShowAndTakeWhatIsTyped) {
  singer::SingerSettings old;
  old.vibratoCents = 30.4;      // shown as 30
  old.vibratoHz = 6.25;         // shown as 6.3 by a box of one decimal
  old.vibratoOnsetMs = 149.5;   // shown as 150
  old.glideMs = 99.6;           // shown as 100
  old.overshootPercent = 12.4;  // shown as 12
  old.preparationCents = 20.6;  // shown as 21
  old.fluctuationCents = 7.5;   // shown as 8
  // Whole-number fields round to the nearest, with the halves 149.5 and 7.5 going to 150 and 8.
  const SingingFields shown = SingingFieldsOf(old);
  EXPECT_EQ(shown.vibratoCents, 30);
  EXPECT_EQ(shown.vibratoOnsetMs, 150);
  EXPECT_EQ(shown.glideMs, 100);
  EXPECT_EQ(shown.overshootPercent, 12);
  EXPECT_EQ(shown.preparationCents, 21);
  EXPECT_EQ(shown.fluctuationCents, 8);
  struct Case {
    const char* what;
    SingingFields fields;
    double depth, rate, onset, glide, overshoot, preparation, fluctuation;
    bool bends;
  };
  // The fields are depth, rate, onset, glide, overshoot, preparation, fluctuation, bends and
  // expression. In the third case 13 differs from the shown 12, so overshoot becomes 13 while
  // depth, still 30, stays 30.4. The rate 6.3 counts as unchanged although the old value is 6.25.
  // A NaN is unequal to everything, so a plain test for a change would take it as typed.
  const std::vector<Case> cases = {
      {"left as shown: nothing moves", {30, 6.3, 150, 100, 12, 21, 8, true, true}, 30.4, 6.25, 149.5, 99.6, 12.4,
       20.6, 7.5, true},
      {"changed: the new values", {0, 5, 0, 60, 0, 0, 0, false, true}, 0, 5, 0, 60, 0, 0, 0, false},
      {"one changed: only it moves", {30, 6.3, 150, 100, 13, 21, 8, true, true}, 30.4, 6.25, 149.5, 99.6, 13, 20.6,
       7.5, true},
      {"out of range: the nearest end", {400, 50, 5000, -5, 80, 300, 101, true, true}, 200, 12, 1000, 0, 50, 100, 100,
       true},
      {"a rate that is no number: kept", {30, std::nan(""), 150, 100, 12, 21, 8, true, true}, 30.4, 6.25, 149.5, 99.6,
       12.4, 20.6, 7.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts again from the same old settings, so the cases do not build on each other.
    const singer::SingerSettings got = SingingFromFields(old, c.fields);
    EXPECT_EQ(got.vibratoCents, c.depth);
    EXPECT_EQ(got.vibratoHz, c.rate);
    EXPECT_EQ(got.vibratoOnsetMs, c.onset);
    EXPECT_EQ(got.glideMs, c.glide);
    EXPECT_EQ(got.overshootPercent, c.overshoot);
    EXPECT_EQ(got.preparationCents, c.preparation);
    EXPECT_EQ(got.fluctuationCents, c.fluctuation);
    EXPECT_EQ(got.followBends, c.bends);
  }
}

// These two keys are added only once they differ from their defaults; after that their lines are
// updated in place and never removed by a return to the default.
TEST(OptionsFile, TheAccompanimentAndItsSoundFontAreKeptBesideTheMode) {
  test::AppSandbox box;
  const std::string path = PathFromUtf8(box.dir().File("options.ini")).value();
  // Off and without a SoundFont, nothing is added for them.
  ExtraOptions options;
  Put(box.dir().File("options.ini"), "natural=off\n");
  EXPECT_EQ(WriteOptionsFile(path, options), OptionsWrite::kWritten);
  EXPECT_EQ(Text(box.dir().File("options.ini")), "natural=off\n");
  options.accompaniment = true;
  // The blank inside the name has to survive: the value is the rest of the line, not its first
  // word.
  options.soundfont = "/usr/share/sounds/sf2/Other GM.sf2";
  EXPECT_EQ(WriteOptionsFile(path, options), OptionsWrite::kWritten);
  EXPECT_EQ(Text(box.dir().File("options.ini")),
            "natural=off\naccompaniment=on\nsoundfont=/usr/share/sounds/sf2/Other GM.sf2\n");
  const ExtraOptions read = ReadOptionsFile(path);
  EXPECT_TRUE(read.accompaniment);
  EXPECT_EQ(read.soundfont, options.soundfont);
  // Turned off again, the lines stay and say so.
  options.accompaniment = false;
  // An empty path is written as a bare soundfont= line, which replaces the old path so that it
  // cannot come back at the next read.
  options.soundfont.clear();
  EXPECT_EQ(WriteOptionsFile(path, options), OptionsWrite::kWritten);
  EXPECT_EQ(Text(box.dir().File("options.ini")), "natural=off\naccompaniment=off\nsoundfont=\n");
  EXPECT_FALSE(ReadOptionsFile(path).accompaniment);
}

// The text is about 8.3 million bytes, with the natural line almost at its end. Reading only a
// first part would miss the setting, and a rewrite from that part would lose the lines after it.
TEST(OptionsFile, ALargeFileIsReadAndRewrittenWhole) {
  // Keys of other programs fill megabytes; ours stands after them.
  std::string before = "first=1\r\n";
  for (int i = 0; i < 700000; ++i) before += "key" + std::to_string(i) + "=v\n";
  const std::string tail = "last=no end";
  test::AppSandbox box;
  const std::string file = box.dir().File("options.ini");
  const std::string path = PathFromUtf8(file).value();
  // The file starts with a CRLF line, but the natural line ends in LF and has to keep that when
  // its value changes.
  Put(file, before + "natural=on\n" + tail);
  EXPECT_TRUE(ReadOptionsFile(path).natural);
  ExtraOptions off;
  EXPECT_EQ(WriteOptionsFile(path, off), OptionsWrite::kWritten);
  const std::string after = Text(file);
  // 12 is the length of natural=off with its line end. The tail gets no line end added, because
  // the line is replaced in place and nothing is appended after it.
  EXPECT_EQ(after.size(), before.size() + 12 + tail.size());
  EXPECT_TRUE(after == before + "natural=off\n" + tail);  // (no diff of megabytes printed)
  EXPECT_FALSE(ReadOptionsFile(path).natural);
}

}  // namespace
}  // namespace lirabell
