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

#include "platform/messages.h"

namespace lirabell {

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::function<int()>& body) {
  int out[2];
  int err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return nullptr;
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return nullptr;
  }
  // Buffered output would otherwise be written twice, once by each process.
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Ended with this process (unless this process has ended already).
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(128 + SIGTERM);
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
    SetMessageSink(nullptr);
    int status = 70;  // an exception escaped: a software error
    try {
      status = body();
    } catch (...) {
    }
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
    return nullptr;
  }
  return std::unique_ptr<ChildProcess>(new ChildProcess(pid, out[0], err[0]));
}

ChildProcess::~ChildProcess() {
  CloseFd(outFd_);
  CloseFd(errFd_);
  if (!waited_) {
    ::kill(pid_, SIGTERM);
    Wait();
  }
}

void ChildProcess::CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void ChildProcess::ReadOutput(const std::vector<ChildProcess*>& children, int timeoutMs) {
  std::vector<pollfd> fds;
  std::vector<std::pair<ChildProcess*, bool>> owners;  // child, true for standard output
  for (ChildProcess* child : children) {
    if (child->outFd_ >= 0) {
      fds.push_back({child->outFd_, POLLIN, 0});
      owners.emplace_back(child, true);
    }
    if (child->errFd_ >= 0) {
      fds.push_back({child->errFd_, POLLIN, 0});
      owners.emplace_back(child, false);
    }
  }
  if (fds.empty()) return;
  if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
  std::string buffer(64 * 1024, '\0');
  for (std::size_t i = 0; i < fds.size(); ++i) {
    if (fds[i].revents == 0) continue;
    auto [child, isOutput] = owners[i];
    int& fd = isOutput ? child->outFd_ : child->errFd_;
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0) (isOutput ? child->output_ : child->errors_).append(buffer.data(), static_cast<std::size_t>(n));
    else if (n == 0 || (errno != EINTR && errno != EAGAIN)) child->CloseFd(fd);
  }
}

int ChildProcess::Wait() {
  if (waited_) return status_;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &raw, 0);
  } while (r < 0 && errno == EINTR);
  waited_ = true;
  if (r < 0) status_ = 128;
  else if (WIFEXITED(raw)) status_ = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) status_ = 128 + WTERMSIG(raw);
  else status_ = 128;
  return status_;
}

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
