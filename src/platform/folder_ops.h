// Folder listings, removal and resolved paths (folder_ops_linux.cpp,
// folder_ops_windows.cpp).
//
// The companions of files.h for code that walks a folder it did not make
// (a voicebank being imported) and has to undo what it wrote. Paths are the
// program's code-page-932 paths, turned native by NativePath().
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lirabell {

struct FolderEntry {
  std::string name;    // code page 932
  bool folder = false; // a folder, or a symbolic link to one
};

// The entries of a folder ("." and ".." left out), sorted by name. Names with
// no code-page-932 form are counted in `unnamed` and left out. nullopt when
// the folder cannot be read.
std::optional<std::vector<FolderEntry>> ListFolder(const std::string& cp932Path, int* unnamed = nullptr);

// The path with every symbolic link, "." and ".." resolved, as a native UTF-8
// path; nullopt when it names nothing that exists.
std::optional<std::string> ResolvedNativePath(const std::string& cp932Path);

// True when `resolvedChild` is `resolvedRoot` itself or lies below it (both
// from ResolvedNativePath).
bool IsWithin(const std::string& resolvedChild, const std::string& resolvedRoot);

// Removes one file (not a folder); false when it cannot be removed.
bool RemoveFile(const std::string& cp932Path);

// Removes one empty folder; false when it is not empty or cannot be removed.
bool RemoveEmptyFolder(const std::string& cp932Path);

}  // namespace lirabell
