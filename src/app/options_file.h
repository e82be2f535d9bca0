// Options of our own that the 276-byte settings record has no room for,
// kept beside it in "lirabell_conv_options.ini": UTF-8 text, one key=value
// a line. Lines this program does not know are kept as they are.
//
//   natural=on|off    natural singing (sing/natural_plan.h); off by default
#pragma once

#include <string>

namespace lirabell {

struct ExtraOptions {
  bool natural = false;
};

// The file in the settings folder (code page 932 path).
std::string OptionsFilePath();

// The options in the file at `path`; defaults for a missing file, a missing
// key or a value that is not understood.
ExtraOptions ReadOptionsFile(const std::string& path);

// Writes the options into the file at `path` (its folder is made when
// missing), keeping its other lines. False when it cannot be written.
bool WriteOptionsFile(const std::string& path, const ExtraOptions& options);

}  // namespace lirabell
