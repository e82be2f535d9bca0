// The plan picture: the song's bars and display lines read from the loaded
// song, and the SVG parsed back: one labelled bar per sung note, at its time
// and pitch, coloured by why it sings what it sings, in the row of its line.
#include "picture/plan_svg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <regex>
#include <string>
#include <vector>

#include "midi/song_reader.h"
#include "platform/messages.h"
#include "sing/conversion.h"
#include "sing/natural_plan.h"
#include "support/sample_list.h"
#include "support/song_builder.h"
#include "support/test_support.h"

namespace lirabell {
namespace {

using test::J;
using test::TrackBuilder;

struct DrawnNote {
  std::string kind;
  long tick;
  int note;
  double x, y, width;
  std::string label;
  std::size_t row;
};

struct Picture {
  std::vector<DrawnNote> notes;
  std::vector<std::string> lyrics;  // each row's lyric line
  std::string title;
};

Picture Parse(const std::string& svg) {
  Picture picture;
  const std::regex title(R"(<text class="title"[^>]*>([^<]*)</text>)");
  std::smatch m;
  if (std::regex_search(svg, m, title)) picture.title = m[1];
  const std::regex row(R"re(<g class="row")re");
  const std::regex lyric(R"re(<text class="lyric"[^>]*>([^<]*)</text>)re");
  const std::regex note(
      R"re(<g class="note ([a-z-]+)" data-tick="(-?\d+)" data-note="(\d+)"><rect x="([\d.]+)" y="([\d.]+)" width="([\d.]+)"[^>]*/>(?:<text[^>]*>([^<]*)</text>)?</g>)re");
  std::size_t rows = 0;
  std::istringstream in(svg);
  std::string line;
  while (std::getline(in, line)) {
    if (std::regex_search(line, row)) ++rows;
    if (std::regex_search(line, m, lyric)) picture.lyrics.push_back(m[1]);
    if (std::regex_search(line, m, note))
      picture.notes.push_back({m[1], std::stol(m[2]), std::stoi(m[3]), std::stod(m[4]), std::stod(m[5]),
                               std::stod(m[6]), m[7], rows - 1});
  }
  return picture;
}

class PlanPicture : public testing::Test {
 protected:
  // Four beats of 500 ms in 4/4 and two lines, "かさ/" and "たな/"; the
  // song named "はる" in its XF header.
  // Each lyric text at the next note; "/" alone marks the end of a line at
  // the note before.
  MidiSong Load(const std::vector<std::string>& lyricTexts) {
    TrackBuilder melody;
    melody.Tempo(0, 500000).TimeSignature(0, 4, 2);
    const int notes[] = {60, 64, 67, 72};
    for (int n : notes) melody.NoteOn(0, 0, n, 100).NoteOff(480, 0, n);
    melody.EndOfTrack(480);
    TrackBuilder header;
    header.Meta(0, 0x01, "XFhd:::::::::").Meta(0, 0x01, "XFln:JP:" + J("はる") + ":").EndOfTrack(0);
    TrackBuilder lyrics;
    bool first = true;
    for (const std::string& text : lyricTexts) {
      lyrics.Lyric(first || text == "/" ? 0 : 480, text);
      first = false;
    }
    lyrics.EndOfTrack(0);
    const std::string path = dir_.File("song.mid");
    test::WriteSong(path, test::MakeSongFile(melody.bytes(), header.bytes(), lyrics.bytes()));
    MidiSong song;
    EXPECT_TRUE(LoadSong(song, path));
    return song;
  }
  test::TempDir dir_;
  RecordingSink sink_;
  ScopedMessageSink scope_{&sink_};
};

TEST_F(PlanPicture, EachSungNoteIsALabelledBarInTheRowOfItsLine) {
  MidiSong song = Load({J("か"), J("さ"), "/", J("た"), J("ん"), "/"});
  SongSheet sheet = ReadSongSheet(song);
  FreeSong(song);
  EXPECT_EQ(sheet.title, "はる");
  ASSERT_EQ(sheet.lines.size(), 2u);
  EXPECT_EQ(sheet.lines[0].text, "かさ");
  EXPECT_EQ(sheet.lines[1].startTick, 960);
  EXPECT_EQ(sheet.barTicks, (std::vector<std::int64_t>{0, 1920}));
  EXPECT_EQ(sheet.Microseconds(960), 1000000);

  // Planned as the conversion plans it, the sheet read on the way; the voice
  // lacks ん: the first row stands in.
  test::WriteText(dir_.File("kanji.csv"), "");
  test::WriteText(dir_.File("english.csv"), "");
  const CListFile list = test::SampleList({{"ka.wav", J("か"), "60"}, {"sa.wav", J("さ"), "60"},
                                           {"ta.wav", J("た"), "60"}});
  Voice voice;
  voice.sampleList = &list;
  ConvertOptions options;
  options.dictionaryFolder = dir_.path();
  sheet = SongSheet();
  const SongPlan plan =
      PlanSong(dir_.File("song.mid"), voice, options, [&sheet](const MidiSong& loaded) { sheet = ReadSongSheet(loaded); });
  ASSERT_TRUE(plan.planned);
  EXPECT_EQ(sheet.lines.size(), 2u);
  const Picture picture = Parse(DrawPlanSvg(sheet, plan));
  EXPECT_EQ(picture.title, "はる");
  EXPECT_EQ(picture.lyrics, (std::vector<std::string>{"かさ", "たん"}));
  ASSERT_EQ(picture.notes.size(), 4u);
  const std::vector<std::string> labels = {"か", "さ", "た", "ん"};
  const std::vector<std::string> kinds = {"exact", "exact", "exact", "first-row"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(picture.notes[i].label, labels[i]);
    EXPECT_EQ(picture.notes[i].kind, kinds[i]);
    EXPECT_EQ(picture.notes[i].tick, static_cast<long>(480 * i));
    EXPECT_EQ(picture.notes[i].row, i / 2);
  }
  // Each row spans its line: the first note of each starts at the left, the
  // second half-way; higher notes stand higher.
  EXPECT_DOUBLE_EQ(picture.notes[0].x, picture.notes[2].x);
  EXPECT_NEAR(picture.notes[1].x - picture.notes[0].x, picture.notes[0].width, 0.2);
  EXPECT_LT(picture.notes[1].y, picture.notes[0].y);
  EXPECT_LT(picture.notes[3].y, picture.notes[2].y);

  // A playhead stands where the notes are drawn: at a note's start in its
  // row, half-way through the second line half-way along it, nowhere after
  // the last row.
  const RollLayout layout = LayOutPlan(sheet, plan);
  ASSERT_EQ(layout.rows.size(), 2u);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto head = layout.PlayheadAt(plan.lines[i].startUs);
    ASSERT_TRUE(head.has_value()) << i;
    EXPECT_NEAR(head->x, picture.notes[i].x, 0.06) << i;
    EXPECT_EQ(head->top, layout.rows[i / 2].rollTop) << i;
  }
  const RollRow& second = layout.rows[1];
  EXPECT_NEAR(layout.PlayheadAt((second.fromUs + second.toUs) / 2)->x, layout.left + layout.rollWidth / 2, 0.01);
  EXPECT_FALSE(layout.PlayheadAt(second.toUs).has_value());
  EXPECT_FALSE(layout.PlayheadAt(-1).has_value());
}

TEST_F(PlanPicture, NaturalLinesShowMelismaAndSilentNotesAndTextsAreEscaped) {
  // No lyric on the first note (silent), none on the last (melisma), and a
  // lyric line with XML's own characters.
  MidiSong song = Load({std::string(), J("か"), "<&>", J("さ")});
  const SongSheet sheet = ReadSongSheet(song);
  const CListFile list = test::SampleList({{"ka.wav", J("か"), "60"}, {"sa.wav", J("さ"), "60"}});
  const SongPlan plan = PlanNaturally(song, &list);
  const std::string svg = DrawPlanSvg(sheet, plan);
  EXPECT_EQ(svg.find("<&>"), std::string::npos);
  const Picture picture = Parse(svg);
  ASSERT_FALSE(picture.notes.empty());
  EXPECT_EQ(picture.notes.front().kind, "silent");
  EXPECT_EQ(picture.notes.front().label, "");
  EXPECT_NE(svg.find("natural singing"), std::string::npos);
  FreeSong(song);
}

// A front-end's own words (the window's Japanese) replace the English ones
// in the title line, the thinning note and the legend, whose entries stand
// apart by their labels' width (full-width characters wider than ASCII).
TEST_F(PlanPicture, TheWordsAreAFrontEndsOwnWhenItGivesThem) {
  MidiSong song = Load({J("か")});
  SongSheet sheet = ReadSongSheet(song);
  FreeSong(song);
  sheet.title.clear();
  SongPlan plan;
  plan.planned = true;
  plan.natural = true;
  for (int i = 0; i < 30000; ++i) {
    PlannedLine line;
    line.tick = i;
    line.startUs = i * 30;
    line.endUs = i * 30 + 30;
    line.syllable = J("か");
    plan.lines.push_back(line);
  }
  PlanTexts words;
  words.untitled = "（無題）";
  words.natural = " — 自然な歌い方";
  words.thinnedBefore = "間引き ";
  words.thinnedMiddle = " 音 / ";
  words.thinnedAfter = " 音ごと";
  words.kinds = {"書かれたとおり", "別の音源", "母音", "最初の音源", "のばす", "無音"};
  for (const bool own : {false, true}) {
    SCOPED_TRACE(own ? "own words" : "English");
    const std::string svg = own ? DrawPlanSvg(sheet, plan, words) : DrawPlanSvg(sheet, plan);
    const PlanTexts& shown = own ? words : PlanTexts{};
    EXPECT_EQ(Parse(svg).title, shown.untitled + shown.natural);
    EXPECT_NE(svg.find(shown.thinnedBefore + "30000" + shown.thinnedMiddle + "2" + shown.thinnedAfter),
              std::string::npos);
    const std::regex entry(R"re(<g class="([a-z-]+)"><rect x="([\d.]+)"[^>]*/><text x="([\d.]+)"[^>]*>([^<]*)</text></g>)re");
    std::vector<std::string> labels;
    double end = 0;  // where the last label ends, at least
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), entry); it != std::sregex_iterator(); ++it) {
      const std::smatch& m = *it;
      labels.push_back(m[4]);
      EXPECT_GE(std::stod(m[2]), end) << m[4];
      std::size_t characters = 0;
      for (const char c : std::string(m[4])) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      const bool ascii = std::string(m[4]).size() == characters;
      end = std::stod(m[3]) + static_cast<double>(characters) * (ascii ? 6.0 : 11.0);
    }
    EXPECT_EQ(labels, std::vector<std::string>(shown.kinds.begin(), shown.kinds.end()));
  }
}

