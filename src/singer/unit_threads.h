// The legato units sung on several threads into one mix. Each unit is sung
// into a buffer of its own and the buffers are added to the mix in unit
// order by the calling thread, so every sample of the mix gets the same
// additions in the same order as when one thread sings the units one after
// another into it: the same bytes on any number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "singer/voice_line.h"

namespace lirabell::singer {

// A unit longer than this (samples) is sung straight into the mix by the
// calling thread in its turn, so that no buffer grows with a note's length;
// and the threads sing at most kUnitsAhead units per thread past the last
// one added, so that what they hold stays bounded whatever the song.
inline constexpr std::int64_t kLongUnitSamples = std::int64_t{1} << 20;
inline constexpr std::size_t kUnitsAhead = 4;

// Adds unit `u` into `target`, whose first sample is sample `origin` of the mix.
using UnitSinger = std::function<void(std::size_t u, std::span<float> target, std::int64_t origin)>;

// Sings every unit with an end after its begin into `mix` through `sing`, on
// `jobs` threads (the calling thread one of them; 1: the calling thread
// alone, in order). `added(u)` is called on the calling thread after unit u
// is in the mix (for every unit, in order). `stop()` (asked on any thread)
// ends the work before the next unit; returns false then, with the mix
// holding some of the units.
bool SingUnitsInOrder(const std::vector<SungUnit>& units, std::vector<float>& mix, int jobs, const UnitSinger& sing,
                      const std::function<void(std::size_t u)>& added, const std::function<bool()>& stop);

}  // namespace lirabell::singer
