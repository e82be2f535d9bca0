// A lock on a folder that processes of this program take before they change
// what the folder holds together (a voice library's list and its voice
// folders): the file ".lirabell-lock" in the folder, held exclusively
// (folder_lock_linux.cpp, folder_lock_windows.cpp). It is removed when the
// lock is let go, and a holder that ends in any way lets go of it.
#pragma once

#include <memory>
#include <string>

namespace lirabell {

class FolderLock {
 public:
  enum class State {
    kHeld,        // this object holds the lock
    kBusy,        // another process holds it
    kUnavailable  // no lock file can be made there (no such folder, no write permission)
  };

  // Tries once to take the lock on the folder (code page 932).
  explicit FolderLock(const std::string& cp932Folder);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Tries again when it is busy; the state after the try.
  State TryAgain();
  State state() const { return state_; }

 private:
  void Try();

  struct Held;  // the lock file, as the system has it open
  std::string folder_;
  std::unique_ptr<Held> held_;
  State state_ = State::kUnavailable;
};

}  // namespace lirabell
