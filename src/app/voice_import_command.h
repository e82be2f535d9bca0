// --import-voice BANK_DIR [--name NAME]: a voicebank becomes a new voice of
// the voice library named in the settings.
#pragma once

#include <ostream>
#include <string>

namespace lirabell {

// `bankUtf8` and `nameUtf8` as given on the command line (nameUtf8 may be
// empty). Prints the import report to `out`; returns 0 when the voice was
// added, 1 when nothing was written, 2 when an argument cannot be used.
int ImportVoiceCommand(const std::string& libraryFolder, const std::string& bankUtf8, const std::string& nameUtf8,
                       std::ostream& out);

}  // namespace lirabell
