// A console interrupt (Ctrl+C, Ctrl+Break, the console closed) removes the
// temporary file being written, then the program ends as it would have.
#include <windows.h>

#include <array>
#include <atomic>
#include <cwchar>

#include "platform/signals.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

std::array<wchar_t, 32768> g_temporaryPath{};
std::atomic<bool> g_haveTemporary{false};

BOOL WINAPI RemoveTemporary(DWORD) {
  if (g_haveTemporary) ::DeleteFileW(g_temporaryPath.data());
  return FALSE;  // the next handler (the system's) ends the program
}

}  // namespace

void InstallSignalHandlers() { ::SetConsoleCtrlHandler(RemoveTemporary, TRUE); }

ScopedTemporaryFile::ScopedTemporaryFile(const std::string& nativePath) {
  auto wide = WideFromUtf8(nativePath);
  if (!wide || wide->empty() || wide->size() >= g_temporaryPath.size()) return;
  g_haveTemporary = false;
  std::wmemcpy(g_temporaryPath.data(), wide->c_str(), wide->size() + 1);
  g_haveTemporary = true;
}

ScopedTemporaryFile::~ScopedTemporaryFile() { g_haveTemporary = false; }

}  // namespace lirabell
