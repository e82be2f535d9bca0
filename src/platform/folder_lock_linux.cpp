// The folder's lock on Linux: an exclusive flock() on its lock file. The
// file is removed by its holder before it lets go; a process that was
// waiting on the removed file finds, once it has the lock, that the name no
// longer leads to its file, and tries again on the new one.
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"

namespace lirabell {

struct FolderLock::Held {
  std::string path;  // native
  int fd = -1;
};

FolderLock::FolderLock(const std::string& cp932Folder) : folder_(cp932Folder) { Try(); }

FolderLock::~FolderLock() {
  if (!held_) return;
  ::unlink(held_->path.c_str());
  ::close(held_->fd);
}

FolderLock::State FolderLock::TryAgain() {
  if (state_ == State::kBusy) Try();
  return state_;
}

void FolderLock::Try() {
  const auto native = NativePath(JoinPath(folder_, ".lirabell-lock"));
  state_ = State::kUnavailable;
  if (!native) return;
  // A name removed and made again between the open and the lock is tried
  // again (a few times: each removal means a holder let go).
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(native->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const bool busy = errno == EWOULDBLOCK;
      ::close(fd);
      if (busy) state_ = State::kBusy;
      return;
    }
    struct stat opened {};
    struct stat named {};
    if (::fstat(fd, &opened) == 0 && ::lstat(native->c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino) {
      held_ = std::make_unique<Held>(Held{*native, fd});
      state_ = State::kHeld;
      return;
    }
    ::close(fd);
  }
  state_ = State::kBusy;
}

}  // namespace lirabell
