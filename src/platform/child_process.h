// Child processes forked from this one, for work that must not share the
// program's process-wide state (the message sink, the running status of the
// event reader, the caches) with other work running at the same time.
//
// A child starts as a copy of this process at the moment of the fork, runs a
// function and ends with its return value as exit status; what it writes to
// standard output and standard error comes back through two pipes.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lirabell {

class ChildProcess {
 public:
  // Forks. The child: standard output and standard error go into the pipes,
  // the message sink is the standard-error one again, it is ended by SIGTERM
  // when this process ends, and it runs `body` and ends with its return value
  // (0-255), without running this process's exit handlers. nullptr when no
  // child could be made.
  static std::unique_ptr<ChildProcess> Start(const std::function<int()>& body);

  // A child still running is ended and waited for.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits up to `timeoutMs` milliseconds for output of any of the children
  // and appends what arrived to their Output() and Errors(); a pipe that has
  // been closed is noted (see Ended()).
  static void ReadOutput(const std::vector<ChildProcess*>& children, int timeoutMs);

  // True when the child has closed both pipes (it has ended or is ending).
  bool Ended() const { return outFd_ < 0 && errFd_ < 0; }

  // Waits for the child's end: its exit status (0-255), or 128 + the signal
  // number that ended it.
  int Wait();

  // What the child wrote so far and has not been taken.
  std::string& Output() { return output_; }
  std::string& Errors() { return errors_; }

 private:
  ChildProcess(pid_t pid, int outFd, int errFd) : pid_(pid), outFd_(outFd), errFd_(errFd) {}
  void CloseFd(int& fd);

  pid_t pid_;
  int outFd_;
  int errFd_;
  bool waited_ = false;
  int status_ = 0;
  std::string output_;
  std::string errors_;
};

// The processors this process may run on (at least 1).
int UsableProcessorCount();

}  // namespace lirabell
