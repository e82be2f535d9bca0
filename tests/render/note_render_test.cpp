#include "render/note_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "support/sample_list.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::MakeWaveData16;
using test::Samples16;

using test::SampleList;

struct Choice {
  int note;
  std::string file;
};

void ExpectChoices(const CListFile& list, const std::string& syllable, const std::vector<Choice>& cases) {
  for (const Choice& c : cases) {
    std::string file;
    int sampleNote = -1;
    ASSERT_TRUE(ChooseSample(list, syllable, c.note, file, sampleNote));
    EXPECT_EQ(file, c.file) << "note " << c.note;
    EXPECT_EQ(sampleNote, std::stoi(c.file.substr(1))) << "note " << c.note;
  }
}

TEST(ChooseSample, AscendingRowsGiveTheNearestAndTheLowerOnATie) {
  const std::string a = J("あ");
  const CListFile list = SampleList({{"k60", J("か"), "60"}, {"a60", a, "60"}, {"a64", a, "64"}, {"a67", a, "67"}});
  ExpectChoices(list, a, {{62, "a60"}, {63, "a64"}, {70, "a67"}, {55, "a60"}, {64, "a64"}, {60, "a60"}, {66, "a67"}});
}

TEST(ChooseSample, OtherOrdersFollowTheWalk) {
  const std::string a = J("あ");
  const CListFile list = SampleList({{"a67", a, "67"}, {"a64", a, "64"}, {"a60", a, "60"}});
  // The first row at or above the note stops the walk; a row below replaces
  // any earlier one, however far.
  ExpectChoices(list, a, {{62, "a67"}, {64, "a67"}, {55, "a67"}, {70, "a60"}, {65, "a67"}});
}

TEST(ChooseSample, UnsungSyllablesFallBackToTheFirstRow) {
  const CListFile list = SampleList({{"k62", J("か"), "62"}, {"a60", J("あ"), "60"}, {"e50", "", "50"}});
  ExpectChoices(list, J("ん"), {{40, "k62"}, {90, "k62"}});
  // An empty syllable matches only a row whose syllable is empty.
  ExpectChoices(list, "", {{62, "e50"}});
  // No rows: nothing to choose.
  std::string file = "old";
  int sampleNote = 9;
  EXPECT_FALSE(ChooseSample(SampleList({}), J("あ"), 60, file, sampleNote));
  EXPECT_EQ(file, "");
}

TEST(ChooseSample, NoteNumbersReadLikeAtoi) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"60", 60},  {"  64", 64}, {"+7", 7}, {"-5", -5}, {"62abc", 62}, {"abc", 0}, {"", 0},
      {"\t 3 4", 3}, {"- 5", 0}, {"99999999999", std::numeric_limits<int>::max()},
      {"-99999999999", std::numeric_limits<int>::min()}};
  for (const auto& [text, value] : cases) {
    std::string file;
    int sampleNote = -1;
    ASSERT_TRUE(ChooseSample(SampleList({{"x.wav", "s", text}}), "s", 60, file, sampleNote));
    EXPECT_EQ(sampleNote, value) << "'" << text << "'";
  }
}

TEST(MixNote, SumsWrapAroundAndAreNeverClipped) {
  WaveData output = MakeWaveData16({20000, -20000, 100, 100, 7, 7}, 2);
  WaveData sample = MakeWaveData16({20000, -20000, 32767, -1}, 2);
  MixNote(sample, output, 8, 0, 0);
  EXPECT_EQ(Samples16(output.data), (std::vector<std::int16_t>{-25536, 25536, -32669, 99, 7, 7}));
}

