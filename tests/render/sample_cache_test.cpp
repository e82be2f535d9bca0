#include "render/sample_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "render/note_render.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

using test::J;

// Notes that read good, missing and unusable files, at several pitches and
// lengths, each asked for more than once.
std::vector<PlannedNote> Notes() {
  struct Row {
    const char* file;
    int note;
    int sampleNote;
    std::int64_t startUs, endUs;
  };
  const Row rows[] = {
      {"tone.wav", 60, 60, 0, 100000},      {"missing.wav", 60, 60, 100000, 200000},
      {"tone.wav", 67, 60, 200000, 300000}, {"deep.wav", 60, 60, 300000, 400000},
      {"tone.wav", 67, 60, 400000, 500000}, {"three.wav", 62, 60, 500000, 650000},
      {"tone.wav", 48, 60, 650000, 700000}, {"missing.wav", 61, 60, 700000, 800000},
      {"tone.wav", 60, 60, 800000, 900000}, {"deep.wav", 64, 60, 900000, 950000},
      {"tone.wav", 48, 60, 950000, 1000000}, {"three.wav", 62, 60, 1000000, 1150000},
  };
  std::vector<PlannedNote> notes;
  for (const Row& row : rows) {
    PlannedNote note;
    note.note = row.note;
    note.sampleNote = row.sampleNote;
    note.sampleFile = row.file;
    note.haveSample = true;
    note.startUs = row.startUs;
    note.endUs = row.endUs;
    notes.push_back(note);
  }
  return notes;
}

