// What the child processes of both systems share: the quoting of a Windows
// command line's arguments (a pure text rule, tested on both).
#include "platform/child_process.h"

namespace lirabell {

std::string DescribeStartFailure(StartFailure failure) {
  switch (failure) {
    case StartFailure::kProcessLimit:
      return "the limit on processes (ulimit -u) was reached";
    case StartFailure::kOpenFileLimit:
      return "the limit on open files (ulimit -n) was reached";
    case StartFailure::kSystemFiles:
      return "the system's limit on open files was reached";
    case StartFailure::kMemory:
      return "too little memory";
    case StartFailure::kOther:
      break;
  }
  return "too many processes, or too little memory";
}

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
