// A long note added from the ranges of its recording (stretch_pieces.h)
// piece by piece, instead of from its whole stretched sample: for the plain
// mix (16-bit sums wrapping round) the output gets the same bytes, and what
// the note holds beside the output is its shifted recording and its list
// of ranges, not its stretched samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "render/note_render.h"
#include "render/stretch_pieces.h"
#include "render/wave_data.h"

namespace lirabell {

// Notes of at least this many output bytes (about 48 s at 44.1 kHz stereo)
// are added piece by piece when they are lengthened.
inline constexpr std::uint32_t kLongNoteBytes = 8u << 20;
// Output bytes added at a time.
inline constexpr std::size_t kLongNotePieceBytes = 1u << 20;

bool IsLongNote(const NoteSpan& span);

// A recording (16-bit stereo, already shifted) lengthened to a note: its
// channels and the ranges of each.
struct LengthenedNote {
  std::shared_ptr<const WaveData> source;
  SampleSequence left, right;
  StretchPieces leftPieces, rightPieces;
  std::size_t frames = 0;  // the shorter channel's length: the stretched sample's frames
};

// nullopt when TimeStretched would not lengthen `source` to `length` bytes
// by two sequences (a ratio of 1 or more, another depth or channel count):
// such a note is added from its stretched sample.
std::optional<LengthenedNote> Lengthen(std::shared_ptr<const WaveData> source, std::uint32_t length);

// What AddNote(stretched sample, output, len, s) adds, kLongNotePieceBytes
// at a time; after each piece `added` (when given) learns how far into the
// output the note is complete.
void AddLengthened(const LengthenedNote& note, std::span<std::uint8_t> output, std::uint32_t len, std::uint32_t s,
                   const std::function<void(std::size_t)>& added = {});

}  // namespace lirabell
