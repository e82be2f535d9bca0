// Child processes, for work that must not share the program's process-wide
// state (the message sink, the running status of the event reader, the
// caches) with other work running at the same time.
//
// On Linux a child starts as a copy of this process at the moment of the fork
// and runs a function. Windows has no fork: there a child is a new run of this
// program (its own file, never one found on the PATH) with a command line that
// asks it for the same work. Either way the child ends with an exit status,
// and what it writes to standard output and standard error comes back through
// two pipes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lirabell {

// One piece of work for a child, in both forms: `body` where the child is a
// copy of this process (Linux), `arguments` (UTF-8, without the program's
// name) where it is a new run of the program (Windows). Both must do the same.
struct ChildTask {
  std::function<int()> body;
  std::vector<std::string> arguments;
};

// Why no child could be started.
enum class StartFailure {
  kOther,          // anything else (Windows: every failure)
  kProcessLimit,   // the user's limit on processes (ulimit -u)
  kOpenFileLimit,  // this process's limit on open files (ulimit -n)
  kSystemFiles,    // the system's limit on open files
  kMemory,         // too little memory
};

// The limit a failure ran into, for a message ("the limit on processes
// (ulimit -u) was reached"); for kOther the old catch-all words.
std::string DescribeStartFailure(StartFailure failure);

class ChildProcess {
 public:
  // Starts a child. Its standard output and standard error go into the
  // pipes, and it is ended when this process ends. Linux: the forked child's
  // message sink is the standard-error one again; it runs `task.body` and
  // ends with its return value (0-255), without running this process's exit
  // handlers. Windows: the program is started with `task.arguments` (each
  // quoted by QuoteWindowsArgument), which must send its messages to
  // standard error (--messages=stderr). nullptr when no child could be made,
  // and then `why` (when given) says why.
  static std::unique_ptr<ChildProcess> Start(const ChildTask& task, StartFailure* why = nullptr);

  // A child still running is ended and waited for.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Waits up to `timeoutMs` milliseconds for output of any of the children
  // and appends what arrived to their Output() and Errors(); a pipe that has
  // been closed is noted (see Ended()).
  static void ReadOutput(const std::vector<ChildProcess*>& children, int timeoutMs);

  // True when the child has closed both pipes (it has ended or is ending).
  bool Ended() const;

  // Waits for the child's end: its exit status (0-255), or 128 + the signal
  // number that ended it (on Windows: an exit code beyond 255, the code of an
  // exception or an interrupt, is given as the nearest signal's).
  int Wait();

  // What the child wrote so far and has not been taken.
  std::string& Output() { return output_; }
  std::string& Errors() { return errors_; }

 private:
  struct System;  // the process and its pipes, as the system knows them
  explicit ChildProcess(std::unique_ptr<System> system);

  std::unique_ptr<System> system_;
  std::string output_;
  std::string errors_;
};

// The processors this process may run on (at least 1).
int UsableProcessorCount();

// One argument of a Windows command line, written so that the system's
// splitting (CommandLineToArgvW, the C runtime's) gives it back unchanged:
// as it is when it has no blank, tab, newline or double quote and is not
// empty; else in double quotes, with each double quote written \" and the
// backslashes right before a double quote (also the closing one) doubled.
// UTF-8 in, UTF-8 out.
std::string QuoteWindowsArgument(const std::string& argument);

}  // namespace lirabell
