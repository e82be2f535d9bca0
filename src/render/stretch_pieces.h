// Lengthening a channel as ExtendChannel does, worked out over ranges of
// the source instead of over samples: a lengthening pass only repeats
// stretches of what it reads, so after every pass the sequence is still a
// run of the source's own ranges. What is held is the source, its crossing
// table and the list of ranges (one or two ranges per repeated segment of
// at least G + 1 samples), not the lengthened samples of every pass; the
// samples are copied out only at the end, in pieces of any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "render/time_stretch.h"

namespace lirabell {

// Samples [from, from + length) of the source.
struct SourceRange {
  std::size_t from = 0;
  std::size_t length = 0;
};

// The lengthened channel: its ranges of the source, in order.
struct StretchPieces {
  std::vector<SourceRange> ranges;
  std::size_t length = 0;  // samples, the sum of the ranges' lengths
};

// The ranges that make up ExtendChannel(source, ratio, guard)'s result:
// the same passes, marks and thresholds (the same arithmetic), so the
// samples are the same. A ratio that changes nothing gives the source as
// one range.
StretchPieces ExtendChannelPieces(const SampleSequence& source, double ratio, int guard);

// Reads a lengthened channel from the start, piece after piece.
class StretchedReader {
 public:
  StretchedReader(const SampleSequence& source, const StretchPieces& pieces) : source_(source), pieces_(pieces) {}
  // The next out.size() samples (fewer at the end); how many were read.
  std::size_t Read(std::span<std::int16_t> out);

 private:
  const SampleSequence& source_;
  const StretchPieces& pieces_;
  std::size_t range_ = 0;   // the range being read
  std::size_t within_ = 0;  // samples of it already read
};

}  // namespace lirabell
