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

#ifndef LIRABELL_WINDOW_DIR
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
  if (folder.empty()) return {};
  for (const std::string& candidate :
       {folder + kWindowProgramName, folder + LIRABELL_WINDOW_DIR + "/" + kWindowProgramName}) {
    if (::access(candidate.c_str(), X_OK) != 0) continue;
    ::execv(candidate.c_str(), argv);
    // Found but not started: nothing else to try.
    return "lirabell-conv: the window program " + candidate + " could not be started: " +
           std::generic_category().message(errno);
  }
  return {};
}

}  // namespace lirabell
