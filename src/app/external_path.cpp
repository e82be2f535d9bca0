/*
 * Turns UTF-8 paths picked by the user into bounded code page 932 paths, showing a message for
 * each refusal.
 */
#include "app/external_path.h"

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

bool IsDriveRoot(const std::string& path) {
  return path.size() == 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

}  // namespace

std::optional<std::string> AcceptExternalPath(const std::string& utf8Path) {
  // Looked for in the UTF-8 text because a code page 932 character may hold the backslash byte as
  // its second byte.
  if (BackslashInName(utf8Path)) {
    ShowMessage(Sjis(msg::kPathHasBackslash) + Utf8ToCp932Lossy(utf8Path));
    return std::nullopt;
  }
  auto path = PathFromUtf8(utf8Path);
  if (!path) {
    ShowMessage(Sjis(msg::kPathNotShiftJis) + Utf8ToCp932Lossy(utf8Path));
    return std::nullopt;
  }
  // Counts converted bytes: 259 pass, 260 are refused.
  if (path->size() >= static_cast<std::size_t>(kPathBufferSize)) {
    ShowMessage(Sjis(msg::kPathTooLong) + *path);
    return std::nullopt;
  }
  return path;
}

std::optional<std::string> AcceptBrowsedFolder(const std::string& utf8Path) {
  auto path = AcceptExternalPath(utf8Path);
  if (path && IsDriveRoot(*path)) path->resize(2);
  return path;
}

}  // namespace lirabell
