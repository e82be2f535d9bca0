#include "platform/deferred_interrupts.h"

namespace lirabell {

// A console's Ctrl+C comes on a thread of its own there; nothing is held.
struct DeferredInterrupts::Held {};

DeferredInterrupts::DeferredInterrupts() = default;
DeferredInterrupts::~DeferredInterrupts() = default;

bool DeferredInterrupts::Pending() const { return false; }

}  // namespace lirabell
