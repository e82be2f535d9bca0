// Natural singing of lyrics as karaoke files write them: words split where
// their notes change, comments for the singer in parentheses, Latin words,
// and kanji nobody can read. Each song is read with ConvertLyricsForNatural
// and planned; the test looks at what each note sings.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "lyrics/ime_reading.h"
#include "lyrics/lyric_song.h"
#include "lyrics/natural_lyrics.h"
#include "platform/cp932.h"
#include "platform/messages.h"
#include "sing/natural_plan.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;
using test::LyricAt;
using test::NoteAt;

// Reads a text by its longest known words (UTF-8, in katakana as MeCab
// gives them); everything else as it is written.
struct WordService : ReadingService {
  std::map<std::string, std::string> words;
  std::vector<std::string>* asked = nullptr;
  bool Read(const std::string& text, std::string& reading) override {
    if (asked) asked->push_back(text);
    reading.clear();
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t best = 0;
      for (const auto& [word, kana] : words)
        if (word.size() > best && text.compare(i, word.size(), word) == 0) best = word.size();
      if (best > 0) {
        reading += words.at(text.substr(i, best));
        i += best;
        continue;
      }
      std::size_t width = 1;
      while (i + width < text.size() && (static_cast<unsigned char>(text[i + width]) & 0xC0) == 0x80) ++width;
      reading += text.substr(i, width);
      i += width;
    }
    return true;
  }
};

ReadingServiceFactory Words(std::map<std::string, std::string> words, std::vector<std::string>* asked = nullptr) {
  return [words, asked] {
    auto service = std::make_unique<WordService>();
    service->words = words;
    service->asked = asked;
    return service;
  };
}

struct Result {
  std::vector<std::string> sung;  // per plan line, UTF-8; "-" for a silent note
  NaturalLyricsReport report;
};

Result Sing(const std::vector<NoteAt>& notes, const std::vector<LyricAt>& lyrics) {
  MidiSong song = test::MakeSong(notes, lyrics);
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  Result result;
  result.report = ConvertLyricsForNatural(song, "/nonexistent-dictionaries");
  for (const PlannedLine& line : PlanNaturally(song, nullptr).lines)
    result.sung.push_back(line.Sung() ? Cp932ToUtf8Lossy(line.syllable) : "-");
  return result;
}

std::vector<std::string> Texts(const std::vector<TimedLyric>& notices) {
  std::vector<std::string> out;
  for (const TimedLyric& notice : notices) out.push_back(std::to_string(notice.tick) + " " + Cp932ToUtf8Lossy(notice.text));
  return out;
}

const std::map<std::string, std::string> kDictionary = {
    {"閉じ", "トジ"}, {"閉", "ヘイ"}, {"迷う", "マヨウ"}, {"迷", "メイ"}, {"抱く", "ダク"},
    {"抱", "ホウ"},   {"歌", "カ"},   {"空", "ソラ"},
};

