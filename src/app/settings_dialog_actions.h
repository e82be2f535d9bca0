// What the settings dialog does beyond editing the record, whichever
// windowing layer shows it: keeping the natural-singing switch in the options
// file, and importing a voicebank into the voice library.
#pragma once

#include <string>

#include "app/options_file.h"
#include "voiceimport/import_report.h"

namespace lirabell {

// Sets the natural-singing switch of the run's options (`options`, read at
// start-up) and, when that changes it, writes it into the options file; says
// so in a message when it cannot be saved.
void StoreNaturalSinging(ExtraOptions& options, bool natural);

// The same for the accompaniment switch (the song's band under the voice).
void StoreAccompaniment(ExtraOptions& options, bool accompaniment);

// Imports the voicebank in `bankFolder` into the voice library in
// `libraryFolder` (both code page 932) and shows the import report in one
// message, line by line in code page 932 (a line with a character that has
// none keeps its ASCII part). The caller reloads its voice list when the
// report says the voice was imported.
voiceimport::ImportReport ImportVoiceAndReport(const std::string& bankFolder, const std::string& libraryFolder);

}  // namespace lirabell
