// The lyric pipeline: cleaning, digits, splitting, the lookup of the lyric at
// a tick, the order of the steps.
#include "lyrics/convert_pipeline.h"

#include <gtest/gtest.h>

#include "lyric_song.h"
#include "lyrics/ime_reading.h"
#include "lyrics/lyrics.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace lirabell::test {
namespace {

// A reading service that gives every text back unchanged and counts its use.
struct EchoService : ReadingService {
  explicit EchoService(int* reads) : reads(reads) {}
  bool Read(const std::string& utf8Text, std::string& utf8Reading) override {
    ++*reads;
    utf8Reading = utf8Text;
    return true;
  }
  int* reads;
};

TEST(StripCharacters, RemovesBlanksAndOpeningAngles) {
  struct Case {
    const char* text;
    const char* expected;
    int length;
  };
  const Case cases[] = {
      {" か　", "か", 2}, {"   ", "", 1}, {"<あ", "あ", 2}, {"a b<c", "abc", 3}, {"　　漢　", "漢", 2}, {"", "", 1},
  };
  for (const Case& c : cases) {
    MidiSong song = MakeSong({}, {{0, J(c.text)}});
    CCantorixConvert convert(song);
    convert.StripCharacters(' ', J("　"));
    convert.StripCharacters('<', "");
    const MidiEvent& event = *song.lyricTrack->events[0];
    EXPECT_EQ(std::string(event.Text()), J(c.expected)) << c.text;
    EXPECT_EQ(event.Length(), c.length) << c.text;
  }
}

TEST(StripCharacters, GivesALyricWithoutDataAnEmptyText) {
  MidiSong song = MakeSong({}, {{0, J("か")}});
  MidiEvent& event = *song.lyricTrack->events[0];
  event.ClearData();
  CCantorixConvert(song).StripCharacters(' ', J("　"));
  EXPECT_EQ(event.Length(), 1);
  ASSERT_TRUE(event.HasData());
  EXPECT_EQ(event.ByteAt(0), 0);
}

TEST(DeleteCharacters, KeepsDoubleByteCharactersWhole) {
  // 0x81 0x40 is the full-width blank; 0x8D 0x20 is not a character this
  // step knows, but its second byte is a blank and must stay with it.
  std::string text = "a\x81\x40 b\x8D\x20z";
  DeleteCharacters(text, ' ', J("　"));
  EXPECT_EQ(text, "ab\x8D\x20z");

  std::string lone = "x \x81";  // a lead byte without its second byte
  DeleteCharacters(lone, ' ', "");
  EXPECT_EQ(lone, "x\x81");
}

TEST(SpellOutDigits, SpellsEachDigit) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"3", "さん"}, {"１０", "いちぜろ"}, {"a7b", "aななb"}, {"９８", "くはち"}, {"か", "か"},
  };
  for (const Case& c : cases) {
    MidiSong song = MakeSong({}, {{0, J(c.text)}});
    CCantorixConvert(song).SpellOutDigits();
    EXPECT_EQ(LyricTexts(song), Js({c.expected})) << c.text;
    EXPECT_EQ(song.lyricTrack->events[0]->Length(), static_cast<int>(J(c.expected).size()));
  }
}

TEST(SpellOutDigits, LongTextStopsAtTheBuffer) {
  MidiSong song = MakeSong({}, {{0, std::string(3000, '1')}});
  CCantorixConvert(song).SpellOutDigits();
  // いち is 4 bytes: 511 of them and one い fill 2046 of the 2047 bytes.
  std::string expected;
  for (int i = 0; i < 511; ++i) expected += J("いち");
  expected += J("い");
  EXPECT_EQ(LyricTexts(song), std::vector<std::string>{expected});
}

TEST(SplitAtNoteStarts, SpreadsALongLyricOverTheFollowingNotes) {
  MidiSong song = MakeSong(Beats(3), {{0, J("さくら")}});
  CCantorixConvert(song).SplitAtNoteStarts();
  using P = std::pair<int, std::string>;
  EXPECT_EQ(LyricsWithTicks(song), (std::vector<P>{{0, J("さ")}, {480, J("く")}, {960, J("ら")}}));
}

