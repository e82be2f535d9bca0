#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/memory.h"

namespace lirabell {
namespace {

// Large pages are 2 MiB on x86-64 (and arm64 with 4 KiB pages); elsewhere
// the blocks are aligned less than their large pages and simply get fewer.
constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;

std::uintptr_t LargePageUp(std::uintptr_t at) { return (at + kLargePage - 1) & ~(kLargePage - 1); }
std::uintptr_t LargePageDown(std::uintptr_t at) { return at & ~(kLargePage - 1); }

}  // namespace

std::optional<ZeroedBlock> ZeroedBlock::Reserve(std::size_t bytes) {
  // One large page more than asked, so that the block can start on a large
  // page's boundary: pages given back are then whole large pages. (An empty
  // block has its place too, so that its data is never a null pointer.)
  if (bytes > SIZE_MAX - kLargePage - 1) return std::nullopt;
  const std::size_t mapped = std::max<std::size_t>(bytes, 1) + kLargePage;
  void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return std::nullopt;
  auto* data = reinterpret_cast<std::uint8_t*>(LargePageUp(reinterpret_cast<std::uintptr_t>(mapping)));
  AdviseLargeBlock(data, bytes);
  return ZeroedBlock(mapping, mapped, data, bytes);
}

void ZeroedBlock::Release() noexcept {
  if (mapping_ != nullptr) ::munmap(mapping_, mappedBytes_);
  mapping_ = nullptr;
  data_ = nullptr;
  mappedBytes_ = size_ = 0;
}

std::size_t ZeroedBlock::GiveBack(std::size_t from, std::size_t to) {
  to = std::min(to, size_);
  if (data_ == nullptr || from >= to) return from;
  // Whole large pages only: a part of one would split it into small pages.
  const auto begin = reinterpret_cast<std::uintptr_t>(data_);
  const std::uintptr_t first = LargePageUp(begin + from);
  const std::uintptr_t last = LargePageDown(begin + to);
  if (last <= first) return from;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
  return static_cast<std::size_t>(last - begin);
}

void AdviseLargeBlock(void* at, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Only the whole large pages inside the block can be had.
  const auto begin = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t first = LargePageUp(begin);
  const std::uintptr_t end = LargePageDown(begin + bytes);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)at;
  (void)bytes;
#endif
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Freed memory at the top of the heap stays up to 128 MiB (more than the
  // 64 MiB it grows by below, or every free at the top would give back part
  // of a large page to have it cleared again); allocations of 4 MiB and more
  // are mapped on their own. (Setting either turns off the allocator's own
  // adjustment of the second, so both are set.)
  ::mallopt(M_TRIM_THRESHOLD, 128 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
  // One heap for every thread, grown 64 MiB at a time, and what it grows by
  // now (all that a conversion needs) backed by large pages: a conversion's
  // recordings, shifts and stretches then take a few dozen page faults
  // instead of thousands, which on a virtual machine cost more than the work
  // in them. (The first large page is had at once, where the allocator marks
  // the heap's free top.)
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_TOP_PAD, 64 << 20);
  const auto before = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  // (Kept in a volatile so that the compiler cannot leave out the
  // allocation, which nothing else reads.)
  void* volatile grow = std::malloc(std::size_t{1} << 20);
  const auto after = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  // Only what the heap itself grew by (none when the block was mapped on
  // its own instead).
  constexpr auto kNoBreak = static_cast<std::uintptr_t>(-1);
  if (before != kNoBreak && after != kNoBreak && after > before)
    AdviseLargeBlock(reinterpret_cast<void*>(before), after - before);
  std::free(grow);
#endif
}

}  // namespace lirabell
