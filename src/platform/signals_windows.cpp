// A console interrupt (Ctrl+C, Ctrl+Break, the console closed) removes the
// temporary files being written, then the program ends as it would have.
#include <windows.h>

#include <array>
#include <atomic>
#include <cwchar>

#include "platform/signals.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

// A slot is taken (kFilling), its path filled, and only then marked kNamed;
// the handler reads only named ones.
enum SlotState : int { kFree, kFilling, kNamed };
constexpr std::size_t kPathChars = 32768;
struct TemporarySlot {
  std::array<wchar_t, kPathChars> path{};
  std::atomic<int> state{kFree};
};
std::array<TemporarySlot, kNamedTemporaryFiles> g_temporaries;

BOOL WINAPI RemoveTemporary(DWORD) {
  for (TemporarySlot& slot : g_temporaries)
    if (slot.state.load() == kNamed) ::DeleteFileW(slot.path.data());
  return FALSE;  // the next handler (the system's) ends the program
}

}  // namespace

void InstallSignalHandlers() { ::SetConsoleCtrlHandler(RemoveTemporary, TRUE); }

ScopedTemporaryFile::ScopedTemporaryFile(const std::string& nativePath) {
  auto wide = WideFromUtf8(nativePath);
  if (!wide || wide->empty() || wide->size() >= kPathChars) return;
  for (int i = 0; i < kNamedTemporaryFiles; ++i) {
    TemporarySlot& slot = g_temporaries[static_cast<std::size_t>(i)];
    int free = kFree;
    if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
    std::wmemcpy(slot.path.data(), wide->c_str(), wide->size() + 1);
    slot.state.store(kNamed);
    slot_ = i;
    return;
  }
}

ScopedTemporaryFile::~ScopedTemporaryFile() {
  if (slot_ >= 0) g_temporaries[static_cast<std::size_t>(slot_)].state.store(kFree);
}

}  // namespace lirabell
