// What a voicebank import did, and its text for standard output.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace lirabell::voiceimport {

// One line about one place of the bank: where ("A3/oto.ini line 12"), what
// (the alias or file named there) and why.
struct ReportLine {
  std::string where;
  std::string what;
  std::string why;
};

struct PitchCount {
  std::string label;  // "C4 (60)", "A3 folder, estimated", ...
  int entries = 0;
};

// The aliases of one kind and what the import kept of them.
struct KindCount {
  std::string kind;  // "VCV (a vowel, then a syllable: ...)"
  int entries = 0;
  std::string kept;  // "949 kept as joins (joins.txt)"
};

struct ImportReport {
  // All texts UTF-8.
  std::string bank;          // the bank folder as given
  std::string library;       // the voice library folder
  bool imported = false;
  std::string failure;       // why nothing was imported (when not imported)
  std::string voiceName;     // row of voice.csv: display name
  std::string folderName;    //   and folder
  int voiceIndex = -1;       // its row, from 0
  std::vector<std::string> notes;  // about the bank as a whole (conventions, layout)
  std::vector<PitchCount> pitches;
  int rows = 0;
  int joins = 0;                           // rows of joins.txt
  std::vector<KindCount> kinds;            // the aliases per kind
  std::vector<ReportLine> breaths;         // breath recordings kept
  std::vector<ReportLine> otoLines;        // oto.ini lines that give no entry
  std::vector<ReportLine> skippedAliases;  // VCV, unmapped, duplicates
  std::vector<ReportLine> refused;         // files and entries that gave no sample
  std::vector<ReportLine> warnings;        // files read despite what they say of themselves
  std::vector<ReportLine> estimates;       // recorded notes measured from the sound
  std::vector<std::string> lackingBasic;   // of the 71 basic kana
  std::vector<std::string> lackingYouon;   // of the 33 youon
};

// The report as lines of text (UTF-8). `withFailure`: with the line saying
// why nothing was imported (a batch run shows that as a message instead).
void PrintReport(const ImportReport& report, std::ostream& out, bool withFailure = true);

// `text` (taken from a file: a name, an alias, a line) fit for a terminal:
// each control character, NUL and DEL among them, written as \x1b, and the
// UTF-8 control characters U+0080 to U+009F as \u009b.
std::string Printable(const std::string& text);

}  // namespace lirabell::voiceimport