TEST(SplitAtNoteStarts, LeavesATwoByteLyricAlone) {
  MidiSong song = MakeSong(Beats(2), {{0, J("あ")}});
  CCantorixConvert(song).SplitAtNoteStarts();
  EXPECT_EQ(LyricTexts(song), Js({"あ"}));
}

TEST(SplitAtNoteStarts, StopsAtTheFirstNoteAfterTheLyricTrack) {
  MidiSong song = MakeSong(Beats(3), {{0, J("さくら")}});
  song.lyricTrack->events.back()->delta = 100;  // the lyric track ends at tick 100
  CCantorixConvert(song).SplitAtNoteStarts();
  EXPECT_EQ(LyricTexts(song), Js({"さくら"}));
}

TEST(SplitAtNoteStarts, LooksPastALineBreak) {
  MidiSong song = MakeSong(Beats(3), {{0, J("さくら")}, {10, "/"}});
  CCantorixConvert(song).SplitAtNoteStarts();
  using P = std::pair<int, std::string>;
  EXPECT_EQ(LyricsWithTicks(song), (std::vector<P>{{0, J("さ")}, {10, "/"}, {480, J("く")}, {960, J("ら")}}));
}

TEST(SplitAtNoteStarts, KeepsTwoBytesAndMovesTheRestToTheNote) {
  MidiSong song = MakeSong(Beats(2), {{0, J("さくら")}});
  CCantorixConvert(song).SplitAtNoteStarts();
  const MidiTrack& lyrics = *song.lyricTrack;
  EXPECT_EQ(std::string(lyrics.at(0).Text()), J("さ"));
  EXPECT_EQ(lyrics.at(0).Length(), 2);
  EXPECT_EQ(std::string(lyrics.at(1).Text()), J("くら"));
  EXPECT_EQ(lyrics.at(1).Length(), 4);
  EXPECT_EQ(lyrics.at(1).delta, 480);
}

TEST(SplitAtNoteStarts, NeedsALyricEventJustBeforeTheNote) {
  struct Case {
    std::vector<LyricAt> lyrics;
    int notLyric;  // index of an event turned into a plain text event, or -1
    std::vector<NoteAt> notes;
  };
  const Case cases[] = {
      {{{0, J("あ")}, {10, J("さくら")}}, 1, Beats(2)},  // a text event stands before the note
      {{{0, J("さくら")}, {10, "/"}}, 0, Beats(2)},      // a text event stands before the line break
      {{{10, "/"}, {20, J("さくら")}}, -1, {{0, 5}}},    // the note comes before the first event
      {{{0, "/"}}, -1, Beats(2)},                        // a line break with nothing before it
      {{{0, J("さくら")}}, -1, {{0, 480}, {480, 480, 60, 1}}},  // the second note is on another channel
  };
  for (const Case& c : cases) {
    MidiSong song = MakeSong(c.notes, c.lyrics);
    if (c.notLyric >= 0) song.lyricTrack->at(c.notLyric).subtype = 1;
    const auto before = LyricsWithTicks(song);
    CCantorixConvert(song).SplitAtNoteStarts();
    EXPECT_EQ(LyricsWithTicks(song), before) << c.lyrics.size() << " " << c.notLyric;
  }
}

TEST(FindLyricAtTick, PicksTheSungText) {
  struct Case {
    std::vector<std::string> atTick;  // UTF-8 lyrics at tick 480
    const char* text;
    int index;  // counted from the first event at tick 480
  };
  const Case cases[] = {
      {{"/", "か"}, "か", 0},
      {{"イントロ"}, "", 0},
      {{"イントロ", "か"}, "か", 0},
      {{"エンディング"}, "", 0},
      {{"<か"}, "か", 0},
      {{">か"}, "か", 0},
      {{"/か"}, "", 0},
      {{"/"}, "", 0},
      {{"か き　く"}, "かきく", 0},
      {{"か", "き"}, "か", 0},
      {{}, "", -1},
  };
  for (const Case& c : cases) {
    std::vector<LyricAt> lyrics = {{0, J("あ")}};
    for (const auto& t : c.atTick) lyrics.push_back({480, J(t)});
    lyrics.push_back({960, J("ん")});
    MidiSong song = MakeSong({}, lyrics);
    std::string text = "stale";
    const int index = FindLyricAtTick(text, song, 480);
    EXPECT_EQ(text, J(c.text)) << c.atTick.size();
    EXPECT_EQ(index, c.index < 0 ? -1 : 1 + c.index);
  }
}

