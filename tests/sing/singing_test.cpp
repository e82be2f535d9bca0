// The two ways of singing behind one seam: each plans its own way and sings
// the same bytes, messages and marks on any number of threads; the mix of
// one lyric per note sung behind a writer gives the samples it gives whole.
#include "sing/singing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "lyrics/lyric_song.h"
#include "platform/messages.h"
#include "support/sample_list.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;
using test::SampleList;

// A voiced recording (a 200 Hz tone with two harmonics, half a second).
std::vector<std::int16_t> Voiced() {
  std::vector<std::int16_t> wave(22050);
  for (std::size_t i = 0; i < wave.size(); ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    wave[i] = static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 200 * t) + 4000 * std::sin(2 * std::numbers::pi * 400 * t) +
                                        2000 * std::sin(2 * std::numbers::pi * 600 * t));
  }
  return wave;
}

// A song of 40 notes on あ, い, う (whose recording is missing) and a note
// without a lyric, sung with a voice of three rows.
class SingingTest : public testing::Test {
 protected:
  void SetUp() override {
    test::WriteBytes(dir_.File("a.wav"), test::MakeWav(Voiced(), 1, 44100));
    test::WriteBytes(dir_.File("i.wav"), test::MakeWav(Voiced(), 2, 22050));
    std::vector<test::NoteAt> notes;
    std::vector<test::LyricAt> lyrics;
    const char* kana[] = {"あ", "い", "う", "あい"};
    for (int n = 0; n < 40; ++n) {
      notes.push_back({n * 240, 120 + (n % 4) * 60, 55 + (n * 7) % 15});
      if (n % 5 != 4) lyrics.push_back({n * 240, J(kana[n % 4])});
    }
    song_ = test::MakeSong(notes, lyrics, 40 * 240 + 480);
  }

  ConvertOptions Options(bool natural, int jobs) const {
    ConvertOptions options;
    options.natural = natural;
    options.jobs = jobs;
    return options;
  }

  test::TempDir dir_;
  CListFile list_ = SampleList({{"a.wav", J("あ"), "60"}, {"i.wav", J("い"), "64"}, {"x.wav", J("う"), "60"}});
  Voice voice_{&list_, dir_.path(), dir_.path()};
  MidiSong song_;
};

TEST_F(SingingTest, EachWayPlansItsOwnWayAndSingsAlikeOnAnyNumberOfThreads) {
  for (const bool natural : {false, true}) {
    SCOPED_TRACE(natural);
    const Singing& singing = SingingOf(Options(natural, 1));
    EXPECT_EQ(singing.WritesBehind(), !natural);
    const SongPlan planned = singing.Plan(song_, voice_, {});
    EXPECT_TRUE(planned.planned);
    EXPECT_EQ(planned.natural, natural);
    EXPECT_EQ(planned.melodyNotes, 40);
    struct Sung {
      std::vector<std::uint8_t> bytes;
      std::vector<bool> rendered;
      std::vector<std::string> messages;
    };
    const auto sing = [&](int jobs) {
      RecordingSink sink;
      ScopedMessageSink scope(&sink);
      SongPlan plan = planned;
      WaveData output;
      EXPECT_TRUE(CreateSilentOutput(output, 44100 * 12));
      SingingOf(Options(natural, jobs)).Sing(plan, song_, output, voice_, Options(natural, jobs));
      Sung sung{output.data, {}, sink.Texts()};
      for (const PlannedLine& line : plan.lines) sung.rendered.push_back(line.rendered);
      return sung;
    };
    const Sung one = sing(1);
    const Sung three = sing(3);
    EXPECT_TRUE(three.bytes == one.bytes);
    EXPECT_EQ(three.rendered, one.rendered);
    EXPECT_EQ(three.messages, one.messages);
    // Something is sung, and the line whose recording is missing is not.
    EXPECT_NE(std::count(one.rendered.begin(), one.rendered.end(), true), 0);
    EXPECT_NE(std::count(one.rendered.begin(), one.rendered.end(), false), 0);
    EXPECT_NE(std::count(one.bytes.begin(), one.bytes.end(), 0), static_cast<std::ptrdiff_t>(one.bytes.size()));
  }
}

TEST_F(SingingTest, TheNoteMixSungBehindGivesWhatItGivesWholeAndSettlesToTheEnd) {
  const ConvertOptions options = Options(false, 2);
  const Singing& singing = SingingOf(options);
  const SongPlan planned = singing.Plan(song_, voice_, {});
  RecordingSink sink;
  ScopedMessageSink scope(&sink);
  SongPlan whole = planned;
  WaveData output;
  ASSERT_TRUE(CreateSilentOutput(output, 44100 * 12));
  singing.Sing(whole, song_, output, voice_, options);
  const std::vector<std::string> wholeMessages = sink.Texts();

  sink.entries.clear();
  SongPlan behind = planned;
  std::vector<std::uint8_t> samples(output.data.size(), 0);
  std::vector<std::size_t> told;
  singing.SingBehind(behind, samples, voice_, options, [&told](std::size_t bytes) { told.push_back(bytes); });
  EXPECT_TRUE(samples == output.data);
  EXPECT_EQ(sink.Texts(), wholeMessages);
  for (std::size_t n = 0; n < whole.lines.size(); ++n) EXPECT_EQ(behind.lines[n].rendered, whole.lines[n].rendered);
  ASSERT_FALSE(told.empty());
  EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
  EXPECT_EQ(told.back(), samples.size());
}

}  // namespace
}  // namespace lirabell
