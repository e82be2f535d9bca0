/*
 * Checks path arguments and words their refusals. PathArgument takes the first failing test,
 * reports it through CommandLineError and returns nullopt, so callers need only stop.
 */
#include "app/command_errors.h"

#include "platform/files.h"
#include "platform/limits.h"
#include "platform/messages.h"

namespace lirabell {

void CommandLineError(const std::string& utf8) { ShowUtf8Message("lirabell-conv: " + utf8); }

std::string BackslashRefusal(const std::string& what, const std::string& arg) {
  return what + " \"" + arg + "\" has a \"\\\" in a name, which this program cannot tell from a folder "
         "separator; rename it or choose another path.";
}

std::optional<std::string> PathArgument(const std::string& arg, const char* what) {
  // Tested before the conversion, because in the internal form "\" separates folders.
  if (BackslashInName(arg)) {
    CommandLineError(BackslashRefusal(what, arg));
    return std::nullopt;
  }
  auto path = PathFromUtf8(arg);
  if (!path) {
    CommandLineError(std::string(what) + " \"" + arg + "\" cannot be written in Shift-JIS (code page 932); "
                     "rename it or choose another path.");
    return std::nullopt;
  }
  // Counts code page 932 bytes, leaving one for the closing null: 130 two-byte kana make 260 and
  // are refused.
  if (path->size() > static_cast<std::size_t>(kPathBufferSize - 1)) {
    CommandLineError(std::string(what) + " \"" + arg + "\" is longer than 259 bytes.");
    return std::nullopt;
  }
  return path;
}

}  // namespace lirabell
