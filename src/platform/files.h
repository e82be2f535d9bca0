// Paths, folders and files, on Linux.
//
// Every path inside the program is code-page-932 bytes whose parts are joined
// with "\" as on Windows. NativePath() turns such a path into the UTF-8 path
// the system takes, just before a file or folder is opened, created or
// searched; nothing else in the program calls the file system directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lirabell {

// Code page 932 -> UTF-8, then every "\" -> "/". The conversion comes first:
// a 0x5C byte can be the second byte of a double-byte character. nullopt when
// the path has no UTF-8 form (such a path opens nothing).
std::optional<std::string> NativePath(const std::string& cp932Path);

// A UTF-8 path from outside (command line, file dialogs) as an internal path;
// nullopt when it has no code-page-932 form.
std::optional<std::string> PathFromUtf8(const std::string& utf8Path);

// dir + "\" + name. The Windows rule that adds no separator after a 3-byte
// drive root ("C:\") never applies on Linux, so the separator is always added.
std::string JoinPath(const std::string& dir, const std::string& name);

// $XDG_CONFIG_HOME, or $HOME/.config when it is unset or empty; no trailing
// slash; code page 932.
std::string GetAppDataFolder();

// The program's data folder fixed at build time (stands in for Program Files).
std::string GetProgramFilesFolder();

// The default voice-library folder: Program Files + "\steinberg\VSTplugins\LIRABELL".
std::string DefaultVoiceLibraryFolder();

// The process's working directory in code page 932; false when it cannot be
// had (or has no code-page-932 form).
bool GetWorkingDirectory(std::string& out);

// True when a file or folder of that name exists.
bool PathExists(const std::string& cp932Path);

// True when the path names a folder.
bool IsFolder(const std::string& cp932Path);

// True when the file can be opened for reading (it is closed again).
bool CanOpenForReading(const std::string& cp932Path);

// Reads at most `limit` bytes with one read. nullopt when the file cannot be
// opened; a folder counts as a file that cannot be opened.
std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& cp932Path, std::size_t limit);

// The size of a file in bytes, or nullopt when it cannot be opened.
std::optional<std::uint64_t> FileSize(const std::string& cp932Path);

// Writes the bytes as the file's new content. The bytes go to a temporary
// file beside it, which then replaces the file, so an existing file is only
// ever replaced by a complete new one. On any failure nothing is left behind
// and false is returned.
bool WriteFileReplacing(const std::string& cp932Path, const std::uint8_t* bytes, std::size_t count);
// The same for a file made of a head and a body, written one after the other
// (so that a large body needs no second copy in memory).
bool WriteFileReplacing(const std::string& cp932Path, const std::uint8_t* head, std::size_t headCount,
                        const std::uint8_t* body, std::size_t bodyCount);

// Creates one folder; false when it exists already or cannot be made.
bool CreateOneFolder(const std::string& cp932Path);

// Creates the folder and every missing parent; failures are ignored level by
// level, as on Windows.
void CreateFolderTree(const std::string& cp932Path);

}  // namespace lirabell
