#include <windows.h>

#include "platform/memory.h"

namespace lirabell {

std::optional<ZeroedBlock> ZeroedBlock::Reserve(std::size_t bytes) {
  if (bytes == 0) return ZeroedBlock(nullptr, 0, nullptr, 0);
  // Committed pages read as zero and are had when first touched.
  void* mapping = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (mapping == nullptr) return std::nullopt;
  return ZeroedBlock(mapping, bytes, static_cast<std::uint8_t*>(mapping), bytes);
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
