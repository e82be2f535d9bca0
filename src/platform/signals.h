// Signals that must not leave debris or turn a success into a failure.
//
// InstallSignalHandlers() (once, at start-up):
// - SIGXFSZ (a file-size limit reached) is ignored, so a too-large write
//   fails as a write error instead of killing the program;
// - SIGPIPE is ignored, so a closed standard output never ends the program
//   after its WAV file has been written;
// - SIGINT, SIGTERM and SIGHUP remove the temporary file being written (if
//   any), then end the program as the signal would have; one of them that
//   was ignored when the program started (nohup, a background job) stays
//   ignored.
// On Windows the console's interrupts remove the temporary file and then go
// on to the system's handler: a Ctrl+C that the process was started to ignore
// still reaches no handler, so it stays ignored there too.
#pragma once

#include <string>

namespace lirabell {

void InstallSignalHandlers();

// Names the temporary file that an interrupting signal removes, for the life
// of the object. One at a time; a path too long to be opened is not named.
class ScopedTemporaryFile {
 public:
  explicit ScopedTemporaryFile(const std::string& nativePath);
  ~ScopedTemporaryFile();
  ScopedTemporaryFile(const ScopedTemporaryFile&) = delete;
  ScopedTemporaryFile& operator=(const ScopedTemporaryFile&) = delete;
};

}  // namespace lirabell
