// Blocks of memory that may not be had: every module and the signal kernels
// take them through here, so that a failed allocation always ends in the
// same out-of-memory message instead of an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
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

// A block of zero bytes whose pages the system provides only as they are
// first touched, and whose finished parts can be given back while the rest is
// still worked on: a conversion's output mixed from the start and written out
// behind the mix then holds only the part between the two, and the pages it
// gives back are taken again for the part ahead while they are still in the
// processor's caches. (A zero-filled vector touches every page before its
// first use, which on a 50 MB output costs more than the mix itself.)
class ZeroedBlock {
 public:
  // nullopt, with nothing shown, when the system has no room for `bytes`.
  static std::optional<ZeroedBlock> Reserve(std::size_t bytes);

  ZeroedBlock(ZeroedBlock&& other) noexcept;
  ZeroedBlock& operator=(ZeroedBlock&& other) noexcept;
  ZeroedBlock(const ZeroedBlock&) = delete;
  ZeroedBlock& operator=(const ZeroedBlock&) = delete;
  ~ZeroedBlock();

  std::span<std::uint8_t> bytes() const { return {data_, size_}; }

  // Gives back the memory of the whole pages inside bytes [from, to), which
  // nothing reads or writes any more; they read as zero if touched again.
  // Only a hint: where the system keeps them, they keep what they held.
  // Returns where the next call may start: the end of the pages given back,
  // or `from` when none were.
  std::size_t GiveBack(std::size_t from, std::size_t to);

 private:
  ZeroedBlock(void* mapping, std::size_t mappedBytes, std::uint8_t* data, std::size_t size)
      : mapping_(mapping), mappedBytes_(mappedBytes), data_(data), size_(size) {}
  void Release() noexcept;

  void* mapping_ = nullptr;
  std::size_t mappedBytes_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Asks the allocator to keep what is freed for the next allocations instead
// of handing it back to the system at once: a conversion frees and allocates
// a few MiB of note samples again and again, and memory handed back is paid
// for once more in page faults when it is had again. Blocks of several MiB
// (the output) still come from the system and go back to it. The heap is
// shared by the threads, and its first 64 MiB are backed by large pages where
// the system has them.
// Only a hint: nothing changes where the allocator has no such settings.
void KeepFreedMemory();

// Shows the out-of-memory message (GENE 0x01000002, system-modal), as
// AllocZeroed does when it cannot get its block.
void ReportOutOfMemory();

}  // namespace lirabell
