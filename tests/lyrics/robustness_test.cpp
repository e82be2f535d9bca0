// Hostile lyric texts through the whole conversion: no crash, no access
// outside a buffer, no endless loop, and every lyric event left readable.
#include <gtest/gtest.h>

#include <cstdint>

#include "lyric_song.h"
#include "lyrics/lyrics.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell::test {
namespace {

// Every lyric event holds a zero-terminated text within its buffer, and a
// length that its buffer covers.
void ExpectReadable(const MidiSong& song) {
  for (const auto& event : song.lyricTrack->events) {
    if (!event->IsLyric()) continue;
    EXPECT_LE(event->Length(), static_cast<int>(event->BufferSize()));
    EXPECT_LT(event->Text().size(), event->BufferSize());
  }
}

class HostileLyrics : public ::testing::Test {
 protected:
  void SetUp() override {
    SetReadingServiceEnabled(false);
    WriteText(dir.File("kanji.csv"), J("漢字,かんじ\r\n漢,か\r\n字,じじじじじじじじ\r\n空,\r\n楽しい,たのしい\r\n") +
                                         std::string(70, 'k') + ",x\r\n");
    WriteText(dir.File("english.csv"), J("a,あ\r\nlove,ラブ\r\n"));
  }
  void TearDown() override { SetReadingServiceEnabled(true); }

  void Convert(MidiSong& song) {
    ScopedMessageSink scope(&sink);
    ConvertLyrics(song, dir.path());
    ExpectReadable(song);
  }

  TempDir dir;
  DiscardSink sink;
};

TEST_F(HostileLyrics, TheFixtureConverts) {
  MidiSong song = MakeSong(Beats(3), OnBeats(Js({"漢", "字", "aっ"})));
  Convert(song);
  // The last row of the 漢 block (漢,か) is tried first.
  EXPECT_EQ(LyricTexts(song), Js({"か", "じじじじじじじじ", "あい"}));
}

TEST_F(HostileLyrics, OddTextsConvertSafely) {
  std::string huge;
  for (int i = 0; i < 3000; ++i) huge += J("漢字ー1a");
  const std::vector<std::string> texts = {
      "",         "\x81",     std::string("a\x81"), "\xFF\x80\xA0",  "[",      "]]",      "[a",        "a[",
      J("漢["),   "[[]]",     "/",                  "//",            "<",      ">",       "<<<",       J("ー"),
      J("っっ"),  "1234567890", J("１２３"),        huge,            std::string(5000, 'Z'), J("漢字楽しい"),
      J("字/"),   J("イントロ"), std::string(70, 'k'), "\x81\x7C",
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    MidiSong alone = MakeSong(Beats(4), {{0, texts[i]}});
    Convert(alone);
  }
  // All of them in one song, on notes and between notes.
  std::vector<LyricAt> lyrics;
  for (std::size_t i = 0; i < texts.size(); ++i) lyrics.push_back({static_cast<int>(i) * 240, texts[i]});
  MidiSong song = MakeSong(Beats(static_cast<int>(texts.size())), lyrics);
  Convert(song);
}

TEST_F(HostileLyrics, RandomTextsConvertSafely) {
  const std::vector<std::string> pieces = {J("漢"), J("字"), J("楽"), J("し"), J("い"), J("ー"), J("っ"), J("ッ"),
                                           J("カ"), "/",     "<",     ">",     "[",     "]",     " ",     J("　"),
                                           "1",     J("１"), "a",     "L",     "\x81",  "\xFC",  "k"};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<LyricAt> lyrics;
    const int events = 1 + static_cast<int>(next() % 12);
    for (int e = 0; e < events; ++e) {
      std::string text;
      const int length = static_cast<int>(next() % 8);
      for (int k = 0; k < length; ++k) text += pieces[next() % pieces.size()];
      lyrics.push_back({static_cast<int>(next() % 6) * 240, text});
    }
    std::sort(lyrics.begin(), lyrics.end(), [](const LyricAt& a, const LyricAt& b) { return a.tick < b.tick; });
    MidiSong song = MakeSong(Beats(6), lyrics);
    Convert(song);
  }
}

}  // namespace
}  // namespace lirabell::test
