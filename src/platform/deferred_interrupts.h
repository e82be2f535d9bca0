// Holding back INT, TERM and HUP over work that must either finish or be
// undone, never be cut off half-way (a voice folder filled file by file).
//
// While a DeferredInterrupts lives, those signals wait instead of ending the
// program; the work asks Pending() between its steps, undoes what it made
// when one has come, and lets the object go: the signal then takes its usual
// course (signals.h: the program ends as the signal would end it). A signal
// that is ignored stays ignored. On Windows nothing is held back and
// Pending() is always false.
#pragma once

#include <memory>

namespace lirabell {

class DeferredInterrupts {
 public:
  DeferredInterrupts();
  ~DeferredInterrupts();
  DeferredInterrupts(const DeferredInterrupts&) = delete;
  DeferredInterrupts& operator=(const DeferredInterrupts&) = delete;

  // Whether an interrupting signal has come and waits.
  bool Pending() const;

 private:
  struct Held;  // the signal mask as it was
  std::unique_ptr<Held> held_;
};

}  // namespace lirabell
