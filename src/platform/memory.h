// Blocks of memory that may not be had: every module and the signal kernels
// take them through here, so that a failed allocation always ends in the
// same out-of-memory message instead of an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lirabell {

// A zero-filled block of `count` bytes in `out`. When it cannot be had, shows
// GENE 0x01000002 and returns false with `out` empty.
bool AllocZeroed(std::vector<std::uint8_t>& out, std::size_t count);

// Tells the system that the `bytes` bytes from `at`, not touched yet, are
// one large block worked on as a whole, so that it may back them with large
// pages: a 50 MB output then takes a few dozen page faults instead of
// thirteen thousand. Only a hint: nothing changes where the system has none.
void AdviseLargeBlock(void* at, std::size_t bytes);

// Asks the allocator to keep what is freed for the next allocations instead
// of handing it back to the system at once: a conversion frees and allocates
// a few MiB of note samples again and again, and memory handed back is paid
// for once more in page faults when it is had again. Blocks of several MiB
// (the output) still come from the system and go back to it. Only a hint:
// nothing changes where the allocator has no such settings.
void KeepFreedMemory();

// Shows the out-of-memory message (GENE 0x01000002, system-modal), as
// AllocZeroed does when it cannot get its block.
void ReportOutOfMemory();

}  // namespace lirabell
