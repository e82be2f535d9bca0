// Folder listings, removal and resolved paths through the wide-character
// calls.
#include <windows.h>

#include <algorithm>
#include <memory>

#include "platform/cp932.h"
#include "platform/folder_ops.h"
#include "platform/wide_text_windows.h"

namespace lirabell {
namespace {

struct FindCloser {
  void operator()(HANDLE h) const { ::FindClose(h); }
};

// An empty path is refused along with one that cannot be converted, so ListFolder() can read the
// last character without a check.
std::optional<std::wstring> WidePath(const std::string& cp932Path) {
  auto wide = WideFromCp932(cp932Path);
  if (!wide || wide->empty()) return std::nullopt;
  return wide;
}

}  // namespace

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& cp932Path, int* unnamed) {
  if (unnamed) *unnamed = 0;
  auto wide = WidePath(cp932Path);
  if (!wide) return std::nullopt;
  std::wstring pattern = *wide;
  // The search needs a pattern: "C:\a" becomes "C:\a\*", while "C:\a" alone would find just the
  // folder's own entry.
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE first = ::FindFirstFileW(pattern.c_str(), &found);
  if (first == INVALID_HANDLE_VALUE) return std::nullopt;
  // A failed search is INVALID_HANDLE_VALUE, not null, so it is sorted out before the pointer
  // takes the handle; otherwise FindClose() would be called on it.
  std::unique_ptr<void, FindCloser> search(first);
  std::vector<FolderEntry> entries;
  // The first entry is already in `found`, hence the test at the end; `continue` jumps to that
  // test and so still moves on to the next entry.
  do {
    const std::wstring name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    auto cp932 = Cp932FromWide(name);
    if (!cp932) {
      if (unnamed) ++*unnamed;
      continue;
    }
    entries.push_back({*cp932, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  } while (::FindNextFileW(search.get(), &found));
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<std::string> ResolvedNativePath(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  if (!wide) return std::nullopt;
  // Access 0 is enough to ask for the name, and a folder opens only with
  // FILE_FLAG_BACKUP_SEMANTICS. Links are followed, so the handle is the target's.
  HANDLE h = ::CreateFileW(wide->c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring buffer(32768, L'\0');
  const DWORD got = ::GetFinalPathNameByHandleW(h, buffer.data(), static_cast<DWORD>(buffer.size()), 0);
  ::CloseHandle(h);
  // On success the length leaves out the terminating zero; when the buffer is too small it is the
  // size needed, so a value of 32768 or more means no path was written.
  if (got == 0 || got >= buffer.size()) return std::nullopt;
  buffer.resize(got);
  if (buffer.rfind(L"\\\\?\\", 0) == 0) buffer.erase(0, 4);
  return Utf8FromWide(buffer);
}

bool IsWithin(const std::string& resolvedChild, const std::string& resolvedRoot) {
  if (resolvedChild == resolvedRoot) return true;
  std::string prefix = resolvedRoot;
  // Root "C:\a" becomes "C:\a\", which "C:\ab" does not start with; "C:\" already ends in a
  // separator and stays as it is.
  if (prefix.empty() || prefix.back() != '\\') prefix += '\\';
  return resolvedChild.compare(0, prefix.size(), prefix) == 0;
}

bool RemoveFile(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  return wide && ::DeleteFileW(wide->c_str()) != 0;
}

bool RemoveEmptyFolder(const std::string& cp932Path) {
  auto wide = WidePath(cp932Path);
  return wide && ::RemoveDirectoryW(wide->c_str()) != 0;
}

}  // namespace lirabell
