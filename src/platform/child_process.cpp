// What the child processes of both systems share: the quoting of a Windows
// command line's arguments (a pure text rule, tested on both).
#include "platform/child_process.h"

namespace lirabell {

std::string QuoteWindowsArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal except right before a double quote, where each
    // pair gives one; so those are doubled and the quote gets one of its own.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    quoted += c;
    backslashes = 0;
  }
  quoted.append(2 * backslashes, '\\');  // before the closing quote
  quoted += '"';
  return quoted;
}

}  // namespace lirabell
