#include "voiceimport/import_report.h"

namespace lirabell::voiceimport {
namespace {

void PrintLines(std::ostream& out, const char* title, const std::vector<ReportLine>& lines) {
  out << title << ": " << lines.size() << "\n";
  for (const ReportLine& line : lines) {
    out << "  " << line.where;
    if (!line.what.empty()) out << " \"" << line.what << "\"";
    out << ": " << line.why << "\n";
  }
}

void PrintKana(std::ostream& out, const char* title, std::size_t of, const std::vector<std::string>& lacking) {
  out << title << " the voice lacks (of " << of << "): " << lacking.size();
  if (!lacking.empty()) {
    out << " -";
    for (const std::string& kana : lacking) out << " " << kana;
  }
  out << "\n";
}

}  // namespace

void PrintReport(const ImportReport& r, std::ostream& out) {
  out << "voicebank: " << r.bank << "\n";
  out << "voice library: " << r.library << "\n";
  for (const std::string& note : r.notes) out << "note: " << note << "\n";
  if (!r.imported) {
    out << "nothing imported: " << r.failure << "\n";
  } else {
    out << "imported as voice " << r.voiceIndex << " \"" << r.voiceName << "\" in folder \"" << r.folderName
        << "\": " << r.rows << " sample(s)\n";
  }
  out << "entries imported per pitch:\n";
  if (r.pitches.empty()) out << "  none\n";
  for (const PitchCount& p : r.pitches) out << "  " << p.label << ": " << p.entries << "\n";
  PrintLines(out, "oto.ini lines not read", r.otoLines);
  PrintLines(out, "aliases skipped", r.skippedAliases);
  PrintLines(out, "files and entries refused", r.refused);
  PrintLines(out, "files read with a warning", r.warnings);
  PrintLines(out, "recorded notes estimated from the sound", r.estimates);
  if (r.imported) {
    PrintKana(out, "basic kana", 71, r.lackingBasic);
    PrintKana(out, "youon", 33, r.lackingYouon);
    out << "sing with it: lirabell-conv --set-voice " << r.voiceIndex << "\n";
  }
}

}  // namespace lirabell::voiceimport
