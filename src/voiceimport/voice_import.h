// Importing a voicebank (a folder of WAV files with an oto.ini) as a new
// voice of a voice library.
//
// The import makes a new voice folder in the library, writes one 44100 Hz
// 16-bit mono WAV file per chosen oto.ini entry (its sound from the offset to
// the cutoff), the sample list samples.txt (Shift-JIS, CR LF: file, kana,
// recorded note) and, last, the voice list voice.csv with one row more
// (through a temporary file and a rename). Whatever fails on the way, the
// new folder is removed again and voice.csv stays as it was; nothing is
// written anywhere else.
#pragma once

#include <ostream>
#include <string>

#include "voiceimport/import_report.h"

namespace lirabell::voiceimport {

struct ImportRequest {
  std::string bankFolder;     // code page 932 path of the voicebank
  std::string libraryFolder;  // code page 932 path of the voice library
  std::string displayName;    // code page 932; empty: character.txt's name or the bank folder's
};

// Does the import and says what it did.
ImportReport ImportVoicebank(const ImportRequest& request);

// Does the import and prints the report (UTF-8) to `report`. Returns 0 when
// the voice was added, 1 when nothing was written.
int RunVoiceImport(const ImportRequest& request, std::ostream& report);

// A text (UTF-8) as the name of a voice folder: characters that a file name
// cannot hold or a list file would split at ("\\ / : * ? \" < > |", commas,
// control characters) and those without a Shift-JIS form are left out, blanks
// and dots at the ends taken off, at most kMaxFolderNameBytes bytes; "voice"
// when nothing is left. The result is code page 932.
std::string SafeFolderName(const std::string& utf8);

}  // namespace lirabell::voiceimport
