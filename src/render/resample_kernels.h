// The inner loop of the pitch shift's linear interpolation, for the target
// samples whose place in the source has a right neighbour: most of every
// shifted recording. Two forms give the same samples: one at a time, or, on
// processors with the wider vector instructions (AVX2), four at a time with
// the same IEEE operations in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lirabell {

// Target samples [0, count): for each i, a = i x step, k = trunc(a),
// f = a - k, and source[k] + trunc((source[k + 1] - source[k]) x f). Every
// a must lie in [0, last) for `last` the source's last index.
void ResampleInside(const std::int16_t* source, std::size_t last, double step, std::size_t count,
                    std::int16_t* target);

// Each form on its own, for the tests that hold them to the same samples.
// The wide form does nothing and returns false where it is not available or
// the source is too long for its 32-bit indices.
void ResampleInsideOneByOne(const std::int16_t* source, double step, std::size_t count, std::int16_t* target);
bool ResampleInsideWide(const std::int16_t* source, std::size_t last, double step, std::size_t count,
                        std::int16_t* target);

}  // namespace lirabell