TEST(MixNote, ShiftsThenFillsOnlyWhatTheSampleHolds) {
  // An octave up halves the frames; the stretch then has nothing to do
  // (ratio 1) and the note, from frame 1, gets the even frames (0, 20, 40).
  WaveData output = MakeWaveData16(std::vector<std::int16_t>(16, 1), 2);
  WaveData sample = MakeWaveData16({0, 0, 10, -10, 20, -20, 30, -30, 40, -40, 50, -50}, 2);
  MixNote(sample, output, 12, 4, 12);
  EXPECT_EQ(Samples16(output.data),
            (std::vector<std::int16_t>{1, 1, 1, 1, 21, -19, 41, -39, 1, 1, 1, 1, 1, 1, 1, 1}));

  // A silent sample (no crossings) stays shorter than its note: only the
  // start of the note is filled. A note of 0 bytes adds nothing.
  WaveData out2 = MakeWaveData16(std::vector<std::int16_t>(12, 0), 2);
  WaveData shortSample = MakeWaveData16({5, 6, 5, 6}, 2);
  MixNote(shortSample, out2, 20, 0, 0);
  EXPECT_EQ(Samples16(out2.data), (std::vector<std::int16_t>{5, 6, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0}));
  WaveData zeroLength = MakeWaveData16({5, 6, 5, 6}, 2);
  MixNote(zeroLength, out2, 0, 4, 0);
  EXPECT_EQ(Samples16(out2.data), (std::vector<std::int16_t>{5, 6, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(MixNote, NeverWritesPastTheOutput) {
  WaveData output = MakeWaveData16({0, 0, 0, 0}, 2);
  WaveData sample = MakeWaveData16({3, 3, 3, 3, 3, 3}, 2);
  MixNote(sample, output, 12, 4, 0);
  EXPECT_EQ(Samples16(output.data), (std::vector<std::int16_t>{0, 0, 3, 3}));
  WaveData beyond = MakeWaveData16({3, 3}, 2);
  MixNote(beyond, output, 4, 8, 0);
  EXPECT_EQ(output.length, 8u);
}

TEST(MixNote, OtherDepthsSkipTheShiftAndTheStretchWithMessages) {
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  WaveData output = MakeWaveData16({0, 0, 0, 0}, 2);
  WaveData sample = MakeWaveData16({1, 2, 3, 4}, 2);
  sample.bitsPerSample = 8;
  MixNote(sample, output, 4, 0, 3);
  const std::string notFound = J("ファイルが見つかりませんでした。");
  EXPECT_EQ(sink.Texts(), (std::vector<std::string>{notFound, notFound}));
  EXPECT_EQ(Samples16(output.data), (std::vector<std::int16_t>{1, 2, 0, 0}));
}

// A note planned on `list` between two times (microseconds).
PlannedNote Planned(const std::string& syllable, const CListFile& list, int note, std::int64_t startUs,
                    std::int64_t endUs) {
  PlannedNote planned;
  planned.note = note;
  planned.syllable = syllable;
  planned.startUs = startUs;
  planned.endUs = endUs;
  planned.haveSample = ChooseSample(list, syllable, note, planned.sampleFile, planned.sampleNote);
  return planned;
}

class RenderNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Half a second of a constant 1000, mono: after halving 500 in both
    // channels, 88200 bytes, exactly one quarter note at 500,000 us.
    test::WriteBytes(dir_.File("a60.wav"), test::MakeWav(std::vector<std::int16_t>(22050, 1000), 1, 44100));
    list_ = SampleList({{"a60.wav", J("あ"), "60"}, {"missing.wav", J("い"), "60"}});
  }
  test::TempDir dir_;
  CListFile list_;
  RecordingSink sink_;
  ScopedMessageSink scope_{&sink_};
};

TEST_F(RenderNoteTest, MixesANoteThatEndsBeforeTheOutputDoes) {
  // The note runs from 500,000 to 1,000,000 us: bytes 88200 to 176400.
  const PlannedNote note = Planned(J("あ"), list_, 60, 500000, 1000000);
  EXPECT_EQ(note.sampleFile, "a60.wav");
  EXPECT_EQ(note.sampleNote, 60);
  ASSERT_TRUE(note.haveSample);
  for (std::uint32_t outputBytes : {176400u, 176404u}) {
    WaveData output = MakeWaveData16(std::vector<std::int16_t>(outputBytes / 2, 0), 2);
    const bool rendered = RenderNote(note, output, dir_.path());
    const std::vector<std::int16_t> got = Samples16(output.data);
    if (outputBytes == 176400u) {
      // The end reaches the output's end: the note is dropped whole.
      EXPECT_FALSE(rendered);
      EXPECT_EQ(std::count(got.begin(), got.end(), 0), static_cast<long>(got.size()));
    } else {
      EXPECT_TRUE(rendered);
      EXPECT_EQ(got[44099], 0);
      EXPECT_EQ(got[44100], 500);
      EXPECT_EQ(got[88199], 500);
      EXPECT_EQ(got[88200], 0);
      EXPECT_EQ(std::count(got.begin(), got.end(), 500), 44100);
    }
  }
  EXPECT_TRUE(sink_.Texts().empty());
}

TEST_F(RenderNoteTest, ANoteWithoutASampleLeavesTheOutput) {
  WaveData output = MakeWaveData16(std::vector<std::int16_t>(100000, 0), 2);
  const std::vector<std::uint8_t> before = output.data;
  PlannedNote none;
  none.syllable = J("あ");
  none.endUs = 100000;
  EXPECT_FALSE(RenderNote(none, output, dir_.path()));
  EXPECT_EQ(output.data, before);
  EXPECT_TRUE(sink_.Texts().empty());
}

TEST_F(RenderNoteTest, UnreadableSamplesSkipTheNoteWithAMessage) {
  WaveData output = MakeWaveData16(std::vector<std::int16_t>(200000, 0), 2);
  const std::vector<std::uint8_t> before = output.data;
  const std::string notFound = J("ファイルが見つかりませんでした。");
  // The reader's own message for a missing file.
  const PlannedNote missing = Planned(J("い"), list_, 60, 0, 250000);
  EXPECT_TRUE(missing.haveSample);
  EXPECT_FALSE(RenderNote(missing, output, dir_.path()));
  // A path beyond the 263 bytes of the path buffer is never opened.
  EXPECT_FALSE(RenderNote(Planned(J("あ"), list_, 60, 0, 250000), output, dir_.path() + "/" + std::string(260, 'd')));
  // A 24-bit sample is not taken as 16-bit samples.
  test::WriteBytes(dir_.File("deep.wav"),
                   test::WavBuilder().Fmt(1, 44100, 24).Data(std::vector<std::uint8_t>(300, 1)).Build());
  // Three channels are refused before anything else.
  test::WriteBytes(dir_.File("three.wav"), test::MakeWav(std::vector<std::int16_t>(300, 1), 3, 44100));
  const CListFile odd = SampleList({{"deep.wav", "d", "60"}, {"three.wav", "t", "60"}});
  EXPECT_FALSE(RenderNote(Planned("d", odd, 60, 0, 250000), output, dir_.path()));
  EXPECT_FALSE(RenderNote(Planned("t", odd, 60, 0, 250000), output, dir_.path()));
  EXPECT_EQ(output.data, before);
  EXPECT_EQ(sink_.Texts(),
            (std::vector<std::string>{notFound, notFound, J("ビット数を変更しました。"), notFound,
                                      J("不明なタグが検出されました。処理は継続可能です。") + " [channels]"}));
}

TEST_F(RenderNoteTest, ShiftsTheSampleToTheNote) {
  // Note 72 on a row recorded at 60: an octave up, half the frames, then
  // stretched back towards the note (a constant has no crossings, so the
  // stretch leaves it and only the start of the note is filled).
  WaveData output = MakeWaveData16(std::vector<std::int16_t>(100000, 0), 2);
  EXPECT_TRUE(RenderNote(Planned(J("あ"), list_, 72, 0, 500000), output, dir_.path()));
  const std::vector<std::int16_t> got = Samples16(output.data);
  EXPECT_EQ(std::count(got.begin(), got.end(), 500), 22050);
  EXPECT_EQ(got[22049], 500);
  EXPECT_EQ(got[22050], 0);
}

}  // namespace
}  // namespace lirabell