TEST(NaturalLyrics, AKanjiIsReadWithItsOkuriganaInTheFollowingEvents) {
  const ScopedReadingService service(Words(kDictionary));
  struct Case {
    std::vector<LyricAt> lyrics;
    std::vector<std::string> sung;
  };
  const Case cases[] = {
      {{{0, J("閉")}, {480, J("じ")}}, {"と", "じ", "い"}},
      // The kanji over two notes, its okurigana on the third.
      {{{0, J(">迷")}, {960, J("う")}}, {"ま", "よ", "う"}},
      {{{0, J("抱")}, {480, J(" く")}}, {"だ", "く", "う"}},
      // A ruby reading in the same line still wins over the service.
      {{{0, J("歌[うた]")}, {960, J("閉")}, {1440, J("じ/")}}, {"う", "た", "と", "じ"}},
      // Two lines: each read on its own.
      {{{0, J("空/")}, {960, J("<閉")}, {1440, J("じ")}}, {"そ", "ら", "と", "じ"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sung[0]);
    const Result result = Sing(test::Beats(static_cast<int>(c.sung.size())), c.lyrics);
    EXPECT_EQ(result.sung, c.sung);
    EXPECT_EQ(result.report.linesReadByEvent, 0);
    EXPECT_TRUE(result.report.unread.empty());
  }
}

TEST(NaturalLyrics, LinesEndAtLineAndPageMarksAndAtRests) {
  std::vector<std::string> asked;
  const ScopedReadingService service(Words(kDictionary, &asked));
  // A line mark, a page mark, a rest of a beat; a kanji over notes of two
  // beats each stays in its line. Blanks and texts without kanji are not
  // read.
  Sing({{0, 480}, {480, 480}, {960, 480}, {1440, 480}, {1920, 960}, {2880, 960}, {3840, 480},
        {4800, 480}, {5280, 480}},
       {{0, J("空")},
        {480, J("の/")},
        {960, J("閉")},
        {1440, J("じ")},
        {1920, J(">迷")},
        {2400, J(" ")},
        {3840, J("う")},
        {4320, J("か")},
        {4800, J("空")},
        {5280, J("を")}});
  EXPECT_EQ(asked, (std::vector<std::string>{"空の", "閉じ", "迷うか", "空を"}));
}

TEST(NaturalLyrics, MecabReadsTheLineAsAWhole) {
  if (!OpenMecabService(kMecabDictionaryFolder)) GTEST_SKIP() << "MeCab with IPADIC is not installed";
  const ScopedReadingService mecab([] { return OpenMecabService(kMecabDictionaryFolder); });
  // 迷 and 君 over two notes each. (Not 抱く: IPADIC reads it いだく.)
  const Result result =
      Sing(test::Beats(12), {{0, J("目")}, {480, J("を")}, {960, J("閉")}, {1440, J("じ/")}, {1920, J(">迷")},
                             {2880, J("う")}, {3360, J("<君")}, {4320, J("を")}, {4800, J("書")}, {5280, J(" く")}});
  EXPECT_EQ(result.sung, (std::vector<std::string>{"め", "を", "と", "じ", "ま", "よ", "う", "き", "み", "を", "か",
                                                   "く"}));
  EXPECT_EQ(result.report.linesReadByEvent, 0);
}

TEST(NaturalLyrics, CommentsInParenthesesAreNotSung) {
  const ScopedReadingService service(Words(kDictionary));
  struct Case {
    std::vector<LyricAt> lyrics;
    std::vector<std::string> sung;
    std::vector<std::string> comments;
  };
  const Case cases[] = {
      // Near a note: the note holds the vowel before it.
      {{{0, J("か")}, {470, J("<>>（ここからPitch Bendなどの抑揚情報を入れました）")}, {960, J("き")}},
       {"か", "あ", "き"},
       {"470 （ここからPitch Bendなどの抑揚情報を入れました）"}},
      // Before the first mora the note stays silent; the rest of the event is sung.
      {{{0, J("(intro)そ")}, {480, J("ら")}}, {"そ", "ら", "あ"}, {"0 (intro)"}},
      {{{0, J("（イントロ）")}, {480, J("ら")}}, {"-", "ら", "あ"}, {"0 （イントロ）"}},
      // Closing in the next event of the line.
      {{{0, J("か")}, {480, J("（ここから")}, {600, J("です）")}, {960, J("き")}},
       {"か", "あ", "き"},
       {"480 （ここからです）"}},
      // Never closed: the comment ends with its line, the next line is sung.
      {{{0, J("か")}, {480, J("（ずっと")}, {720, J("く/")}, {960, J("<き")}}, {"か", "あ", "き"}, {"480 （ずっとく"}},
      // Unless the next line's first event closes it.
      {{{0, J("か")}, {480, J("（くり/")}, {960, J("かえし）き")}, {1200, J("く")}},
       {"か", "あ", "き", "く"},
       {"480 （くりかえし）"}},
      // A closing one alone, nested ones, and texts that are all parentheses.
      {{{0, J("か)")}, {480, J("(（き）)")}, {960, J("（（")}, {1200, J("））く")}},
       {"か", "あ", "く"},
       {"480 (（き）)", "960 （（））"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.comments[0]);
    const Result result = Sing(test::Beats(static_cast<int>(c.sung.size())), c.lyrics);
    EXPECT_EQ(result.sung, c.sung);
    EXPECT_EQ(Texts(result.report.comments), c.comments);
  }
}

TEST(NaturalLyrics, ShortUnknownWordsAreSpelledLongerOnesLeftOutAndNamed) {
  const ScopedReadingService service(Words(kDictionary));
  const Result result = Sing(test::Beats(6), {{0, J("DJ")}, {960, J("か")}, {1440, J("PitchBend")}, {1920, J("ｃｄ")}});
  EXPECT_EQ(result.sung, (std::vector<std::string>{"でぃ", "じぇ", "か", "あ", "し", "でぃ"}));
  EXPECT_EQ(Texts(result.report.skippedWords), std::vector<std::string>{"1440 PitchBend"});

  SongPlan plan;
  plan.lyrics = result.report;
  EXPECT_EQ(SummarizeNaturalPlan(plan).lyricNotes,
            std::vector<std::string>{"word not sung at tick 1440: \"PitchBend\" (not in english.csv)"});
}

TEST(NaturalLyrics, KanjiWithoutAReadingAreLeftOutAndNamed) {
  const std::vector<LyricAt> lyrics = {{0, J("閉")}, {480, J("じ")}, {960, J("か[か]")}};
  // No service, and a service that reads nothing.
  for (const ReadingServiceFactory& factory :
       {ReadingServiceFactory([] { return std::unique_ptr<ReadingService>(); }), Words({{"閉じ", ""}, {"閉", ""}})}) {
    const ScopedReadingService service(factory);
    const Result result = Sing(test::Beats(3), lyrics);
    EXPECT_EQ(result.sung, (std::vector<std::string>{"-", "じ", "か"}));
    EXPECT_EQ(Texts(result.report.unread), std::vector<std::string>{"0 閉"});
    EXPECT_EQ(result.report.linesReadByEvent, 1);
    SongPlan plan;
    plan.lyrics = result.report;
    const std::vector<std::string> notes = SummarizeNaturalPlan(plan).lyricNotes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], "no reading for the kanji of \"閉\" at tick 0 (not sung; give it a ruby reading)");
    EXPECT_EQ(NotSungPlanLines(plan).at(0).second, "# not sung at tick 0: no reading for \"閉\"");
  }
  // A line whose reading does not fit is read event by event.
  const ScopedReadingService service(Words({{"閉じ", "ザザ"}, {"閉", "ト"}}));
  const Result result = Sing(test::Beats(3), lyrics);
  EXPECT_EQ(result.sung, (std::vector<std::string>{"と", "じ", "か"}));
  EXPECT_EQ(result.report.linesReadByEvent, 1);
}

TEST(NaturalLyrics, LongLinesAndManyEventsAreReadInLinearTime) {
  std::vector<std::string> asked;
  const ScopedReadingService service(Words({{"漢", "カン"}}, &asked));
  // 10,000 one-kanji events in one line, and one event of 10,000 kanji.
  std::vector<LyricAt> lyrics;
  std::string many;
  for (int i = 0; i < 10000; ++i) {
    lyrics.push_back({i * 240, J("漢")});
    many += J("漢");
  }
  lyrics.push_back({10000 * 240, many});
  const auto start = std::chrono::steady_clock::now();
  const Result result = Sing(test::Beats(10), lyrics);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(result.sung.at(0), "か");
  EXPECT_EQ(result.report.linesReadByEvent, 1);
  EXPECT_EQ(asked.size(), 10001u);  // each event alone
}

}  // namespace
}  // namespace lirabell
