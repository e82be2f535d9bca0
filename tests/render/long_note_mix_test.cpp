#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "render/long_note_mix.h"
#include "render/note_render.h"
#include "render/sample_cache.h"
#include "render/time_stretch.h"
#include "support/test_support.h"
#include "support/wav_fixture.h"

namespace lirabell {
namespace {

// A stereo recording of `frames` frames: a tone on the left, another with
// silence in its middle on the right, so the channels lengthen apart.
std::shared_ptr<const WaveData> Recording(std::size_t frames) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i);
    samples.push_back(static_cast<std::int16_t>(9000 * std::sin(t * 0.021) + 3000 * std::sin(t * 0.13)));
    samples.push_back(i > frames / 3 && i < frames / 2 ? 0 : static_cast<std::int16_t>(7000 * std::sin(t * 0.047)));
  }
  return std::make_shared<const WaveData>(test::MakeWaveData16(samples, 2));
}

// A long note added piece by piece gives the output the bytes its whole
// stretched sample gives (sums wrapping round over what the output held),
// whether the note fits the output, runs past its end or starts beyond it,
// and is longer or shorter than what its stretch reaches.
TEST(LongNoteMix, AddsTheBytesOfTheWholeStretchedSample) {
  struct Case {
    std::size_t frames;    // the recording's
    std::uint32_t length;  // the note's, in bytes (what it is stretched to)
    std::uint32_t len;     // bytes the note covers in the output
    std::uint32_t start;
    std::size_t outputBytes;
  };
  const std::uint32_t piece = kLongNotePieceBytes;
  const Case cases[] = {
      {22050, 3 * piece, 3 * piece, 0, 3 * piece + 4000},
      {22050, 3 * piece + 4, 3 * piece + 4, 400, 4 * piece},
      {20000, 2 * piece + 1000, 2 * piece + 1000, 8, 2 * piece + 100},  // runs past the output's end
      {20000, 2 * piece, 2 * piece + 4096, 0, 3 * piece},               // longer than its stretch
      {30000, piece - 4, piece - 4, 12, piece + 64},                     // less than one piece
      {22050, 5 * piece, 5 * piece, 0, 1000},                            // starts beyond the output
      {2, 2 * piece, 2 * piece, 0, 3 * piece},                           // two frames: nothing to repeat
  };
  std::mt19937 random(7);
  for (const Case& c : cases) {
    const std::shared_ptr<const WaveData> source = Recording(c.frames);
    std::vector<std::uint8_t> held(c.outputBytes);
    for (auto& b : held) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> whole = held;
    const WaveData stretched =
        TimeStretched(*source, static_cast<double>(source->length) / static_cast<double>(c.length));
    AddNote(stretched, std::span<std::uint8_t>(whole), c.len, c.start);

    const std::optional<LengthenedNote> note = Lengthen(source, c.length);
    ASSERT_TRUE(note) << c.frames << " " << c.length;
    std::vector<std::uint8_t> pieces = held;
    std::vector<std::size_t> told;
    AddLengthened(*note, std::span<std::uint8_t>(pieces), c.len, c.start,
                  [&told](std::size_t bytes) { told.push_back(bytes); });
    EXPECT_EQ(pieces, whole) << c.frames << " " << c.length << " " << c.start;
    // Piece after piece, never more than a piece at a time, ending where
    // the note ends in the output.
    std::size_t before = c.start;
    for (std::size_t bytes : told) {
      EXPECT_GT(bytes, before);
      EXPECT_LE(bytes - before, kLongNotePieceBytes);
      before = bytes;
    }
    if (c.start < c.outputBytes) {
      const std::size_t end = std::min<std::size_t>({c.start + std::size_t{c.len}, c.outputBytes,
                                                     c.start + std::size_t{stretched.length}});
      EXPECT_EQ(before, end) << c.frames << " " << c.length;
    } else {
      EXPECT_TRUE(told.empty());
    }
  }
}

// Only a lengthening of 16-bit stereo goes piece by piece; the rest is
// stretched whole as before.
TEST(LongNoteMix, LeavesWhatIsNotLengthenedToTheWholeStretch) {
  const std::shared_ptr<const WaveData> source = Recording(1000);
  EXPECT_FALSE(Lengthen(source, 4000));      // as long as the recording
  EXPECT_FALSE(Lengthen(source, 2000));      // shorter
  EXPECT_FALSE(Lengthen(nullptr, 8000));
  EXPECT_FALSE(Lengthen(std::make_shared<const WaveData>(test::MakeWaveData16(std::vector<std::int16_t>(1000), 1)),
                        8000));
  EXPECT_TRUE(Lengthen(source, 8000));
  EXPECT_TRUE(IsLongNote(NoteSpan{0, kLongNoteBytes, 0}));
  EXPECT_FALSE(IsLongNote(NoteSpan{0, kLongNoteBytes - 4, 0}));
}

// Long notes told settled as they are added: nothing before a position
// told changes afterwards (a note that starts inside a long one, short
// notes between, a long note after a later-starting short one in its
// window), and the output is the same on one and two threads, told or not.
TEST(LongNoteMix, WhatIsToldSettledDuringALongNoteStaysAsItWas) {
  test::TempDir dir;
  std::vector<std::int16_t> tone(6000);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(4000 * std::sin(static_cast<double>(i) * 0.05));
  test::WriteBytes(dir.File("a.wav"), test::MakeWav(tone, 1, 44100));
  std::vector<PlannedNote> notes;
  const auto add = [&notes](std::int64_t startMs, std::int64_t endMs, int key) {
    PlannedNote note;
    note.note = key;
    note.sampleNote = 60;
    note.sampleFile = "a.wav";
    note.haveSample = true;
    note.startUs = startMs * 1000;
    note.endUs = endMs * 1000;
    notes.push_back(note);
  };
  add(0, 60000, 60);       // long
  add(1000, 1500, 62);     // short, inside it
  add(50000, 115000, 58);  // long, starting inside the first
  for (int i = 0; i < 70; ++i) add(116000 + i * 300, 116200 + i * 300, 60 + i % 5);
  add(140000, 150000, 60);  // short, starting after the long note that follows it
  add(137000, 190000, 64);  // long
  const std::size_t bytes = std::size_t{200} * 44100 * 4;
  WaveData told = test::MakeWaveData16(std::vector<std::int16_t>(bytes / 2, 0), 2);
  std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> pieces;
  std::size_t before = 0;
  SampleCache cache(dir.path());
  RenderNotes(notes, told, cache, 2, [&](std::size_t settled) {
    if (settled <= before) return;
    pieces.emplace_back(before, std::vector<std::uint8_t>(told.data.begin() + static_cast<std::ptrdiff_t>(before),
                                                          told.data.begin() + static_cast<std::ptrdiff_t>(settled)));
    before = settled;
  });
  EXPECT_EQ(before, bytes);
  // Told piece by piece through the second and last long notes (the first
  // waits for the short note that starts inside it), not window by window.
  EXPECT_GT(pieces.size(), 15u);
  for (const auto& [at, piece] : pieces)
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), told.data.begin() + static_cast<std::ptrdiff_t>(at))) << at;
  for (int jobs : {1, 2}) {
    WaveData alone = test::MakeWaveData16(std::vector<std::int16_t>(bytes / 2, 0), 2);
    SampleCache fresh(dir.path());
    RenderNotes(notes, alone, fresh, jobs);
    EXPECT_TRUE(alone.data == told.data) << jobs << " jobs";
  }
}

}  // namespace
}  // namespace lirabell
