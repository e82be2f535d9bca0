/*
 * Recognizes songs by their first four bytes, so that a stem of a conversion is not written over
 * one.
 */
#include "app/run_outputs.h"

#include <algorithm>

#include "app/command_errors.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace lirabell {

bool IsSongFile(const std::string& cp932Path) {
  const auto head = ReadFileBytes(cp932Path, 4);
  // The size is tested first because a shorter file can give fewer than four bytes, and std::equal
  // would then match on the few it has.
  return head && head->size() == 4 && std::equal(head->begin(), head->end(), "MThd");
}

bool OtherSongAmongStems(const std::string& in, const std::string& outPath, const std::string& outArg,
                         const BandOptions& band) {
  for (const std::string& file : FilesOfConversion(band, outPath)) {
    // The output itself is passed over; only the files beside it are judged here.
    if (file == outPath || !IsSongFile(file) || IsSameFile(in, file)) continue;
    const auto shown = NativePath(file);
    CommandLineError("\"" + (shown ? *shown : Cp932ToUtf8Lossy(file)) + "\", the stem of \"" + outArg +
                     "\", is a song file (a Standard MIDI file), not a WAV file to write; it is not written over. "
                     "Give the output another name.");
    return true;
  }
  return false;
}

}  // namespace lirabell
