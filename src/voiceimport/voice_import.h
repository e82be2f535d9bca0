// Importing a voicebank (a folder of WAV files with an oto.ini) as a new
// voice of a voice library.
//
// The import makes a new voice folder in the library, writes one 44100 Hz
// 16-bit mono WAV file per chosen oto.ini entry (its sound from the offset to
// the cutoff), the sample list samples.txt (Shift-JIS, CR LF: file, kana,
// recorded note), timing.txt beside it (file, consonant, preutterance,
// overlap in ms from the sample's start, for natural singing) and, last, the
// voice list voice.csv with one row more (through a temporary file and a
// rename). Whatever fails on the way, the new folder is removed again and
// voice.csv stays as it was; nothing is written anywhere else.
//
// A VCV bank (one with "a か" entries) also gets its joins: every "V CV"
// entry and every "- CV" entry, each take and each pitch, cut like a sample
// into a file of its own ("j0001.wav" on; a "- CV" entry that is also a
// sample names the sample's file), listed in joins.txt (UTF-8, CR LF, in the
// order of the bank's files):
//
//   previous,kana,file,offset,consonant,cutoff,preutterance,overlap,note
//   a,か,j0001.wav,0.000,450.000,-700.000,300.000,100.000,65
//
// previous is the vowel the join comes from ("a" "i" "u" "e" "o", "n" for
// ん) or "-" after a rest; kana is the syllable sung (hiragana, ヴ); the
// times are milliseconds in the oto.ini sense, counted from the start of
// the file: offset is 0, cutoff is minus the file's length; note is the
// recorded note (the pitch folder's, else measured, else the median of its
// group's samples). Takes of one syllable are rows with the same previous,
// kana and note. A CV bank gets no joins.txt, and samples.txt is the same
// with or without joins.
//
// Breath recordings ("息1", "brlo1囁" in oto.ini, the WAV files of a
// "breaths" folder, "breathe-in.wav") are cut to "b0001.wav" on and listed in
// breaths.txt (UTF-8, CR LF): file,seconds (three decimals).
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
