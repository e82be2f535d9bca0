// The reading service: MeCab with IPADIC behind CImeLanguage, and the
// reading step over the lyric events.
#include "lyrics/ime_reading.h"

#include <gtest/gtest.h>

#include <map>

#include "lyric_song.h"
#include "lyrics/lyrics.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell::test {
namespace {

// Readings from a fixed table (UTF-8); other texts have no reading.
struct TableService : ReadingService {
  std::map<std::string, std::string> readings;
  // A text without a row still returns true: "no reading" is told by the empty string, not by a
  // failure.
  bool Read(const std::string& utf8Text, std::string& utf8Reading) override {
    const auto found = readings.find(utf8Text);
    utf8Reading = found == readings.end() ? std::string() : found->second;
    return true;
  }
};

ReadingServiceFactory Table(std::map<std::string, std::string> readings) {
  // The map is captured by value because the factory may be called after the argument is gone;
  // each service then gets its own copy.
  return [readings] {
    auto service = std::make_unique<TableService>();
    service->readings = readings;
    return service;
  };
}

ReadingServiceFactory Failing() {
  // The factory itself can be called, but hands back a null service, which makes Connect fail.
  return [] { return std::unique_ptr<ReadingService>(); };
}

TEST(ImeReading, MecabReadsKanjiAndKeepsKanaAndLetters) {
  if (!OpenMecabService(kMecabDictionaryFolder)) GTEST_SKIP() << "MeCab with IPADIC is not installed";
  struct Case {
    const char* text;
    const char* reading;
  };
  const Case cases[] = {
      {"空", "そら"}, {"かきくけこ", "かきくけこ"}, {"ラーメン", "らーめん"}, {"love", "love"}, {"Love", "Love"},
  };
  CImeLanguage ime;
  ASSERT_TRUE(ime.Connect());
  for (const Case& c : cases) {
    std::string reading;
    EXPECT_TRUE(ime.GetReading(J(c.text), reading));
    EXPECT_EQ(reading, J(c.reading)) << c.text;
  }
}

TEST(ImeReading, ServiceReadingsAreTurnedIntoHiragana) {
  // The text "x" is only a key for a reading that mixes cases: ァ and ン become hiragana, while ヵ, ヶ
  // and the long-vowel mark stay. ヴ stays too, so ヴァ gives ヴぁ.
  ScopedReadingService service(Table({{"空", "ソラ"}, {"ヴァ", "ヴァ"}, {"x", "ァンヵヶー"}}));
  CImeLanguage ime;
  ASSERT_TRUE(ime.Connect());
  std::string reading;
  EXPECT_TRUE(ime.GetReading(J("空"), reading));
  EXPECT_EQ(reading, J("そら"));
  EXPECT_TRUE(ime.GetReading(J("ヴァ"), reading));
  EXPECT_EQ(reading, J("ヴぁ"));
  EXPECT_TRUE(ime.GetReading("x", reading));
  EXPECT_EQ(reading, J("ぁんヵヶー"));
}

TEST(ImeReading, WithoutServiceEveryReadingIsEmpty) {
  ScopedReadingService service(Failing());
  CImeLanguage ime;
  EXPECT_FALSE(ime.Connect());
  // The old content shows that a failed reading clears the output instead of leaving it.
  std::string reading = "stale";
  EXPECT_FALSE(ime.GetReading(J("空"), reading));
  EXPECT_EQ(reading, "");
  EXPECT_EQ(ime.result, CImeLanguage::kFail);
}

TEST(ImeReading, MissingDictionaryFolderGivesNoService) {
  EXPECT_EQ(OpenMecabService("/nonexistent/ipadic"), nullptr);
}

TEST(ReadingStep, ReplacesLyricsThatHaveAReading) {
  MidiSong song = MakeSong({}, OnBeats(Js({"空", "か", "海"})));
  song.lyricTrack->events[2]->SetLength(0);  // not looked at
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  // 海 has a row on purpose, so its zero length is the only reason it stays as it was. か has no row
  // and keeps its text because the reading is empty.
  ScopedReadingService service(Table({{"空", "ソラ"}, {"海", "うみ"}}));
  { CCantorixConvertPhonetic step(song); }
  EXPECT_EQ(LyricTexts(song), Js({"そら", "か", "海"}));
  EXPECT_TRUE(sink.Texts().empty());
}

TEST(ReadingStep, NoServiceLeavesEveryLyricAsItWas) {
  MidiSong song = MakeSong({}, OnBeats(Js({"空", "カ", "ab"})));
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  // The switch outlives this test's objects, so it has to be turned on again below or later tests
  // in the same process would run without a service.
  SetReadingServiceEnabled(false);
  { CCantorixConvertPhonetic step(song); }
  SetReadingServiceEnabled(true);
  EXPECT_EQ(LyricTexts(song), Js({"空", "カ", "ab"}));
  EXPECT_TRUE(sink.Texts().empty());
}

TEST(ReadingStep, InvalidAndLongTextsAreSafe) {
  // A lone lead byte, an undefined lead/trail pair, and a text whose reading
  // is longer than the 2048-byte buffer.
  std::string longText;
  for (int i = 0; i < 1500; ++i) longText += J("空");
  // The song is built before the sink is installed, so the sink holds only what the step itself
  // reports.
  MidiSong song = MakeSong({}, OnBeats({std::string("\x81"), std::string("\x85\x40"), longText}));
  std::string longReading;
  for (int i = 0; i < 1500; ++i) longReading += "ソラ";
  std::string longUtf8;
  // The service is asked in UTF-8, so the key is built apart from the code page 932 lyric. It
  // holds all 1500 characters: the row is found only if the step passes the text on uncut.
  for (int i = 0; i < 1500; ++i) longUtf8 += "空";
  ScopedReadingService service(Table({{longUtf8, longReading}}));
  RecordingSink sink;
  {
    ScopedMessageSink scope(&sink);
    CCantorixConvertPhonetic step(song);
  }
  // Writing a text of more than 256 bytes draws the event layer's warning.
  EXPECT_EQ(sink.Texts(), std::vector<std::string>{FormatCodedMessage(
                              "MUEV", 0x06000001,
                              J("イベントのデータサイズが大きすぎます。MFiの機種依存の音色設定が含まれている場合は問題ありません。"))});
  const auto texts = LyricTexts(song);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "\x81");
  // The full reading would take 1500 * 4 = 6000 bytes. Of the 2047 bytes that fit beside a closing
  // zero, two-byte characters can fill 2046, so the text ends after 511 times そら and one そ.
  EXPECT_EQ(texts[2].size(), 2046u);  // 1023 whole characters
  EXPECT_EQ(texts[2].substr(0, 4), J("そら"));
}

}  // namespace
}  // namespace lirabell::test