TEST(SampleCache, ReusedSamplesGiveTheBytesAndMessagesOfFreshOnes) {
  test::TempDir dir;
  std::vector<std::int16_t> tone(30000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
  test::WriteBytes(dir.File("tone.wav"), test::MakeWav(tone, 1, 44100));
  test::WriteBytes(dir.File("deep.wav"),
                   test::WavBuilder().Fmt(1, 44100, 24).Data(std::vector<std::uint8_t>(300, 1)).Build());
  test::WriteBytes(dir.File("three.wav"), test::MakeWav(std::vector<std::int16_t>(300, 1), 3, 44100));

  auto render = [&](bool shared, std::size_t budget) {
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    WaveData output = test::MakeWaveData16(std::vector<std::int16_t>(2 * 44100 * 2, 0), 2);
    SampleCache cache(dir.path(), budget);
    std::vector<bool> rendered;
    for (const PlannedNote& note : Notes()) {
      if (shared) {
        rendered.push_back(RenderNote(note, output, cache));
      } else {
        SampleCache fresh(dir.path());
        rendered.push_back(RenderNote(note, output, fresh));
      }
    }
    return std::make_tuple(output.data, sink.Texts(), rendered);
  };
  const auto fresh = render(false, kSampleCacheBudgetBytes);
  EXPECT_EQ(std::get<1>(fresh).size(), 8u);  // two for each 24-bit note, one for each other unusable one
  EXPECT_EQ(std::count(std::get<2>(fresh).begin(), std::get<2>(fresh).end(), true), 6);
  // One cache for all notes, with room for everything and with room for
  // nothing (every entry dropped as soon as the next is made).
  EXPECT_EQ(render(true, kSampleCacheBudgetBytes), fresh);
  EXPECT_EQ(render(true, 0), fresh);

  // The same notes, repeated past one window, made ahead on 1 to 4 threads.
  std::vector<PlannedNote> many;
  for (int round = 0; round < 12; ++round)
    for (PlannedNote note : Notes()) {
      note.startUs += round * 1150000;
      note.endUs += round * 1150000;
      note.note += round % 3;
      many.push_back(note);
    }
  auto renderMany = [&](int jobs, bool oneByOne) {
    RecordingSink sink;
    ScopedMessageSink scope(&sink);
    WaveData output = test::MakeWaveData16(std::vector<std::int16_t>(15 * 44100 * 2, 0), 2);
    SampleCache cache(dir.path());
    std::vector<bool> rendered;
    if (oneByOne) {
      for (const PlannedNote& note : many) rendered.push_back(RenderNote(note, output, cache));
    } else {
      rendered = RenderNotes(many, output, cache, jobs);
    }
    return std::make_tuple(output.data, sink.Texts(), rendered);
  };
  const auto oneByOne = renderMany(1, true);
  EXPECT_EQ(std::get<1>(oneByOne).size(), 12u * 8u);
  for (int jobs : {1, 2, 4}) EXPECT_EQ(renderMany(jobs, false), oneByOne) << jobs << " jobs";
}

// With the notes foreseen, a shifted or stretched entry stays while a later
// note asks for it and goes with the last one; the mix is the same.
TEST(SampleCache, ForeseenEntriesGoWithTheLastNoteThatUsesThem) {
  test::TempDir dir;
  std::vector<std::int16_t> tone(30000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
  test::WriteBytes(dir.File("tone.wav"), test::MakeWav(tone, 1, 44100));
  const std::size_t decodedBytes = tone.size() * 4;  // at half level, stereo
  std::vector<PlannedNote> notes = Notes();
  notes.resize(9);
  for (PlannedNote& note : notes) note.sampleFile = "tone.wav";
  // Notes 0, 1, 3 and 8 ask for the same entry (no shift, 0.1 s), notes 2
  // and 4 for the same shift and length; notes 5 to 7 are one of a kind.
  auto render = [&](bool foresee) {
    WaveData output = test::MakeWaveData16(std::vector<std::int16_t>(2 * 44100 * 2, 0), 2);
    SampleCache cache(dir.path());
    if (foresee) cache.Foresee(notes, output.data.size());
    std::vector<std::size_t> held;
    for (const PlannedNote& note : notes) {
      EXPECT_TRUE(RenderNote(note, output, cache));
      held.push_back(cache.heldBytes());
    }
    return std::make_pair(output.data, held);
  };
  const auto [kept, keptHeld] = render(false);
  const auto [dropped, droppedHeld] = render(true);
  EXPECT_EQ(dropped, kept);
  EXPECT_GT(keptHeld.back(), keptHeld[0]);
  EXPECT_GT(droppedHeld[0], decodedBytes);
  EXPECT_GT(droppedHeld[2], droppedHeld[0]);
  EXPECT_EQ(droppedHeld[3], droppedHeld[2]);
  for (std::size_t n : {1u, 4u, 5u, 6u, 7u}) EXPECT_EQ(droppedHeld[n], droppedHeld[0]) << "after note " << n;
  EXPECT_EQ(droppedHeld[8], decodedBytes);
}

// The positions RenderNotes tells as settled only grow, end at the output's
// size, and nothing is added below one after it is told: the bytes below it
// are then those of the finished output. Two recordings of different rates
// (the second's notes land at half their times' places), the second first
// sung in a later window than the first, and notes that do not come in the
// order of their times. The recordings are read ahead, so the first
// position is told after the first window, long before the second recording
// is sung; a recording that cannot be read (c.wav, first sung late) shows
// its message where it is first sung, as without the reading ahead.
TEST(SampleCache, NothingIsMixedBelowAPositionToldSettled) {
  test::TempDir dir;
  std::vector<std::int16_t> tone(6000);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
  test::WriteBytes(dir.File("a.wav"), test::MakeWav(tone, 1, 44100));
  test::WriteBytes(dir.File("b.wav"), test::MakeWav(tone, 2, 22050));
  test::WriteBytes(dir.File("c.wav"), std::vector<std::uint8_t>{'R', 'I', 'F', 'F'});
  std::vector<PlannedNote> notes;
  for (int i = 0; i < 300; ++i) {
    PlannedNote note;
    note.note = 60 + i % 7;
    note.sampleNote = 60;
    note.sampleFile = i == 250 ? "c.wav" : i >= 100 && i % 3 == 0 ? "b.wav" : "a.wav";
    note.haveSample = true;
    // Every fifth note starts a little before the one before it.
    note.startUs = i * 20000 - (i % 5 == 4 ? 30000 : 0);
    note.endUs = note.startUs + 15000 + (i % 4) * 5000;
    notes.push_back(note);
  }
  WaveData output = test::MakeWaveData16(std::vector<std::int16_t>(7 * 44100 * 2, 0), 2);
  SampleCache cache(dir.path());
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> told;
  RecordingSink toldSink;
  {
    ScopedMessageSink installed(&toldSink);
    RenderNotes(notes, output, cache, 2, [&](std::size_t settled) {
      told.emplace_back(settled, std::vector<std::uint8_t>(output.data.begin(), output.data.begin() + settled));
    });
  }
  ASSERT_GE(told.size(), 2u);
  EXPECT_EQ(told.back().first, output.data.size());
  // Told after the first window of 64 notes, 20 ms apart.
  EXPECT_GT(told.front().first, 0u);
  EXPECT_LT(told.front().first, std::size_t{70} * 20 * 441 / 10 * 4);
  for (std::size_t k = 0; k < told.size(); ++k) {
    if (k > 0) {
      EXPECT_GT(told[k].first, told[k - 1].first);
    }
    EXPECT_TRUE(std::equal(told[k].second.begin(), told[k].second.end(), output.data.begin())) << "told " << k;
  }
  WaveData alone = test::MakeWaveData16(std::vector<std::int16_t>(7 * 44100 * 2, 0), 2);
  SampleCache fresh(dir.path());
  RecordingSink aloneSink;
  {
    ScopedMessageSink installed(&aloneSink);
    RenderNotes(notes, alone, fresh, 1);
  }
  EXPECT_EQ(alone.data, output.data);
  EXPECT_FALSE(aloneSink.Texts().empty());
  EXPECT_EQ(toldSink.Texts(), aloneSink.Texts());
}

// A recording bigger than the whole budget is read once for a window of
// notes however many threads there are: one thread does not read it again
// for every note (the shifts and stretches it makes drop it).
TEST(SampleCache, ARecordingOverTheBudgetIsNotReadAgainPerNote) {
  test::TempDir dir;
  test::WriteBytes(dir.File("big.wav"), test::MakeWav(std::vector<std::int16_t>(20000, 100), 1, 44100));
  std::vector<PlannedNote> notes;
  for (int i = 0; i < 20; ++i) {
    PlannedNote note;
    note.note = 60 + i % 5;
    note.sampleNote = 60;
    note.sampleFile = "big.wav";
    note.haveSample = true;
    note.startUs = i * 100000;
    note.endUs = note.startUs + 50000 + (i % 4) * 10000;
    notes.push_back(note);
  }
  for (int jobs : {1, 2}) {
    SCOPED_TRACE(std::to_string(jobs) + " jobs");
    WaveData output = test::MakeWaveData16(std::vector<std::int16_t>(3 * 44100 * 2, 0), 2);
    SampleCache cache(dir.path(), 1000);  // far less than the recording's 80,000 bytes
    const std::vector<bool> rendered = RenderNotes(notes, output, cache, jobs);
    EXPECT_EQ(std::count(rendered.begin(), rendered.end(), true), 20);
    EXPECT_EQ(cache.filesRead(), 1u);
  }
}

}  // namespace
}  // namespace lirabell
