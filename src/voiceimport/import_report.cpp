/*
 * Writes the outcome of an import as plain text for a terminal. PrintReport sets the order of the
 * sections and hands the lists to PrintLines, which shortens repeated reasons, and to PrintKana.
 * Texts that stem from the bank, such as names, aliases and reasons, go through Printable on their
 * way out, so a new field of that kind needs it too.
 */
#include "voiceimport/import_report.h"

#include <array>
#include <cstdio>
#include <map>

namespace lirabell::voiceimport {
namespace {

// Lines of one section shown with the same reason; the rest are counted.
constexpr std::size_t kLinesShownPerReason = 10;

// 12345 as "12,345".
std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n);
  // Goes from right to left, so each insertion shifts only digits already grouped: 1234567 becomes
  // 1234,567 and then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// The heading with the full count is printed even for an empty list. Lines are grouped by the
// exact text of their reason, so two reasons that differ in one number count as two.
void PrintLines(std::ostream& out, const char* title, const std::vector<ReportLine>& lines) {
  out << title << ": " << lines.size() << "\n";
  std::map<std::string, std::size_t> seen;  // lines per reason
  // Points into `lines`, which outlives this list; the map alone would give the reasons in
  // alphabetical order.
  std::vector<const std::string*> reasons;  // in the order first seen
  for (const ReportLine& line : lines) {
    const std::size_t count = ++seen[line.why];
    if (count == 1) reasons.push_back(&line.why);
    if (count > kLinesShownPerReason) continue;
    out << "  " << Printable(line.where);
    if (!line.what.empty()) out << " \"" << Printable(line.what) << "\"";
    out << ": " << Printable(line.why) << "\n";
  }
  for (const std::string* why : reasons) {
    const std::size_t count = seen[*why];
    // With 13 lines of one reason, ten are shown above and this adds "and 3 more like it".
    if (count > kLinesShownPerReason)
      out << "  and " << Grouped(count - kLinesShownPerReason) << " more like it: " << Printable(*why) << "\n";
  }
}

// `of` is only printed; nothing here compares it with the list.
void PrintKana(std::ostream& out, const char* title, std::size_t of, const std::vector<std::string>& lacking) {
  out << title << " the voice lacks (of " << of << "): " << lacking.size();
  if (!lacking.empty()) {
    out << " -";
    for (const std::string& kana : lacking) out << " " << Printable(kana);
  }
  out << "\n";
}

}  // namespace

std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  auto escape = [&out](const char* form, unsigned value) {
    std::array<char, 16> buffer{};
    std::snprintf(buffer.data(), buffer.size(), form, value);
    out += buffer.data();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Takes in tab, CR and LF, so a name from a file cannot break a report line in two.
    if (c < 0x20 || c == 0x7F) {
      escape("\\x%02x", c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080 to U+009F in UTF-8: control characters of their own (0x9B
      // starts an escape sequence in some terminals).
      escape("\\u%04x", static_cast<unsigned char>(text[++i]));
    } else {
      // The bytes of other UTF-8 characters pass unchanged, also a C2 that begins a printable one,
      // such as C2 A9.
      out += static_cast<char>(c);
    }
  }
  return out;
}

void PrintReport(const ImportReport& r, std::ostream& out, bool withFailure) {
  out << "voicebank: " << Printable(r.bank) << "\n";
  out << "voice library: " << Printable(r.library) << "\n";
  for (const std::string& note : r.notes) out << "note: " << Printable(note) << "\n";
  if (!r.imported) {
    // A failed import still prints the sections below, because they show what was wrong with the
    // bank.
    if (withFailure) out << "nothing imported: " << Printable(r.failure) << "\n";
  } else {
    out << "imported as voice " << r.voiceIndex << " \"" << Printable(r.voiceName) << "\" in folder \""
        << Printable(r.folderName) << "\": " << r.rows << " sample(s)\n";
  }
  if (!r.kinds.empty()) {
    out << "aliases per kind:\n";
    for (const KindCount& k : r.kinds) out << "  " << k.kind << ": " << k.entries << ", " << Printable(k.kept) << "\n";
  }
  if (r.imported && r.joins > 0) out << "joins: " << r.joins << " (joins.txt)\n";
  // Left out when empty, unlike the sections below, which then show a count of 0.
  if (!r.breaths.empty()) PrintLines(out, "breath recordings kept (breaths.txt)", r.breaths);
  out << "entries imported per pitch:\n";
  if (r.pitches.empty()) out << "  none\n";
  for (const PitchCount& p : r.pitches) out << "  " << Printable(p.label) << ": " << p.entries << "\n";
  PrintLines(out, "oto.ini lines not read", r.otoLines);
  PrintLines(out, "aliases skipped", r.skippedAliases);
  PrintLines(out, "files and entries refused", r.refused);
  PrintLines(out, "files read with a warning", r.warnings);
  PrintLines(out, "recorded notes estimated from the sound", r.estimates);
  // What the voice lacks, and the command that uses its index, have a meaning only once a voice
  // exists.
  if (r.imported) {
    PrintKana(out, "basic kana", 71, r.lackingBasic);
    PrintKana(out, "youon", 33, r.lackingYouon);
    out << "sing with it: lirabell-conv --set-voice " << r.voiceIndex << "\n";
  }
}

}  // namespace lirabell::voiceimport
