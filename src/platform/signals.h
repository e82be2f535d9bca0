// Signals that must not leave debris or turn a success into a failure.
//
// InstallSignalHandlers() (once, at start-up):
// - SIGXFSZ (a file-size limit reached) is ignored, so a too-large write
//   fails as a write error instead of killing the program;
// - SIGPIPE is ignored, so a closed standard output never ends the program
//   after its WAV file has been written;
// - SIGINT, SIGTERM and SIGHUP remove the temporary files being written (if
//   any: a run's files written together are several), then end the program
//   as the signal would have; one of them that was ignored when the program
//   started (nohup, a background job) stays ignored.
// On Windows the console's interrupts remove the temporary files and then go
// on to the system's handler: a Ctrl+C that the process was started to ignore
// still reaches no handler, so it stays ignored there too.
#pragma once

#include <string>

namespace lirabell {

void InstallSignalHandlers();

// Names a temporary file that an interrupting signal removes, for the life
// of the object. Up to kNamedTemporaryFiles at a time (from any thread);
// one more, or a path too long to be opened, is not named.
inline constexpr int kNamedTemporaryFiles = 8;
class ScopedTemporaryFile {
 public:
  explicit ScopedTemporaryFile(const std::string& nativePath);
  ~ScopedTemporaryFile();
  ScopedTemporaryFile(const ScopedTemporaryFile&) = delete;
  ScopedTemporaryFile& operator=(const ScopedTemporaryFile&) = delete;

 private:
  int slot_ = -1;  // which of the names it holds; -1 for none
};

}  // namespace lirabell
