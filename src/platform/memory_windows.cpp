#include "platform/memory.h"

namespace lirabell {

// Large pages on Windows need a privilege that ordinary users lack: no hint.
void AdviseLargeBlock(void*, std::size_t) {}

}  // namespace lirabell
