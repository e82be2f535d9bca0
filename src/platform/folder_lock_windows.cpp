// The folder's lock on Windows: the lock file opened with no sharing and
// deleted when its handle is closed (also when the process ends), so a
// second opener is refused while it is held.
#include <windows.h>

#include "platform/folder_lock.h"
#include "platform/files.h"
#include "platform/wide_text_windows.h"

namespace lirabell {

struct FolderLock::Held {
  HANDLE handle = INVALID_HANDLE_VALUE;
};

FolderLock::FolderLock(const std::string& cp932Folder) : folder_(cp932Folder) { Try(); }

FolderLock::~FolderLock() {
  if (held_) ::CloseHandle(held_->handle);
}

FolderLock::State FolderLock::TryAgain() {
  if (state_ == State::kBusy) Try();
  return state_;
}

void FolderLock::Try() {
  state_ = State::kUnavailable;
  const auto wide = WideFromCp932(JoinPath(folder_, ".lirabell-lock"));
  if (!wide || wide->empty()) return;
  HANDLE h = ::CreateFileW(wide->c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    held_ = std::make_unique<Held>(Held{h});
    state_ = State::kHeld;
    return;
  }
  const DWORD error = ::GetLastError();
  // Held by another process, or being deleted by one that let it go.
  if (error == ERROR_SHARING_VIOLATION ||
      (error == ERROR_ACCESS_DENIED && ::GetFileAttributesW(wide->c_str()) != INVALID_FILE_ATTRIBUTES))
    state_ = State::kBusy;
}

}  // namespace lirabell
