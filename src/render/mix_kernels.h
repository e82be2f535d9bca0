// The inner loop of mixing a note into the output, in a file of its own so
// that it is built for several samples at a time.
#pragma once

#include <cstdint>

namespace lirabell {

// Adds `count` 16-bit little-endian samples from `from` to those at `into`,
// each sum wrapping around as 16-bit two's complement (32767 + 1 gives
// -32768). The two ranges must not overlap.
void AddWrapped16(std::uint8_t* into, const std::uint8_t* from, std::uint64_t count);

}  // namespace lirabell
