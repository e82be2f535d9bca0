// Time stretch by repeating or dropping whole segments between rising zero
// crossings, in passes that each spread their changes over the sequence.
//
// Units: a sequence's length L and target T are in bytes (2 per sample) as
// the pass rule works on them; N and every index are in samples.
#include "render/time_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "platform/cp932.h"
#include "platform/memory.h"
#include "platform/messages.h"
#include "platform/byte_order.h"
#include "render/stretch_pieces.h"

namespace lirabell {
namespace {

// The largest target of one channel sequence, in bytes. An extending pass
// overshoots by less than one segment, so a sequence ends below twice its
// target and two interleaved channels below 2^32 bytes: the 32-bit length
// of a wave always holds the result. A larger target (a hostile ratio)
// leaves the sequence as it is.
constexpr double kMaxTargetBytes = 1073741823.0;  // 2^30 - 1

const std::string& NotFoundText() {
  static const std::string text = Sjis(msg::kFileNotFound);
  return text;
}

// The guard G in samples: about 18 ms, (sampleRate / 441) x 8 with integer
// division (800 at 44100 Hz).
int GuardSamples(const WaveData& wave) { return static_cast<int>(wave.sampleRate / 441 * 8); }

// T = trunc(L0 / ratio) in bytes; false when there is nothing sound to aim
// at (an empty sequence, a ratio that is no positive number, a target of 0
// or one too large to hold).
bool TargetBytes(const SampleSequence& sequence, double ratio, double& target) {
  const double start = 2.0 * static_cast<double>(sequence.size());
  if (sequence.empty() || !std::isfinite(ratio) || !(ratio > 0.0)) return false;
  target = std::trunc(start / ratio);
  return target >= 1.0 && target <= kMaxTargetBytes;
}

double LengthBytes(const SampleSequence& sequence) { return 2.0 * static_cast<double>(sequence.size()); }

// What the passes of one stretch share: the marks, their positions, and the
// sequence a repeating pass writes into (swapped with the one it read), so
// that the passes and both channels reuse the same memory.
struct PassBuffers {
  std::vector<std::uint8_t> marks;
  std::vector<std::size_t> positions;
  SampleSequence spare;
};

void ExtendChannelWith(SampleSequence& sequence, double ratio, int guard, PassBuffers& buffers);
void ReduceChannelWith(SampleSequence& sequence, double ratio, int guard, PassBuffers& buffers);
void ExtendPassWith(SampleSequence& sequence, double c, int guard, PassBuffers& buffers);
void ReducePassWith(SampleSequence& sequence, double c, int guard, PassBuffers& buffers);

using ChannelStretch = void (*)(SampleSequence&, double, int, PassBuffers&);

// The sequences one thread stretches in, kept from note to note so that a
// note's stretch works in memory already had instead of fresh pages. A
// thread that once stretched a long recording gives the room back after it.
struct StretchScratch {
  SampleSequence left;
  SampleSequence right;
  PassBuffers buffers;
};
constexpr std::size_t kScratchKeptSamples = std::size_t{1} << 20;

StretchScratch& ThreadScratch() {
  thread_local StretchScratch scratch;
  return scratch;
}

void TrimScratch(StretchScratch& scratch) {
  const auto trim = [](auto& v) {
    if (v.capacity() > kScratchKeptSamples) std::remove_reference_t<decltype(v)>().swap(v);
  };
  trim(scratch.left);
  trim(scratch.right);
  trim(scratch.buffers.marks);
  trim(scratch.buffers.positions);
  trim(scratch.buffers.spare);
}

// The even and odd 16-bit samples of interleaved pairs (left first) as two
// sequences; true when they are alike, as a mono recording made stereo has
// them (the stretch of one is then the stretch of both).
bool SplitChannels(const WaveData& source, SampleSequence& left, SampleSequence& right) {
  const std::size_t frames = source.data.size() / 4;
  left.resize(frames);
  right.resize(frames);
  bool alike = true;
  for (std::size_t i = 0; i < frames; ++i) {
    left[i] = GetSample(source.data.data() + 4 * i);
    right[i] = GetSample(source.data.data() + 4 * i + 2);
    alike &= left[i] == right[i];
  }
  return alike;
}

// As StretchSamples below, lengthening: each sequence's result is worked
// out as ranges of it (ExtendChannelPieces) and copied into the target's
// data in pieces, so that the passes never hold the lengthened samples.
void LengthenSamples(const WaveData& source, WaveData& target, double ratio, int guard, StretchScratch& scratch) {
  constexpr std::size_t kPieceSamples = 16384;
  if (source.channels == 1) {
    SampleSequence& sequence = scratch.left;
    sequence.resize(source.data.size() / 2);
    for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = GetSample(source.data.data() + 2 * i);
    const StretchPieces pieces = ExtendChannelPieces(sequence, ratio, guard);
    std::vector<std::uint8_t> bytes(2 * pieces.length);
    StretchedReader reader(sequence, pieces);
    std::vector<std::int16_t> piece(kPieceSamples);
    for (std::size_t at = 0; at < pieces.length;) {
      const std::size_t got = reader.Read(piece);
      for (std::size_t i = 0; i < got; ++i) PutSample(bytes.data() + 2 * (at + i), piece[i]);
      at += got;
    }
    target.SetData(std::move(bytes));
    return;
  }
  SampleSequence& left = scratch.left;
  SampleSequence& right = scratch.right;
  const bool alike = SplitChannels(source, left, right);
  const StretchPieces leftPieces = ExtendChannelPieces(left, ratio, guard);
  const StretchPieces rightPieces = alike ? leftPieces : ExtendChannelPieces(right, ratio, guard);
  const std::size_t n = std::min(leftPieces.length, rightPieces.length);
  std::vector<std::uint8_t> bytes(4 * n);
  StretchedReader leftReader(left, leftPieces);
  StretchedReader rightReader(right, rightPieces);
  std::vector<std::int16_t> leftPiece(kPieceSamples);
  std::vector<std::int16_t> rightPiece(kPieceSamples);
  for (std::size_t at = 0; at < n;) {
    const std::size_t want = std::min(kPieceSamples, n - at);
    leftReader.Read(std::span<std::int16_t>(leftPiece.data(), want));
    rightReader.Read(std::span<std::int16_t>(rightPiece.data(), want));
    for (std::size_t i = 0; i < want; ++i) {
      PutSample(bytes.data() + 4 * (at + i), leftPiece[i]);
      PutSample(bytes.data() + 4 * (at + i) + 2, rightPiece[i]);
    }
    at += want;
  }
  target.SetData(std::move(bytes));
}

// Mono: the whole data is one sequence. Any other channel count: the even
// and odd samples are two sequences, stretched on their own, cut to the
// shorter and interleaved again, left first. The source's samples are read,
// the result goes into `target`'s data.
void StretchSamples(const WaveData& source, WaveData& target, double ratio, ChannelStretch stretch) {
  const int guard = GuardSamples(source);
  StretchScratch& scratch = ThreadScratch();
  struct Trim {
    StretchScratch& scratch;
    ~Trim() { TrimScratch(scratch); }
  } trim{scratch};
  if (stretch == &ExtendChannelWith) {
    LengthenSamples(source, target, ratio, guard, scratch);
    return;
  }
  if (source.channels == 1) {
    SampleSequence& sequence = scratch.left;
    sequence.resize(source.data.size() / 2);
    for (std::size_t i = 0; i < sequence.size(); ++i) sequence[i] = GetSample(source.data.data() + 2 * i);
    stretch(sequence, ratio, guard, scratch.buffers);
    std::vector<std::uint8_t> bytes(2 * sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) PutSample(bytes.data() + 2 * i, sequence[i]);
    target.SetData(std::move(bytes));
    return;
  }
  SampleSequence& left = scratch.left;
  SampleSequence& right = scratch.right;
  const bool alike = SplitChannels(source, left, right);
  stretch(left, ratio, guard, scratch.buffers);
  if (alike) right = left;
  else stretch(right, ratio, guard, scratch.buffers);
  const std::size_t n = std::min(left.size(), right.size());
  std::vector<std::uint8_t> bytes(4 * n);
  for (std::size_t i = 0; i < n; ++i) {
    PutSample(bytes.data() + 4 * i, left[i]);
    PutSample(bytes.data() + 4 * i + 2, right[i]);
  }
  target.SetData(std::move(bytes));
}

// The wave is replaced only once the new samples are complete, so a buffer
// that cannot be had leaves it as it was.
void StretchWave(WaveData& wave, double ratio, ChannelStretch stretch) {
  try {
    StretchSamples(wave, wave, ratio, stretch);
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
  }
}

}  // namespace

void TimeStretch(WaveData& wave, double ratio) {
  if (wave.bitsPerSample != 16) {
    ShowMessage(NotFoundText());
    return;
  }
  if (ratio == 1.0) return;
  if (ratio < 1.0) {
    ExtendWave(wave, ratio);
  } else if (ratio > 1.0) {
    ReduceWave(wave, ratio);
  }
  // A ratio that is not a number is neither: nothing to do.
}

WaveData TimeStretched(const WaveData& source, double ratio) {
  if (source.bitsPerSample == 16 && ratio != 1.0 && (ratio < 1.0 || ratio > 1.0)) {
    WaveData stretched = FormatOf(source);
    try {
      StretchSamples(source, stretched, ratio, ratio < 1.0 ? &ExtendChannelWith : &ReduceChannelWith);
      return stretched;
    } catch (const std::bad_alloc&) {
      ReportOutOfMemory();
    }
  }
  WaveData copy = source;
  if (copy.bitsPerSample != 16) ShowMessage(NotFoundText());
  return copy;
}

void ExtendWave(WaveData& wave, double ratio) { StretchWave(wave, ratio, &ExtendChannelWith); }

void ReduceWave(WaveData& wave, double ratio) { StretchWave(wave, ratio, &ReduceChannelWith); }

void ExtendChannel(SampleSequence& sequence, double ratio, int guard) {
  PassBuffers buffers;
  ExtendChannelWith(sequence, ratio, guard, buffers);
}

void ReduceChannel(SampleSequence& sequence, double ratio, int guard) {
  PassBuffers buffers;
  ReduceChannelWith(sequence, ratio, guard, buffers);
}

void ExtendPass(SampleSequence& sequence, double c, int guard) {
  PassBuffers buffers;
  ExtendPassWith(sequence, c, guard, buffers);
}

void ReducePass(SampleSequence& sequence, double c, int guard) {
  PassBuffers buffers;
  ReducePassWith(sequence, c, guard, buffers);
}

namespace {

// The first nonzero flag in [from, end), or end: eight flags at a time, as
// marks stand hundreds of samples apart.
std::size_t NextMark(const std::uint8_t* marks, std::size_t from, std::size_t end) {
  std::size_t i = from;
  for (; i + 8 <= end; i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, marks + i, sizeof word);
    if (word != 0) break;
  }
  while (i < end && marks[i] == 0) ++i;
  return i;
}

// The positions of the nonzero flags among the first `count` of `marks`.
void FindMarks(const std::vector<std::uint8_t>& marks, std::size_t count, std::vector<std::size_t>& positions) {
  const std::size_t end = std::min(marks.size(), count);
  positions.clear();
  for (std::size_t i = NextMark(marks.data(), 0, end); i < end; i = NextMark(marks.data(), i + 1, end))
    positions.push_back(i);
}

// Two passes: every rising crossing is a candidate (a loop over independent
// samples, the sign bits of the previous and the current one), then the
// guard walks from kept mark to kept mark and clears the candidates it
// covers.
void FindCrossings(const SampleSequence& sequence, int guard, std::vector<std::uint8_t>& marks) {
  const std::size_t n = sequence.size();
  marks.resize(n);
  if (n == 0) return;
  const std::int16_t* s = sequence.data();
  std::uint8_t* m = marks.data();
  m[0] = 0;
  for (std::size_t i = 1; i < n; ++i) {
    // Previous negative (sign bit set), current not (sign bit clear).
    const auto bits = static_cast<std::uint16_t>(s[i - 1] & ~s[i]);
    m[i] = static_cast<std::uint8_t>(bits >> 15);
  }
  // A mark at i keeps the next one from standing before i + G + 1; the
  // start counts as a mark at 0. A negative guard keeps every candidate.
  const std::size_t reach = guard > 0 ? static_cast<std::size_t>(guard) : 0;
  std::size_t from = std::min(n, reach + 1);
  std::memset(m, 0, from);
  for (;;) {
    const std::size_t i = NextMark(m, from, n);
    if (i >= n) break;
    const std::size_t covered = std::min(n - 1 - i, reach);
    std::memset(m + i + 1, 0, covered);
    from = i + 1 + covered;
  }
}

void Append(SampleSequence& out, const SampleSequence& sequence, std::size_t from, std::size_t to) {
  out.insert(out.end(), sequence.begin() + static_cast<std::ptrdiff_t>(from),
             sequence.begin() + static_cast<std::ptrdiff_t>(to));
}

// The segment that starts at a taken mark runs to the next mark, or to just
// before the last sample when no mark follows; its copy goes in before the
// mark's own sample. The samples between taken marks are block copies.
void RepeatInto(const SampleSequence& sequence, const std::vector<std::size_t>& positions, double extra,
                SampleSequence& out) {
  const std::size_t n = sequence.size();
  const double count = static_cast<double>(n);
  struct Copy {
    std::size_t at;
    std::size_t length;
  };
  std::vector<Copy> copies;
  std::size_t inserted = 0;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const std::size_t i = positions[k];
    if (static_cast<double>(inserted) < std::trunc(extra / count * static_cast<double>(i))) {
      const std::size_t f = k + 1 < positions.size() ? positions[k + 1] - i : n - 1 - i;
      copies.push_back({i, f});
      inserted += f;
    }
  }
  out.clear();
  out.reserve(n + inserted);
  std::size_t done = 0;
  for (const Copy& copy : copies) {
    Append(out, sequence, done, copy.at);
    Append(out, sequence, copy.at, copy.at + copy.length);
    done = copy.at;
  }
  Append(out, sequence, done, n);
}

