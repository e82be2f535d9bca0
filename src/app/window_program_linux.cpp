// Finding and starting the window program on Linux.
//
// It is looked for next to this program's own file (/proc/self/exe, never
// the PATH): first in the same folder (a build folder), then in the folder
// that the installation puts it in, relative to the program's folder.
#include "app/window_program.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace lirabell {
namespace {

// LIRABELL_WINDOW_DIR is set by a build that makes the window program.
#ifdef LIRABELL_WINDOW_DIR
#define LIRABELL_BUILD_HAS_WINDOW 1
#else
#define LIRABELL_WINDOW_DIR "../libexec/lirabell-conv"
#endif

std::string OwnFolder() {
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      std::string path(buffer.data(), static_cast<std::size_t>(n));
      const std::size_t slash = path.rfind('/');
      return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string StartWindowProgram(char** argv) {
  const std::string folder = OwnFolder();
  const std::string besideThis = folder + kWindowProgramName;
  const std::string installed = folder + LIRABELL_WINDOW_DIR + "/" + kWindowProgramName;
  if (!folder.empty()) {
    for (const std::string& candidate : {besideThis, installed}) {
      if (::access(candidate.c_str(), X_OK) != 0) continue;
      ::execv(candidate.c_str(), argv);
      const int error = errno;
      // Found but not started: nothing else to try.
      return "lirabell-conv: the window program " + candidate + " could not be started: " +
             std::generic_category().message(error);
    }
  }
#ifdef LIRABELL_BUILD_HAS_WINDOW
  // This build made one: it has been moved away or cannot be looked for.
  return folder.empty() ? std::string("lirabell-conv: the window program cannot be looked for (this program's own "
                                      "path cannot be read from /proc/self/exe)")
                        : "lirabell-conv: the window program is missing: neither " + besideThis + " nor " + installed +
                              " can be run";
#else
  return {};
#endif
}

}  // namespace lirabell
