// What the command line says when an argument cannot be used: one line
// "lirabell-conv: ..." through the message sink (standard error in a batch
// run), and the paths it takes in.
#pragma once

#include <optional>
#include <string>

namespace lirabell {

// An error of the command line (UTF-8), through the message sink.
void CommandLineError(const std::string& utf8);

// Why a path from outside holding a "\" in a name (BackslashInName) is
// refused: `what` ("song file", ...) and the path as given.
std::string BackslashRefusal(const std::string& what, const std::string& arg);

// An internal (code page 932) path from an argument, or nullopt after an
// error message naming it as `what` ("song file", "output file", ...): no
// code-page-932 form, longer than 259 bytes, or a "\" in a name.
std::optional<std::string> PathArgument(const std::string& arg, const char* what);

}  // namespace lirabell
