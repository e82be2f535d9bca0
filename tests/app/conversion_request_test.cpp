// The one rule for a conversion's SoundFont (app/conversion_request.h): a
// name that cannot be a code page 932 path is refused with the path
// argument's message wherever it comes from (the command line, the options
// file a window reads) and whether the band is on or not; a front-end that
// offers no band takes nothing of it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/conversion_request.h"
#include "platform/cp932.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

struct SoundFontCase {
  const char* what;
  std::string stored;  // the options file's soundfont= (UTF-8)
  std::string asked;   // the front-end's own (UTF-8), e.g. --soundfont
  bool accompaniment;  // the options file's switch
  bool bandOffered;
  const char* refusal;  // part of the one message; nullptr: not refused
};

TEST(ConversionRequest, ASoundFontWithoutACodePage932PathIsRefusedTheSameWayFromEveryFrontEnd) {
  const std::string longName = "/sf/" + std::string(260, 'a') + ".sf2";
  std::vector<SoundFontCase> cases = {
      {"options file, band on (the window's way in)", "/sf/歌😀.sf2", "", true, true, "cannot be written in Shift-JIS"},
      {"options file, band off: still a setting that can never work", "/sf/歌😀.sf2", "", false, true,
       "cannot be written in Shift-JIS"},
      {"asked for (--soundfont)", "", "/sf/한.sf2", true, true, "cannot be written in Shift-JIS"},
      {"asked for over a good stored one", "/sf/gm.sf2", "/sf/한.sf2", false, true, "cannot be written in Shift-JIS"},
      {"longer than a path buffer", longName, "", true, true, "is longer than 259 bytes"},
      {"a front-end without a band takes none of it", "/sf/歌😀.sf2", "", true, false, nullptr},
  };
#ifndef _WIN32
  // On Windows "\\" separates the folders of a path.
  cases.push_back({"a backslash in a name", "/sf/a\\b.sf2", "", true, true, "has a \"\\\" in a name"});
#endif
  for (const SoundFontCase& c : cases) {
    AppState state;
    state.options.soundfont = c.stored;
    state.options.accompaniment = c.accompaniment;
    ConversionAsk asked;
    asked.band.soundfont = c.asked;
    asked.bandOffered = c.bandOffered;
    RecordingSink sink;
    const ScopedMessageSink scoped(&sink);
    const auto options = ConversionOptionsOf(state, asked, "out.wav");
    const std::vector<std::string> shown = sink.Utf8Texts();
    if (!c.refusal) {
      ASSERT_TRUE(options) << c.what;
      EXPECT_TRUE(shown.empty()) << c.what;
      EXPECT_FALSE(options->band.accompaniment) << c.what;
      EXPECT_EQ(options->band.soundfont, "") << c.what;
      continue;
    }
    EXPECT_FALSE(options) << c.what;
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0].rfind("lirabell-conv: SoundFont file \"", 0), 0u) << c.what << ": " << shown[0];
    EXPECT_NE(shown[0].find(c.refusal), std::string::npos) << c.what << ": " << shown[0];
  }
}

TEST(ConversionRequest, AUsableSoundFontIsTakenAsItsCodePage932Path) {
  struct Case {
    std::string stored, asked, expected;  // expected in UTF-8
  };
  for (const Case& c : {Case{"/sf/ふつう.sf2", "", "/sf/ふつう.sf2"}, Case{"/sf/ふつう.sf2", "/sf/gm.sf2", "/sf/gm.sf2"},
                        Case{"", "", ""}}) {
    AppState state;
    state.options.soundfont = c.stored;
    ConversionAsk asked;
    asked.band.soundfont = c.asked;
    RecordingSink sink;
    const ScopedMessageSink scoped(&sink);
    const auto options = ConversionOptionsOf(state, asked, "out.wav");
    ASSERT_TRUE(options) << c.stored << " " << c.asked;
    EXPECT_EQ(options->band.soundfont, Utf8ToCp932Lossy(c.expected));
    EXPECT_TRUE(sink.entries.empty());
  }
}

}  // namespace
}  // namespace lirabell
