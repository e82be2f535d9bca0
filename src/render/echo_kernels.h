// The inner loop of the echo, for output samples whose dry sample and every
// echo source lie inside the input: a third of a long echoed conversion's
// work. Two forms give the same bytes: the first echo of each source looked
// up in a table of all 16-bit values, or, on processors with the wider
// vector instructions (AVX2), worked out as the source times a scale,
// truncated, several samples at a time, where that is what the table holds.
#pragma once

#include <cstdint>
#include <optional>

namespace lirabell {

// The first echo of the 16-bit value `x` worked out from the scale:
// x * scale truncated toward zero. The table form holds this for every value
// when |scale| < 1 (ShapeEcho checks each one before it offers the scale).
inline int ScaledEcho(int x, double scale) { return static_cast<int>(static_cast<double>(x) * scale); }

// Output samples [0, count) from the input samples at `from`: each the dry
// sample halved plus, for k = 1 to `taps`, the first echo of the sample k x
// `back` samples earlier divided by k, wrapped to 16 bits. `echoOf` is the
// table of first echoes indexed by value + 32768; `scale`, when set, is a
// scale that gives the table's values (the faster form is taken then). The
// output must not overlap the input. False, with nothing done, for `taps`
// outside 1 to 7.
bool EchoAllInside(int taps, const std::uint8_t* from, std::uint64_t back, std::uint64_t count,
                   const std::int16_t* echoOf, std::optional<double> scale, std::uint8_t* out);

// Whether this processor works the echo out from a scale at all; where it
// does not, the table is as quick and no scale is worth checking.
bool ScaledEchoAvailable();

// Each form on its own, for the tests that hold them to the same bytes. The
// scaled form does nothing and returns false where it is not available.
bool EchoAllInsideByTable(int taps, const std::uint8_t* from, std::uint64_t back, std::uint64_t count,
                          const std::int16_t* echoOf, std::uint8_t* out);
bool EchoAllInsideByScale(int taps, const std::uint8_t* from, std::uint64_t back, std::uint64_t count, double scale,
                          std::uint8_t* out);

}  // namespace lirabell
