/*
 * Turns a shifted stereo recording into two channel sequences with their stretch ranges, then
 * plays those ranges into the output in bounded pieces. Lengthen splits the interleaved samples
 * and finds the ranges once. AddLengthened only reads that result: it keeps its own readers and
 * buffers, interleaves each piece again and sums it with wrapping.
 */
#include "render/long_note_mix.h"

#include <algorithm>
#include <vector>

#include "platform/byte_order.h"
#include "render/mix_kernels.h"

namespace lirabell {

bool IsLongNote(const NoteSpan& span) {
  return span.length >= kLongNoteBytes;
}

std::optional<LengthenedNote> Lengthen(std::shared_ptr<const WaveData> source, std::uint32_t length) {
  // A length of 0 is refused here, before it becomes the divisor of the ratio.
  if (!source || source->bitsPerSample != 16 || source->channels != 2 || length == 0) return std::nullopt;
  // The ratio TimeStretched is given (SampleCache::MakePrepared).
  const double ratio = static_cast<double>(source->length) / static_cast<double>(length);
  if (!(ratio < 1.0)) return std::nullopt;
  LengthenedNote note;
  const std::size_t frames = source->data.size() / 4;
  note.left.resize(frames);
  note.right.resize(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    note.left[i] = GetSample(source->data.data() + 4 * i);
    note.right[i] = GetSample(source->data.data() + 4 * i + 2);
  }
  // The guard of time_stretch.cpp.
  const int guard = static_cast<int>(source->sampleRate / 441 * 8);
  // At 44100 Hz the guard is 44100 / 441 * 8 = 800.
  note.leftPieces = ExtendChannelPieces(note.left, ratio, guard);
  note.rightPieces = ExtendChannelPieces(note.right, ratio, guard);
  note.frames = std::min(note.leftPieces.length, note.rightPieces.length);
  // Moved last, because the samples, the length and the sample rate above are all read through
  // source.
  note.source = std::move(source);
  return note;
}

void AddLengthened(const LengthenedNote& note, std::span<std::uint8_t> output, std::uint32_t len, std::uint32_t s,
                   const std::function<void(std::size_t)>& added) {
  // As AddNote: the note's length or the whole frames the sample holds,
  // never past the output's end.
  const std::uint64_t sampleBytes = 4 * static_cast<std::uint64_t>(note.frames);
  const auto sampleLength = static_cast<std::uint32_t>(sampleBytes);
  std::uint64_t n = len <= sampleLength ? len : (sampleLength & ~std::uint32_t{3});
  n = std::min<std::uint64_t>(n, sampleBytes);
  if (s >= output.size()) return;
  n = std::min<std::uint64_t>(n, output.size() - s);
  // One reader a channel for the whole note: each Read goes on from the one before, so the pieces
  // have to be read in order.
  StretchedReader left(note.left, note.leftPieces);
  StretchedReader right(note.right, note.rightPieces);
  constexpr std::size_t kFrames = kLongNotePieceBytes / 4;
  std::vector<std::int16_t> leftPiece(kFrames), rightPiece(kFrames);
  std::vector<std::uint8_t> bytes(kLongNotePieceBytes);
  for (std::uint64_t at = 0; at < n;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kLongNotePieceBytes, n - at));
    // Rounded up so that a partial frame is still read whole: 6 bytes take 2 frames, of which
    // count / 2 = 3 samples are added.
    const std::size_t frames = (count + 3) / 4;
    left.Read(std::span<std::int16_t>(leftPiece.data(), frames));
    right.Read(std::span<std::int16_t>(rightPiece.data(), frames));
    for (std::size_t i = 0; i < frames; ++i) {
      PutSample(bytes.data() + 4 * i, leftPiece[i]);
      PutSample(bytes.data() + 4 * i + 2, rightPiece[i]);
    }
    AddWrapped16(output.data() + s + at, bytes.data(), count / 2);
    // Moved on before the call, so that the callback gets the end of the finished piece.
    at += count;
    if (added) added(s + at);
  }
}

}  // namespace lirabell