TEST(FindLyricAtTick, EmptyTrackAndEventWithoutText) {
  MidiSong empty = MakeSong({}, {});
  std::string text = "x";
  EXPECT_EQ(FindLyricAtTick(text, empty, 0), -1);
  EXPECT_EQ(text, "");

  MidiSong song = MakeSong({}, {{0, J("か")}});
  song.lyricTrack->events[0]->SetLength(0);
  EXPECT_EQ(FindLyricAtTick(text, song, 0), -1);
  EXPECT_EQ(text, "");
}

// Runs the whole pipeline with empty dictionaries and an echoing reading
// service; returns the lyric texts.
struct PipelineRun {
  explicit PipelineRun(MidiSong& song, const std::string& kanji = "", const std::string& english = "") {
    WriteText(dir.File("kanji.csv"), kanji);
    WriteText(dir.File("english.csv"), english);
    ScopedMessageSink scope(&sink);
    ScopedReadingService service([this] { return std::make_unique<EchoService>(&reads); });
    ConvertLyrics(song, dir.path());
  }
  TempDir dir;
  RecordingSink sink;
  int reads = 0;
};

TEST(ConvertLyrics, WarnsOnceAboutTheDivisionAndConvertsAllTheSame) {
  MidiSong at480 = MakeSong(Beats(3), {{0, J("さ1")}, {960, J("かー")}}, 100000, 480);
  MidiSong at960 = MakeSong(Beats(3), {{0, J("さ1")}, {960, J("かー")}}, 100000, 960);
  PipelineRun run480(at480);
  PipelineRun run960(at960);
  EXPECT_TRUE(run480.sink.Texts().empty());
  EXPECT_EQ(run960.sink.Texts(), Js({"分解能警告"}));
  EXPECT_EQ(LyricsWithTicks(at960), LyricsWithTicks(at480));
  using P = std::pair<int, std::string>;
  EXPECT_EQ(LyricsWithTicks(at480), (std::vector<P>{{0, J("さ")}, {480, J("いち")}, {960, J("かあ")}}));
}

TEST(ConvertLyrics, RunsTheStepsInOrder) {
  // Ruby, blanks, the dictionary across two notes, then the English word.
  MidiSong song = MakeSong(Beats(4), OnBeats({J("漢"), J("字"), J(" 空[そら]"), "Love"}));
  PipelineRun run(song, J("漢字,かんじ\r\n"), J("love,ラブ\r\n"));
  EXPECT_TRUE(run.sink.Texts().empty());
  EXPECT_EQ(LyricTexts(song), Js({"かん", "じ", "そら", "ラブ"}));
  EXPECT_GT(run.reads, 0);
}

TEST(ConvertLyrics, AsciiLyricsSkipTheReadingAndEnglishSteps) {
  MidiSong song = MakeSong(Beats(2), OnBeats({"LOVE", J("YOU－")}));
  PipelineRun run(song, "", J("love,ラブ\r\nyou,ユー\r\n"));
  EXPECT_EQ(run.reads, 0);
  EXPECT_EQ(LyricTexts(song), (std::vector<std::string>{"LOVE", J("YOU－")}));
}

TEST(ConvertLyrics, ThinsTheMelodyChannel) {
  MidiSong song = MakeSong({{0, 960, 60}, {0, 960, 64}, {480, 480, 67}}, {{0, J("あ")}, {480, J("い")}});
  PipelineRun run(song);
  const MidiTrack& melody = *song.melodyTrack;
  ASSERT_EQ(melody.count(), 3);  // two notes and the end of track
  EXPECT_EQ(melody.at(0).note, 64);
  EXPECT_EQ(melody.at(0).duration, 480);
  EXPECT_EQ(melody.at(1).note, 67);
}

TEST(ConvertLyrics, WithoutLyricTrackDoesNothing) {
  MidiSong song = MakeSong(Beats(1), {});
  song.lyricTrack.reset();
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  ConvertLyrics(song, "/nonexistent");
  EXPECT_TRUE(sink.Texts().empty());
}

}  // namespace
}  // namespace lirabell::test
