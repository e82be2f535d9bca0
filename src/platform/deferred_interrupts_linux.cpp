/*
 * Blocks the three signals in the calling thread for the object's lifetime, so that one which
 * arrives stays pending and can be asked about.
 */
#include "platform/deferred_interrupts.h"

#include <signal.h>

namespace lirabell {

struct DeferredInterrupts::Held {
  sigset_t before;
  // While false, `before` holds no mask and must not be restored.
  bool blocked = false;
};

namespace {

sigset_t Interrupts() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

DeferredInterrupts::DeferredInterrupts() : held_(std::make_unique<Held>()) {
  const sigset_t set = Interrupts();
  held_->blocked = ::pthread_sigmask(SIG_BLOCK, &set, &held_->before) == 0;
}

// Restoring the mask delivers a waiting signal here, after the work has
// been undone.
DeferredInterrupts::~DeferredInterrupts() {
  // Puts the whole old mask back instead of unblocking three signals, so an inner object does not
  // end an outer one's hold.
  if (held_->blocked) ::pthread_sigmask(SIG_SETMASK, &held_->before, nullptr);
}

bool DeferredInterrupts::Pending() const {
  sigset_t pending;
  if (!held_->blocked || ::sigpending(&pending) != 0) return false;
  return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1 ||
         sigismember(&pending, SIGHUP) == 1;
}

}  // namespace lirabell
