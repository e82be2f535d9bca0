// The kanji dictionary: candidates, gathering a word across lyric events,
// and writing its reading over them.
#include "lyrics/kanji_dictionary.h"

#include <gtest/gtest.h>

#include "lyric_song.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell::test {
namespace {

// Runs the dictionary step on one lyric per note with the given kanji.csv
// (code page 932); returns the lyric texts, the messages in `messages`.
std::vector<std::string> RunStep(const std::vector<std::string>& lyrics, const std::string& kanjiCsv,
                                 std::vector<std::string>* messages = nullptr) {
  TempDir dir;
  WriteText(dir.File("kanji.csv"), kanjiCsv);
  MidiSong song = MakeSong(Beats(static_cast<int>(lyrics.size())), OnBeats(lyrics));
  RecordingSink sink;
  {
    ScopedMessageSink scope(&sink);
    CCantorixConvertDictionary step(dir.path(), song, 0);
  }
  if (messages) *messages = sink.Utf8Texts();
  return LyricTexts(song);
}

TEST(KanjiDictionary, WritesReadingsOverTheNotesOfAWord) {
  struct Case {
    std::vector<std::string> lyrics;
    const char* row;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"漢", "字"}, "漢字,かんじ", {"かん", "じ"}},
      {{"楽", "し", "い"}, "楽しい,たのしい", {"たの", "し", "い"}},
      {{"お", "母", "さ", "ん"}, "お母さん,おかあさん", {"おか", "あ", "さ", "ん"}},
      {{"日", "本", "語"}, "日本語,にほんご", {"にほ", "ん", "ご"}},
      // Several characters in one event keep the same byte arithmetic.
      {{"楽しい"}, "楽しい,たのしい", {"たの"}},
      {{"日本", "語"}, "日本語,にほんご", {"にごん", "語"}},
      // No row for the lyric's first character.
      {{"空", "字"}, "漢字,かんじ", {"空", "字"}},
      // The second character shares its event with a line break.
      {{"漢", "字/"}, "漢字,かんじ", {"漢", "字/"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> messages;
    EXPECT_EQ(RunStep(Js(c.lyrics), J(c.row) + "\r\n", &messages), Js(c.expected)) << c.row;
    EXPECT_TRUE(messages.empty()) << c.row;
  }
}

TEST(KanjiDictionary, TheLastRowOfABlockIsTriedFirst) {
  EXPECT_EQ(RunStep(Js({"漢", "字"}), J("漢,かん\r\n漢字,かんじ\r\n")), Js({"かん", "じ"}));
  EXPECT_EQ(RunStep(Js({"漢", "字"}), J("漢字,かんじ\r\n漢,かん\r\n")), Js({"かん", "字"}));
}

TEST(KanjiDictionary, ReportsOddReadingsAndWritesThemAllTheSame) {
  struct Case {
    const char* row;
    std::vector<std::string> lyrics;
    std::vector<std::string> expected;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"漢字,かんab", {"漢", "字"}, {"かん", "ab"}, {"KanjiToKanaFunc 3"}},
      {"漢字,", {"漢", "字"}, {"漢", "字"}, {"KanjiToKanaFunc"}},
      {"漢字楽,か", {"漢", "字", "楽"}, {"", "か", "楽"}, {"word_first_assign_len"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> messages;
    EXPECT_EQ(RunStep(Js(c.lyrics), J(c.row) + "\r\n", &messages), Js(c.expected)) << c.row;
    EXPECT_EQ(messages, c.messages) << c.row;
  }
}

TEST(KanjiDictionary, OnlyTheFirstEventTakesTheLengthOfItsNewText) {
  struct Case {
    std::vector<std::string> lyrics;
    const char* row;
    std::vector<std::string> texts;
    std::vector<int> lengths;
  };
  const Case cases[] = {
      {{"楽しい"}, "楽しい,たのしい", {"たの"}, {4}},
      // じ goes to the next event of the list, the empty one between the
      // word's two events; its length stays that of the empty text.
      {{"漢", "", "字"}, "漢字,かんじ", {"かん", "じ", "字"}, {4, 1, 2}},
      {{"漢", "字", "楽"}, "漢字楽,か", {"", "か", "楽"}, {0, 2, 2}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteText(dir.File("kanji.csv"), J(c.row) + "\r\n");
    MidiSong song = MakeSong(Beats(static_cast<int>(c.lyrics.size())), OnBeats(Js(c.lyrics)));
    RecordingSink sink;
    {
      ScopedMessageSink scope(&sink);
      CCantorixConvertDictionary step(dir.path(), song, 0);
    }
    std::vector<int> lengths;
    for (const auto& event : song.lyricTrack->events) {
      if (event->IsLyric()) lengths.push_back(event->Length());
    }
    EXPECT_EQ(LyricTexts(song), Js(c.texts)) << c.row;
    EXPECT_EQ(lengths, c.lengths) << c.row;
  }
}

TEST(KanjiDictionary, AnEmptyReadingEndsTheSearchForThatNote) {
  // 漢字 (the last row) is tried first; its empty reading leaves the word as
  // it is, and 漢 is not tried after it.
  std::vector<std::string> messages;
  EXPECT_EQ(RunStep(Js({"漢", "字"}), J("漢,かん\r\n漢字,\r\n"), &messages), Js({"漢", "字"}));
  EXPECT_EQ(messages, std::vector<std::string>{"KanjiToKanaFunc"});
}

TEST(KanjiDictionary, AnOddReadingIsReportedWhenItsSuffixMatchReachesTheOddByte) {
  // The reading "a" + じ matches じ from its end and leaves the single byte:
  // the first event takes nothing, and the one character placed after it
  // is the reading's first two bytes.
  std::vector<std::string> messages;
  EXPECT_EQ(RunStep(Js({"漢", "じ"}), J("漢じ,aじ\r\n"), &messages),
            (std::vector<std::string>{"", "a" + J("じ").substr(0, 1)}));
  EXPECT_EQ(messages, std::vector<std::string>{"KanjiToKanaFunc 2"});
}

TEST(KanjiDictionary, AKeyEndingInsideACharacterIsReported) {
  // The key is 漢 and the first byte of 字: the word ends at an odd byte.
  const std::string key = J("漢") + J("字").substr(0, 1);
  std::vector<std::string> messages;
  EXPECT_EQ(RunStep(Js({"漢", "字"}), key + "," + J("かんじ") + "\r\n", &messages), Js({"かんじ", "字"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"GetLyricWord", "GetLyricWord"}));
}

// A kanji.csv of `rows` rows whose keys all begin with 漢: 漢<row number>,
// reading r<row number>; row `longRow` has a longer key.
std::string Block(int rows, int longRow) {
  std::string csv;
  for (int i = 1; i <= rows; ++i) {
    csv += J("漢") + std::to_string(i) + (i == longRow ? std::string(40, 'x') : "") + ",r" + std::to_string(i) + "\r\n";
  }
  return csv;
}

TEST(FindCandidates, TakesAtMost512RowsFromTheEndOfTheBlock) {
  struct Case {
    int rows;
    int count;
    int beeps;
  };
  const Case cases[] = {{600, 512, 1}, {512, 512, 1}, {511, 511, 0}, {3, 3, 0}};
  for (const Case& c : cases) {
    TempDir dir;
    WriteText(dir.File("kanji.csv"), Block(c.rows, 1));
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    CKanjiToKana dictionary(JoinPath(dir.path(), "kanji.csv"));
    std::vector<std::string> keys, readings;
    int count = 0;
    const int longest = FindCandidates(dictionary, J("漢"), keys, readings, count);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(sink.beeps, c.beeps);
    EXPECT_EQ(longest, 3 + 40);  // row 1's key, even when it is not a candidate
    ASSERT_EQ(static_cast<int>(readings.size()), c.count);
    EXPECT_EQ(readings.front(), "r" + std::to_string(c.rows));
    EXPECT_EQ(readings.back(), "r" + std::to_string(c.rows - c.count + 1));  // 600 rows: down to row 89
    EXPECT_TRUE(sink.Texts().empty());
  }
}

TEST(FindCandidates, OnlyTheLastBlockCountsAndSlotsKeep63Bytes) {
  TempDir dir;
  std::string reading;
  for (int i = 0; i < 40; ++i) reading += J("あ");  // 80 bytes
  WriteText(dir.File("kanji.csv"),
            J("漢字,a\r\n字,b\r\n漢,c\r\n漢語,") + reading + "\r\n" + J("本,d\r\n"));
  CKanjiToKana dictionary(JoinPath(dir.path(), "kanji.csv"));
  std::vector<std::string> keys, readings;
  int count = 0;
  EXPECT_EQ(FindCandidates(dictionary, J("漢"), keys, readings, count), 4);
  EXPECT_EQ(keys, Js({"漢語", "漢"}));
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_EQ(readings[0].size(), 62u);  // whole characters within 63 bytes
  EXPECT_EQ(readings[1], "c");
  EXPECT_EQ(FindCandidates(dictionary, J("空"), keys, readings, count), 0);
  EXPECT_EQ(count, 0);
}

TEST(LeadingDoubleBytes, StopsAtTheFirstSingleByte) {
  struct Case {
    std::string text;
    std::string out;
    int result;
  };
  const Case cases[] = {
      {J("漢字"), J("漢字"), 0},          {J("字/"), J("字"), 1}, {"a", "", 1},
      {"<" + J("字") + "/", "", 0},       {"", "", 0},            {J("漢") + "\x8A", J("漢"), 0},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(LeadingDoubleBytes(c.text, out), c.result);
    EXPECT_EQ(out, c.out);
  }
}

TEST(GatherLyricWord, CollectsUpToTheLimit) {
  MidiSong song = MakeSong({}, OnBeats(Js({"漢", "字楽", "本", "a"})));
  std::vector<int> indices;
  std::string text;
  int count = 0, end = 0;
  GatherLyricWord(*song.lyricTrack, 0, 4, indices, text, count, end);
  EXPECT_EQ(text, J("漢字楽"));
  EXPECT_EQ(indices, (std::vector<int>{0, 1}));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(end, 2);

  GatherLyricWord(*song.lyricTrack, 2, 10, indices, text, count, end);
  EXPECT_EQ(text, J("本"));
  EXPECT_EQ(indices, (std::vector<int>{2, 3}));  // the event with a single byte is recorded
  EXPECT_EQ(end, 0);

  GatherLyricWord(*song.lyricTrack, 0, 0, indices, text, count, end);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace lirabell::test
