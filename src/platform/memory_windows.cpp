#include "platform/memory.h"

namespace lirabell {

// Large pages on Windows need a privilege that ordinary users lack: no hint.
void AdviseLargeBlock(void*, std::size_t) {}

// The Windows heap keeps freed blocks by itself.
void KeepFreedMemory() {}

}  // namespace lirabell
