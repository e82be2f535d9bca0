// The files a command-line run would write, looked at before anything is
// converted: the checks the command line makes of them beyond the
// conversion's own (OutputsMayBeWritten), which a file the run would write
// over must pass whatever its kind (the output, a stem, a picture, a
// catalogue's entry).
#pragma once

#include <string>

#include "sing/conversion_options.h"

namespace lirabell {

// True for an existing regular file that starts as a Standard MIDI file does
// ("MThd"), whatever its name; links followed.
bool IsSongFile(const std::string& cp932Path);

// True, after the message, when a stem the run would write beside `outPath`
// (FilesOfConversion; `outArg` the output as given) is a song file other than the
// song converted (`in`): refused as the output itself would be. The song
// itself is the conversion's to refuse.
bool OtherSongAmongStems(const std::string& in, const std::string& outPath, const std::string& outArg,
                         const BandOptions& band);

}  // namespace lirabell
