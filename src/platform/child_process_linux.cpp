/*
 * Runs a task in a forked copy of this process and gathers what it prints through two pipes. Start
 * makes the pipes and forks; the child runs the task body and exits with its result, while the
 * parent keeps the read ends. ReadOutput polls the open read ends of several children together and
 * closes each at its end of file, which is the state Ended looks at. Wait collects the exit status
 * once and keeps it, and the destructor terminates and collects a child that was not waited for.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <utility>

#include "platform/messages.h"

namespace lirabell {

struct ChildProcess::System {
  pid_t pid;
  int outFd;
  int errFd;
  bool waited = false;
  int status = 0;

  // The -1 marks a closed descriptor for Ended and ReadOutput, and makes a second call do nothing.
  void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

ChildProcess::ChildProcess(std::unique_ptr<System> system) : system_(std::move(system)) {}

namespace {

// The failure of a pipe or a fork with this errno.
StartFailure FailureOf(int error) {
  switch (error) {
    case EAGAIN:
      return StartFailure::kProcessLimit;
    case EMFILE:
      return StartFailure::kOpenFileLimit;
    case ENFILE:
      return StartFailure::kSystemFiles;
    case ENOMEM:
      return StartFailure::kMemory;
    default:
      return StartFailure::kOther;
  }
}

}  // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const ChildTask& task, StartFailure* why) {
  auto fail = [why](int error) -> std::unique_ptr<ChildProcess> {
    if (why) *why = FailureOf(error);
    return nullptr;
  };
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return fail(errno);
  if (::pipe2(err, O_CLOEXEC) != 0) {
    // Saved first because the closes below may change errno.
    const int error = errno;
    ::close(out[0]);
    ::close(out[1]);
    return fail(error);
  }
  // Buffered output would otherwise be written twice, once by each process.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  const int forkError = errno;
  if (pid == 0) {
    // Ended with this process (unless this process has ended already).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent ended before prctl took effect, no signal will come, so the child notices its
    // new parent and leaves with 143 (128 + 15).
    if (::getppid() != parent) ::_exit(128 + SIGTERM);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    SetMessageSink(nullptr);
    int status = 70;  // an exception escaped: a software error
    try {
      status = task.body();
    } catch (...) {
    }
    // _exit does not flush buffers, so what the body printed must go into the pipes here.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status & 255);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    ::close(out[0]);
    ::close(err[0]);
    return fail(forkError);
  }
  // Only the read ends are kept: a write end left open here would keep read from ever returning 0.
  return std::unique_ptr<ChildProcess>(new ChildProcess(std::make_unique<System>(System{pid, out[0], err[0]})));
}

ChildProcess::~ChildProcess() {
  system_->Close(system_->outFd);
  system_->Close(system_->errFd);
  // A child already waited for is not signalled, since its pid may belong to another process by
  // then.
  if (!system_->waited) {
    ::kill(system_->pid, SIGTERM);
    Wait();
  }
}

bool ChildProcess::Ended() const { return system_->outFd < 0 && system_->errFd < 0; }

// Reads at most 64 KiB per ready pipe in one call, so the caller repeats it until Ended.
void ChildProcess::ReadOutput(const std::vector<ChildProcess*>& children, int timeoutMs) {
  std::vector<pollfd> fds;
  std::vector<std::pair<ChildProcess*, bool>> owners;  // child, true for standard output
  for (ChildProcess* child : children) {
    if (child->system_->outFd >= 0) {
      fds.push_back({child->system_->outFd, POLLIN, 0});
      owners.emplace_back(child, true);
    }
    if (child->system_->errFd >= 0) {
      fds.push_back({child->system_->errFd, POLLIN, 0});
      owners.emplace_back(child, false);
    }
  }
  if (fds.empty()) return;
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  std::string buffer(64 * 1024, '\0');
  for (std::size_t i = 0; i < fds.size(); ++i) {
    // Not a test for POLLIN alone: a pipe without writers reports POLLHUP, and the read below then
    // finds its end.
    if (fds[i].revents == 0) continue;
    auto [child, isOutput] = owners[i];
    int& fd = isOutput ? child->system_->outFd : child->system_->errFd;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) (isOutput ? child->output_ : child->errors_).append(buffer.data(), static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) child->system_->Close(fd);
  }
}

int ChildProcess::Wait() {
  System& s = *system_;
  if (s.waited) return s.status;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(s.pid, &raw, 0);
  } while (r < 0 && errno == EINTR);
  // Set even when waitpid failed, so that no later call waits for this pid again.
  s.waited = true;
  if (r < 0) s.status = 128;
  else if (WIFEXITED(raw)) s.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) s.status = 128 + WTERMSIG(raw);
  else s.status = 128;
  return s.status;
}

// Counts the processors this process may run on: pinned to two of eight, it gets 2.
int UsableProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

}  // namespace lirabell
