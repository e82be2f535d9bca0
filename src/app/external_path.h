// Paths that the user picks in a file or folder dialog, taken into the
// program: the dialogs give UTF-8 paths, the program works with code-page-932
// paths that fit a 260-byte path buffer.
#pragma once

#include <optional>
#include <string>

namespace lirabell {

// A UTF-8 path from outside as an internal path of at most 259 bytes. Shows a
// message and returns nullopt when it has no code-page-932 form or is longer.
std::optional<std::string> AcceptExternalPath(const std::string& utf8Path);

// A folder chosen in the folder browser, as AcceptExternalPath takes it; a
// drive root ("C:\") loses its separator ("C:"). A chosen "/" stays "/".
std::optional<std::string> AcceptBrowsedFolder(const std::string& utf8Path);

}  // namespace lirabell