// A taken mark drops its sample and every one up to the next mark, which
// is kept whatever its threshold says (or to the end when none follows).
// The kept stretches move down in place as blocks.
void DropInPlace(SampleSequence& sequence, const std::vector<std::size_t>& positions, double excess) {
  const std::size_t n = sequence.size();
  const double count = static_cast<double>(n);
  std::int16_t* s = sequence.data();
  std::size_t dropped = 0;
  std::size_t kept = 0;  // Samples already in place.
  std::size_t done = 0;  // Samples already read.
  for (std::size_t k = 0; k < positions.size(); ++k) {
    const std::size_t i = positions[k];
    if (static_cast<double>(dropped) < std::trunc(excess / count * static_cast<double>(i))) {
      const std::size_t next = k + 1 < positions.size() ? positions[k + 1] : n;
      if (kept != done) std::memmove(s + kept, s + done, (i - done) * sizeof *s);
      kept += i - done;
      done = next;
      dropped += next - i;
      ++k;  // The next mark ends the cut and is kept.
    }
  }
  if (kept != done) std::memmove(s + kept, s + done, (n - done) * sizeof *s);
  kept += n - done;
  sequence.resize(kept);
}

void ExtendChannelWith(SampleSequence& sequence, double ratio, int guard, PassBuffers& buffers) {
  double target = 0.0;
  if (!TargetBytes(sequence, ratio, target)) return;
  // Every pass that goes on lengthens the sequence by at least one sample
  // and stops at the target, so the loop ends.
  for (;;) {
    const double length = LengthBytes(sequence);
    const double c = length / target;
    if (c > 1.0) break;
    ExtendPassWith(sequence, c, guard, buffers);
    const double after = LengthBytes(sequence);
    if (after <= length || after >= target) break;
  }
}

