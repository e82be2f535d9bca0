// Lengthening passes over a list of the source's ranges. Every step is the
// one time_stretch.cpp takes over the samples (the same rising crossings,
// the same guard walk, the same thresholds in the same double arithmetic);
// only where a sample is found differs: at a position of the sequence
// inside a range, the sample and the one before it are the source's, so a
// crossing there is the source's own crossing; at the first position of a
// range the sample before is the last one of the range before.
#include "render/stretch_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lirabell {
namespace {

// As time_stretch.cpp: no target beyond 2^30 - 1 bytes per channel.
constexpr double kMaxTargetBytes = 1073741823.0;

double LengthBytes(std::size_t samples) { return 2.0 * static_cast<double>(samples); }

bool Rising(std::int16_t before, std::int16_t at) {
  return (static_cast<std::uint16_t>(before & ~at) >> 15) != 0;
}

// next[o]: the first rising crossing of the source at o or after (a
// crossing at o: the sample before o negative, o's not), or the source's
// length when none follows. A source that is lengthened at all is shorter
// than its target, below 2^29 samples.
std::vector<std::uint32_t> NextCrossings(const SampleSequence& source) {
  const std::size_t n = source.size();
  std::vector<std::uint32_t> next(n + 1, static_cast<std::uint32_t>(n));
  for (std::size_t o = n; o-- > 1;)
    next[o] = Rising(source[o - 1], source[o]) ? static_cast<std::uint32_t>(o) : next[o + 1];
  if (n > 0) next[0] = next[std::min<std::size_t>(1, n)];
  return next;
}

// One pass's sequence: its ranges and where each starts in it.
class Sequence {
 public:
  Sequence(const SampleSequence& source, const std::vector<std::uint32_t>& next, const StretchPieces& pieces)
      : source_(source), next_(next), pieces_(pieces) {
    starts_.reserve(pieces.ranges.size());
    std::size_t at = 0;
    for (const SourceRange& range : pieces.ranges) {
      starts_.push_back(at);
      at += range.length;
    }
  }

  // The first rising crossing at `from` or after, looking from range `k`
  // on (the range that holds `from`, or one before it); n when none.
  std::size_t CrossingFrom(std::size_t from, std::size_t& k) const {
    const std::size_t n = pieces_.length;
    while (k < starts_.size() && from < n) {
      const SourceRange& range = pieces_.ranges[k];
      const std::size_t start = starts_[k];
      if (from >= start + range.length) {
        ++k;
        continue;
      }
      std::size_t at = from;
      if (at == start) {
        // The sample before is the last of the range before.
        if (k > 0) {
          const SourceRange& before = pieces_.ranges[k - 1];
          if (Rising(source_[before.from + before.length - 1], source_[range.from])) return at;
        }
        ++at;
        if (at >= start + range.length) {
          ++k;
          from = at;
          continue;
        }
      }
      const std::size_t found = next_[range.from + (at - start)];
      if (found < range.from + range.length) return start + (found - range.from);
      from = start + range.length;
      ++k;
    }
    return n;
  }

  // Appends samples [from, to) of this sequence to `out` as ranges, a
  // range that goes on where the last one ended joined to it.
  void Slice(std::size_t from, std::size_t to, StretchPieces& out) const {
    if (from >= to) return;
    std::size_t k = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), from) - starts_.begin()) - 1;
    while (from < to) {
      const SourceRange& range = pieces_.ranges[k];
      const std::size_t offset = from - starts_[k];
      const std::size_t length = std::min(range.length - offset, to - from);
      const std::size_t begin = range.from + offset;
      if (!out.ranges.empty() && out.ranges.back().from + out.ranges.back().length == begin)
        out.ranges.back().length += length;
      else
        out.ranges.push_back({begin, length});
      out.length += length;
      from += length;
      ++k;
    }
  }

 private:
  const SampleSequence& source_;
  const std::vector<std::uint32_t>& next_;
  const StretchPieces& pieces_;
  std::vector<std::size_t> starts_;
};

// One lengthening pass (ExtendPass with c = current length / target).
StretchPieces ExtendPiecesPass(const SampleSequence& source, const std::vector<std::uint32_t>& next,
                               const StretchPieces& pieces, double c, int guard) {
  const std::size_t size = pieces.length;
  const double n = static_cast<double>(size);
  const double extra = std::trunc(n / c) - n;
  if (!std::isfinite(extra)) return pieces;
  const Sequence sequence(source, next, pieces);
  // The kept marks: the first crossing beyond the guard from the start,
  // then each first one more than G samples after the mark before.
  const std::size_t reach = guard > 0 ? static_cast<std::size_t>(guard) : 0;
  std::vector<std::size_t> positions;
  std::size_t k = 0;
  for (std::size_t from = std::min(size, reach + 1); from < size;) {
    const std::size_t i = sequence.CrossingFrom(from, k);
    if (i >= size) break;
    positions.push_back(i);
    from = i + 1 + std::min(size - 1 - i, reach);
  }
  // The segments repeated, as RepeatInto takes them.
  StretchPieces out;
  std::size_t inserted = 0;
  std::size_t done = 0;
  for (std::size_t m = 0; m < positions.size(); ++m) {
    const std::size_t i = positions[m];
    if (static_cast<double>(inserted) < std::trunc(extra / n * static_cast<double>(i))) {
      const std::size_t f = m + 1 < positions.size() ? positions[m + 1] - i : size - 1 - i;
      sequence.Slice(done, i, out);
      sequence.Slice(i, i + f, out);
      done = i;
      inserted += f;
    }
  }
  sequence.Slice(done, size, out);
  return out;
}

}  // namespace

StretchPieces ExtendChannelPieces(const SampleSequence& source, double ratio, int guard) {
  StretchPieces pieces;
  if (!source.empty()) pieces.ranges.push_back({0, source.size()});
  pieces.length = source.size();
  const double start = LengthBytes(source.size());
  if (source.empty() || !std::isfinite(ratio) || !(ratio > 0.0)) return pieces;
  const double target = std::trunc(start / ratio);
  if (!(target >= 1.0 && target <= kMaxTargetBytes)) return pieces;
  const std::vector<std::uint32_t> next = NextCrossings(source);
  for (;;) {
    const double length = LengthBytes(pieces.length);
    const double c = length / target;
    if (c > 1.0) break;
    pieces = ExtendPiecesPass(source, next, pieces, c, guard);
    const double after = LengthBytes(pieces.length);
    if (after <= length || after >= target) break;
  }
  return pieces;
}

std::size_t StretchedReader::Read(std::span<std::int16_t> out) {
  std::size_t done = 0;
  while (done < out.size() && range_ < pieces_.ranges.size()) {
    const SourceRange& range = pieces_.ranges[range_];
    const std::size_t count = std::min(range.length - within_, out.size() - done);
    std::memcpy(out.data() + done, source_.data() + range.from + within_, count * sizeof(std::int16_t));
    done += count;
    within_ += count;
    if (within_ == range.length) {
      ++range_;
      within_ = 0;
    }
  }
  return done;
}

}  // namespace lirabell
