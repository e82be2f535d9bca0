// The system's reading service on Windows: the input method's IFELanguage
// over COM. With a Japanese input method 空 is read そら; without one (Wine
// has none) Connect fails, every reading is empty and the reading step
// changes nothing and shows nothing.
#include <gtest/gtest.h>

#include "lyric_song.h"
#include "lyrics/ime_reading.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell::test {
namespace {

TEST(InputMethodReading, KanjiAreReadWithAnInputMethodAndKeptWithoutOne) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  CImeLanguage ime;
  const bool connected = ime.Connect();
  RecordProperty("input_method", connected ? "connected" : "none");
  std::string reading = "left over";
  const bool read = ime.GetReading(J("空"), reading);
  MidiSong song = MakeSong({}, OnBeats(Js({"空", "か", "ab"})));
  { CCantorixConvertPhonetic step(song); }
  if (connected) {
    EXPECT_TRUE(read);
    EXPECT_EQ(reading, J("そら"));
    EXPECT_EQ(LyricTexts(song), Js({"そら", "か", "ab"}));
  } else {
    EXPECT_FALSE(read);
    EXPECT_EQ(reading, "");
    EXPECT_EQ(ime.result, CImeLanguage::kFail);
    EXPECT_EQ(LyricTexts(song), Js({"空", "か", "ab"}));
  }
  EXPECT_TRUE(sink.Texts().empty());
}

}  // namespace
}  // namespace lirabell::test
