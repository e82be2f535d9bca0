#include <sys/mman.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <cstdint>

#include "platform/memory.h"

namespace lirabell {

void AdviseLargeBlock(void* at, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Large pages are 2 MiB; only the whole ones inside the block can be had.
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(at);
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (begin + bytes) & ~(kLargePage - 1);
  if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
  (void)at;
  (void)bytes;
#endif
}

void KeepFreedMemory() {
#if defined(__GLIBC__)
  // Freed memory at the top of the heap stays up to 64 MiB; allocations of
  // 4 MiB and more are mapped on their own. (Setting either turns off the
  // allocator's own adjustment of the second, so both are set.)
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
}

}  // namespace lirabell
