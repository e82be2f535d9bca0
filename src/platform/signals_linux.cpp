#include "platform/signals.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstring>

namespace lirabell {
namespace {

// The temporary file's path, for the handler: a fixed buffer (the handler
// may not allocate), filled before `g_haveTemporary` is set and left alone
// while it is set.
std::array<char, PATH_MAX> g_temporaryPath{};
volatile sig_atomic_t g_haveTemporary = 0;

extern "C" void RemoveTemporaryAndEnd(int signalNumber) {
  if (g_haveTemporary) ::unlink(g_temporaryPath.data());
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
  if (nativePath.size() >= g_temporaryPath.size()) return;
  g_haveTemporary = 0;
  std::memcpy(g_temporaryPath.data(), nativePath.c_str(), nativePath.size() + 1);
  g_haveTemporary = 1;
}

ScopedTemporaryFile::~ScopedTemporaryFile() { g_haveTemporary = 0; }

}  // namespace lirabell
