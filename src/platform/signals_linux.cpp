#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>

namespace lirabell {
namespace {

// The temporary files' paths, for the handler: fixed buffers (the handler
// may not allocate). A slot is taken (kFilling), its path filled, and only
// then marked kNamed; the handler reads only named ones.
enum SlotState : int { kFree, kFilling, kNamed };
struct TemporarySlot {
  std::array<char, PATH_MAX> path{};
  std::atomic<int> state{kFree};
};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the slots' states");
std::array<TemporarySlot, kNamedTemporaryFiles> g_temporaries;

extern "C" void RemoveTemporaryAndEnd(int signalNumber) {
  for (TemporarySlot& slot : g_temporaries)
    if (slot.state.load() == kNamed) ::unlink(slot.path.data());
  // End as the signal would have: the shell sees the usual status.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

}  // namespace

void InstallSignalHandlers() {
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction action{};
  action.sa_handler = RemoveTemporaryAndEnd;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored when the program started (HUP under nohup, INT in a
    // shell's background job) stays ignored: whoever started us asked for it.
    struct sigaction current{};
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

ScopedTemporaryFile::ScopedTemporaryFile(const std::string& nativePath) {
  if (nativePath.empty() || nativePath.size() >= PATH_MAX) return;
  for (int i = 0; i < kNamedTemporaryFiles; ++i) {
    TemporarySlot& slot = g_temporaries[static_cast<std::size_t>(i)];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
    std::memcpy(slot.path.data(), nativePath.c_str(), nativePath.size() + 1);
    slot.state.store(kNamed);
    slot_ = i;
    return;
  }
}

ScopedTemporaryFile::~ScopedTemporaryFile() {
  if (slot_ >= 0) g_temporaries[static_cast<std::size_t>(slot_)].state.store(kFree);
}

}  // namespace lirabell
