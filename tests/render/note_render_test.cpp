#include "render/note_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::MakeWaveData16;
using test::Samples16;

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

// A note that sings `file` (recorded at note 60) between two times
// (microseconds).
PlannedNote Planned(const std::string& file, int note, std::int64_t startUs, std::int64_t endUs) {
  PlannedNote planned;
  planned.note = note;
  planned.startUs = startUs;
  planned.endUs = endUs;
  planned.sampleFile = file;
  planned.sampleNote = 60;
  planned.haveSample = true;
  return planned;
}

class RenderNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Half a second of a constant 1000, mono: after halving 500 in both
    // channels, 88200 bytes, exactly one quarter note at 500,000 us.
    test::WriteBytes(dir_.File("a60.wav"), test::MakeWav(std::vector<std::int16_t>(22050, 1000), 1, 44100));
  }
  test::TempDir dir_;
  RecordingSink sink_;
  ScopedMessageSink scope_{&sink_};
};

TEST_F(RenderNoteTest, MixesANoteThatEndsBeforeTheOutputDoes) {
  // The note runs from 500,000 to 1,000,000 us: bytes 88200 to 176400.
  const PlannedNote note = Planned("a60.wav", 60, 500000, 1000000);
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
  EXPECT_FALSE(RenderNote(Planned("missing.wav", 60, 0, 250000), output, dir_.path()));
  // A path beyond the 263 bytes of the path buffer is never opened.
  EXPECT_FALSE(RenderNote(Planned("a60.wav", 60, 0, 250000), output, dir_.path() + "/" + std::string(260, 'd')));
  // A 24-bit sample is not taken as 16-bit samples.
  test::WriteBytes(dir_.File("deep.wav"),
                   test::WavBuilder().Fmt(1, 44100, 24).Data(std::vector<std::uint8_t>(300, 1)).Build());
  // Three channels are refused before anything else.
  test::WriteBytes(dir_.File("three.wav"), test::MakeWav(std::vector<std::int16_t>(300, 1), 3, 44100));
  EXPECT_FALSE(RenderNote(Planned("deep.wav", 60, 0, 250000), output, dir_.path()));
  EXPECT_FALSE(RenderNote(Planned("three.wav", 60, 0, 250000), output, dir_.path()));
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
  EXPECT_TRUE(RenderNote(Planned("a60.wav", 72, 0, 500000), output, dir_.path()));
  const std::vector<std::int16_t> got = Samples16(output.data);
  EXPECT_EQ(std::count(got.begin(), got.end(), 500), 22050);
  EXPECT_EQ(got[22049], 500);
  EXPECT_EQ(got[22050], 0);
}

}  // namespace
}  // namespace lirabell
