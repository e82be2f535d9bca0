/*
 * Turns each path native first and gives nullopt or false when that yields nothing or an empty
 * path, so no system call here gets an empty one. Listings then read the directory entry by entry,
 * realpath() resolves links, and the removals act on the name as given. The containment test
 * touches no disk and compares text alone.
 */
#include "platform/folder_ops.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>

#include "platform/cp932.h"
#include "platform/files.h"

namespace lirabell {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

std::optional<std::vector<FolderEntry>> ListFolder(const std::string& cp932Path, int* unnamed) {
  if (unnamed) *unnamed = 0;
  auto native = NativePath(cp932Path);
  if (!native || native->empty()) return std::nullopt;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(native->c_str()));
  if (!dir) return std::nullopt;
  std::vector<FolderEntry> entries;
  while (const dirent* e = ::readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    auto cp932 = Utf8ToCp932(name);
    if (!cp932) {
      if (unnamed) ++*unnamed;
      continue;
    }
    struct stat st;
    std::string full = *native + "/" + name;
    // stat() follows links, so a link to a folder counts as one; a link that leads nowhere makes
    // it fail and is listed as a file.
    bool folder = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    entries.push_back({*cp932, folder});
  }
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

std::optional<std::string> ResolvedNativePath(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  if (!native || native->empty()) return std::nullopt;
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(native->c_str(), nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

bool IsWithin(const std::string& resolvedChild, const std::string& resolvedRoot) {
  if (resolvedChild == resolvedRoot) return true;
  std::string prefix = resolvedRoot;
  // The closing slash keeps siblings out: root "/a/b" becomes "/a/b/", which "/a/b/c" starts with
  // and "/a/bc" does not.
  if (prefix.empty() || prefix.back() != '/') prefix += '/';
  return resolvedChild.compare(0, prefix.size(), prefix) == 0;
}

bool RemoveFile(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  // unlink() takes away a symbolic link itself, not its target.
  return native && !native->empty() && ::unlink(native->c_str()) == 0;
}

bool RemoveEmptyFolder(const std::string& cp932Path) {
  auto native = NativePath(cp932Path);
  return native && !native->empty() && ::rmdir(native->c_str()) == 0;
}

}  // namespace lirabell
