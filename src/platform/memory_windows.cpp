#include <windows.h>

#include "platform/memory.h"

namespace lirabell {

std::optional<ZeroedBlock> ZeroedBlock::Reserve(std::size_t bytes) {
  // Committed pages read as zero and are had when first touched. (An empty
  // block has a page too, so that its data is never a null pointer.)
  const std::size_t mapped = bytes == 0 ? 1 : bytes;
  void* mapping = ::VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapping == nullptr) return std::nullopt;
  return ZeroedBlock(mapping, mapped, static_cast<std::uint8_t*>(mapping), bytes);
}

void ZeroedBlock::Release() noexcept {
  if (mapping_ != nullptr) ::VirtualFree(mapping_, 0, MEM_RELEASE);
  mapping_ = nullptr;
  data_ = nullptr;
  mappedBytes_ = size_ = 0;
}

// Pages decommitted could fail to be committed again: they are kept.
std::size_t ZeroedBlock::GiveBack(std::size_t from, std::size_t) { return from; }

// Large pages on Windows need a privilege that ordinary users lack: no hint.
void AdviseLargeBlock(void*, std::size_t) {}

// The Windows heap keeps freed blocks by itself.
void KeepFreedMemory() {}

}  // namespace lirabell