TEST_F(PlanPicture, ALabelThatWouldCoverAnotherIsLeftOutAndItsBarKept) {
  MidiSong song = Load({J("か")});
  const SongSheet sheet = ReadSongSheet(song);
  FreeSong(song);
  // 15 ms notes (about 9 px) of two-kana syllables, on one pitch, then on
  // pitches a semitone apart (7 px, under a label's height), then far apart.
  SongPlan plan;
  plan.planned = true;
  const int pitches[] = {60, 60, 60, 61, 62, 63, 60, 72, 60, 72};
  for (int i = 0; i < 10; ++i) {
    PlannedLine line;
    line.tick = i * 24;
    line.note = pitches[i];
    line.startUs = i * 15000;
    line.endUs = line.startUs + 15000;
    line.syllable = J("きゃ");
    plan.lines.push_back(line);
  }
  const Picture picture = Parse(DrawPlanSvg(sheet, plan));
  ASSERT_EQ(picture.notes.size(), 10u);
  EXPECT_LT(picture.notes[1].x - picture.notes[0].x, 15);  // closer than a label is wide
  std::vector<std::size_t> labelled;
  for (std::size_t i = 0; i < picture.notes.size(); ++i)
    if (!picture.notes[i].label.empty()) labelled.push_back(i);
  // Some are left out; the first, and the first an octave up, have room.
  EXPECT_LT(labelled.size(), 10u);
  EXPECT_EQ(labelled.front(), 0u);
  EXPECT_NE(std::find(labelled.begin(), labelled.end(), 7u), labelled.end());
  // No two drawn labels (20 px wide, 10 px high, above their bars) meet.
  for (std::size_t a = 0; a < labelled.size(); ++a)
    for (std::size_t b = a + 1; b < labelled.size(); ++b) {
      const DrawnNote& p = picture.notes[labelled[a]];
      const DrawnNote& q = picture.notes[labelled[b]];
      EXPECT_FALSE(std::abs(p.x - q.x) < 20 && std::abs(p.y - q.y) < 10) << labelled[a] << " and " << labelled[b];
    }
}

TEST_F(PlanPicture, AHugePlanIsThinnedAndSaysSo) {
  MidiSong song = Load({J("か")});
  const SongSheet sheet = ReadSongSheet(song);
  SongPlan plan;
  plan.planned = true;
  for (int i = 0; i < 65000; ++i) {
    PlannedLine line;
    line.tick = i;
    line.note = 60 + i % 12;
    line.startUs = i * 30;
    line.endUs = i * 30 + 30;
    line.syllable = J("か");
    plan.lines.push_back(line);
  }
  const std::string svg = DrawPlanSvg(sheet, plan);
  EXPECT_NE(svg.find("thinned: 65000 lines, one of every 4 drawn"), std::string::npos);
  EXPECT_LE(Parse(svg).notes.size(), kMaxDrawnNotes);
  EXPECT_LT(svg.size(), 8u * 1024 * 1024);
  FreeSong(song);
}

}  // namespace
}  // namespace lirabell