void ReduceChannelWith(SampleSequence& sequence, double ratio, int guard, PassBuffers& buffers) {
  double target = 0.0;
  if (!TargetBytes(sequence, ratio, target)) return;
  // Every pass that goes on shortens the sequence by at least one sample.
  for (;;) {
    const double length = LengthBytes(sequence);
    const double c = length / target;
    if (c < 1.0) break;
    ReducePassWith(sequence, c, guard, buffers);
    const double after = LengthBytes(sequence);
    if (after >= length || after <= target) break;
  }
}

void ExtendPassWith(SampleSequence& sequence, double c, int guard, PassBuffers& buffers) {
  const double n = static_cast<double>(sequence.size());
  const double extra = std::trunc(n / c) - n;
  if (!std::isfinite(extra)) return;
  FindCrossings(sequence, guard, buffers.marks);
  FindMarks(buffers.marks, sequence.size(), buffers.positions);
  RepeatInto(sequence, buffers.positions, extra, buffers.spare);
  sequence.swap(buffers.spare);
}

void ReducePassWith(SampleSequence& sequence, double c, int guard, PassBuffers& buffers) {
  const double n = static_cast<double>(sequence.size());
  const double excess = n - std::trunc(n / c);
  if (!std::isfinite(excess)) return;
  FindCrossings(sequence, guard, buffers.marks);
  FindMarks(buffers.marks, sequence.size(), buffers.positions);
  DropInPlace(sequence, buffers.positions, excess);
}

}  // namespace

std::vector<std::uint8_t> MarkCrossings(const SampleSequence& sequence, int guard) {
  std::vector<std::uint8_t> marks;
  FindCrossings(sequence, guard, marks);
  return marks;
}

SampleSequence RepeatSegments(const SampleSequence& sequence, const std::vector<std::uint8_t>& marks, double extra) {
  std::vector<std::size_t> positions;
  FindMarks(marks, sequence.size(), positions);
  SampleSequence out;
  RepeatInto(sequence, positions, extra, out);
  return out;
}

SampleSequence DropSegments(const SampleSequence& sequence, const std::vector<std::uint8_t>& marks, double excess) {
  std::vector<std::size_t> positions;
  FindMarks(marks, sequence.size(), positions);
  SampleSequence out = sequence;
  DropInPlace(out, positions, excess);
  return out;
}

}  // namespace lirabell
