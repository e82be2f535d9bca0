// oto.ini, the entry list of a voicebank folder.
//
//   file.wav=alias,offset,consonant,cutoff,preutterance,overlap
//
// Times are milliseconds. The sound of an entry starts `offset` after the
// start of the file; a negative cutoff gives its length counted from the
// offset, a positive one the part cut off the end of the file, 0 the end of
// the file. An empty alias stands for the file name without ".wav".
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "voiceimport/bank_text.h"

namespace lirabell::voiceimport {

struct OtoEntry {
  int line = 0;          // line number in the file, from 1
  std::string file;      // the file field as written (UTF-8), relative to the folder of oto.ini
  std::string alias;     // UTF-8, blanks at both ends taken off
  double offsetMs = 0;
  double consonantMs = 0;
  double cutoffMs = 0;
  double preutteranceMs = 0;
  double overlapMs = 0;
};

// A line that gives no entry, and why (UTF-8, for the report).
struct OtoProblem {
  int line = 0;
  std::string why;
};

struct OtoFile {
  std::vector<OtoEntry> entries;
  std::vector<OtoProblem> problems;
  bool utf8Bom = false;
  int linesCut = 0;  // lines beyond kMaxOtoLines, not read
  TextEncoding encoding = TextEncoding::Utf8;  // as DecodeBankText read it
  bool mixed = false;  // no one encoding read every line
};

// Parses the bytes of an oto.ini (at most kMaxOtoLines lines of at most
// kMaxLineBytes bytes each; see bank_text.h for the encodings: `fileExists`,
// when given, tells whether a file field (UTF-8) names a file of the bank,
// which settles the encoding). Times that are not numbers, not finite,
// negative (offset) or beyond kMaxTimeMs make the line a problem, not an
// entry.
OtoFile ParseOtoIni(const std::vector<std::uint8_t>& bytes,
                    const std::function<bool(const std::string&)>& fileExists = {});

// What the report says of an oto.ini that no one encoding reads, with the
// iconv command that converts it ("" when the file was read whole).
std::string EncodingProblem(const OtoFile& oto, const std::string& where);

// Where the sound of an entry lies in a file of `fileMs` milliseconds:
// [startMs, endMs). ok is false, with `why` set, when that is no sound at
// all (an offset past the end, an end before the start, a slice shorter
// than kMinSliceMs). A slice longer than kMaxSliceMs is cut to it (`cut`).
struct OtoSlice {
  bool ok = false;
  bool cut = false;
  double startMs = 0;
  double endMs = 0;
  std::string why;
};
OtoSlice SliceOf(const OtoEntry& entry, double fileMs);

}  // namespace lirabell::voiceimport
