/*
 * Finds what a voicebank folder holds and reads its files under size limits. ReadBankLayout comes
 * first: it resolves the root, picks a name, reads character.txt and prefix.map, then collects the
 * folders that have an oto.ini. The layout it fills is what ResolveBankFile and MatchAffix work
 * from afterwards, the first to turn a name from an oto.ini into a path, the second to strip a
 * pitch affix from an alias. Trouble with a single file or folder mostly becomes a line in the
 * notes, while a bank without any usable oto.ini fails as a whole.
 */
#include "voiceimport/bank_layout.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/folder_ops.h"
#include "voiceimport/bank_text.h"
#include "voiceimport/import_limits.h"
#include "voiceimport/pitch_estimate.h"

namespace lirabell::voiceimport {
namespace {

// A pitch name inside a folder name or an alias affix: "C4", "_C4", "-A3".
int NoteInName(const std::string& utf8) {
  // Skips the separators, so "_C4" is parsed as "C4". Callers take a negative result as no note.
  std::size_t from = 0;
  while (from < utf8.size() && (utf8[from] == '_' || utf8[from] == '-' || utf8[from] == ' ')) ++from;
  return ParseNoteName(utf8.substr(from));
}

// A file of the bank when it is there and inside the bank.
std::optional<std::string> InsideBank(const BankLayout& layout, const std::string& path, std::string& why) {
  // Needs layout.rootResolved to be set already. The test is made on the resolved path, so links
  // are followed first, but the path handed back is the one given.
  auto resolved = ResolvedNativePath(path);
  if (!resolved) {
    why = "no such file in the bank";
    return std::nullopt;
  }
  if (!IsWithin(*resolved, layout.rootResolved)) {
    why = "it leads outside the bank folder (a symbolic link to " + *resolved + ")";
    return std::nullopt;
  }
  return path;
}

// Replaces the folder's name only when a non-empty "name=" is found; the first such line wins, and
// a blank one is passed over.
void ReadCharacterName(BankLayout& layout) {
  std::string why;
  const std::string path = JoinPath(layout.root, "character.txt");
  if (!PathExists(path) || !InsideBank(layout, path, why)) return;
  auto bytes = ReadBankFile(path, kMaxSmallTextBytes, why);
  if (!bytes) {
    layout.notes.push_back("character.txt: " + why);
    return;
  }
  BankText text = DecodeBankText(*bytes, 1000, kMaxLineBytes);
  for (const TextLine& line : text.lines) {
    if (!line.decoded) continue;
    std::string content = Trim(line.utf8);
    if (content.rfind("name=", 0) == 0 && !Trim(content.substr(5)).empty()) {
      layout.name = Trim(content.substr(5));
      layout.nameFromCharacterTxt = true;
      return;
    }
  }
}

// Gathers the distinct prefix and suffix pairs. The note comes from the affix text, not from the
// first column.
void ReadPrefixMap(BankLayout& layout) {
  std::string why;
  const std::string path = JoinPath(layout.root, "prefix.map");
  if (!PathExists(path)) return;
  if (!InsideBank(layout, path, why)) {
    layout.notes.push_back("prefix.map: " + why + "; not read");
    return;
  }
  auto bytes = ReadBankFile(path, kMaxSmallTextBytes, why);
  if (!bytes) {
    layout.notes.push_back("prefix.map: " + why + "; not read");
    return;
  }
  BankText text = DecodeBankText(*bytes, 1000, kMaxLineBytes);
  for (const TextLine& line : text.lines) {
    if (!line.decoded) {
      layout.notes.push_back("prefix.map line " + std::to_string(line.number) + ": not valid text; skipped");
      continue;
    }
    std::vector<std::string> columns;
    std::size_t from = 0;
    // Keeps empty columns, so the suffix stays third: a line of C4, an empty prefix and _C4 gives
    // three columns.
    while (true) {
      std::size_t tab = line.utf8.find('\t', from);
      columns.push_back(line.utf8.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    if (columns.size() < 3) continue;
    PitchAffix affix{columns[1], columns[2], -1};
    // A pair with nothing in it would fit any alias longer than nothing and strip nothing.
    if (affix.prefix.empty() && affix.suffix.empty()) continue;
    affix.note = NoteInName(affix.suffix);
    if (affix.note < 0) affix.note = NoteInName(affix.prefix);
    // Several notes can share one pair, so a pair seen before isn't added again.
    bool known = std::any_of(layout.affixes.begin(), layout.affixes.end(), [&](const PitchAffix& a) {
      return a.prefix == affix.prefix && a.suffix == affix.suffix;
    });
    if (!known) layout.affixes.push_back(affix);
  }
  // MatchAffix takes the first fit, so longer pairs must come first: with suffixes "4" and "_C4",
  // the alias "か_C4" would otherwise lose only its "4". Pairs of equal length keep the order of
  // the file.
  std::stable_sort(layout.affixes.begin(), layout.affixes.end(), [](const PitchAffix& a, const PitchAffix& b) {
    return a.prefix.size() + a.suffix.size() > b.prefix.size() + b.suffix.size();
  });
}

}  // namespace

// Clears whatever layout held before. On false it may be partly filled and shouldn't be used.
bool ReadBankLayout(const std::string& bankPath, BankLayout& layout, std::string& why) {
  layout = BankLayout{};
  layout.root = bankPath;
  if (!IsFolder(bankPath)) {
    why = "it is not a folder that can be read";
    return false;
  }
  auto resolved = ResolvedNativePath(bankPath);
  auto entries = ListFolder(bankPath);
  if (!resolved || !entries) {
    why = "the folder cannot be read";
    return false;
  }
  // Has to be set before ReadCharacterName, ReadPrefixMap and addFolder, since InsideBank compares
  // against it.
  layout.rootResolved = *resolved;
  // The folder's own name, without the path before it.
  std::string utf8Root = Cp932ToUtf8Lossy(bankPath);
  while (utf8Root.size() > 1 && (utf8Root.back() == '\\' || utf8Root.back() == '/')) utf8Root.pop_back();
  // The search runs on the UTF-8 form because in code page 932 the second byte of a character such
  // as 表 is 0x5C, the same as a backslash.
  std::size_t slash = utf8Root.find_last_of("\\/");
  layout.name = slash == std::string::npos ? utf8Root : utf8Root.substr(slash + 1);
  // A path such as "." says nothing about the bank, so the last part of the resolved path serves
  // instead.
  if (layout.name.empty() || layout.name == "." || layout.name == "..") {
    std::size_t s = layout.rootResolved.find_last_of('/');
    layout.name = layout.rootResolved.substr(s == std::string::npos ? 0 : s + 1);
  }
  ReadCharacterName(layout);
  ReadPrefixMap(layout);

  // A folder without an oto.ini is passed over silently; one that can't be taken leaves a note.
  // The oto.ini is checked by itself because it may be a link even where its folder is not.
  auto addFolder = [&](const std::string& path, const std::string& label) {
    std::string reason;
    const std::string oto = JoinPath(path, "oto.ini");
    if (!PathExists(oto)) return;
    if (!InsideBank(layout, oto, reason)) {
      layout.notes.push_back((label.empty() ? "" : label + "/") + "oto.ini: " + reason + "; not read");
      return;
    }
    if (static_cast<int>(layout.folders.size()) >= kMaxPitchFolders) {
      layout.notes.push_back(label + ": more than 64 folders with an oto.ini; not read");
      return;
    }
    layout.folders.push_back({path, label, label.empty() ? -1 : NoteInName(label)});
  };
  // The bank folder goes first, with an empty label and no note. Subfolders are searched one level
  // deep only.
  addFolder(bankPath, "");
  for (const FolderEntry& entry : *entries) {
    if (!entry.folder) continue;
    const std::string path = JoinPath(bankPath, entry.name);
    const std::string label = Cp932ToUtf8Lossy(entry.name);
    auto sub = ResolvedNativePath(path);
    if (!sub || !IsWithin(*sub, layout.rootResolved)) {
      layout.notes.push_back(label + ": a symbolic link out of the bank folder; not read");
      continue;
    }
    addFolder(path, label);
  }
  if (layout.folders.empty()) {
    why = "it has no oto.ini, neither in the folder nor in a subfolder";
    return false;
  }
  return true;
}

std::optional<std::string> ResolveBankFile(const BankLayout& layout, const PitchFolder& folder,
                                           const std::string& field, std::string& why) {
  // Refuses a leading separator, a drive letter as in "C:" and an embedded null. For an empty
  // field, field[0] is the terminating null, so the test simply fails.
  if (field.find('\0') != std::string::npos || field[0] == '/' || field[0] == '\\' ||
      (field.size() >= 2 && field[1] == ':')) {
    why = "an absolute path; only files inside the bank are read";
    return std::nullopt;
  }
  std::string path = folder.path;
  std::size_t from = 0;
  // The bound includes the end of the field so that a trailing separator yields one last empty
  // part, which is skipped. An empty field therefore leaves the folder's own path, refused further
  // down as a folder.
  while (from <= field.size()) {
    std::size_t sep = field.find_first_of("/\\", from);
    std::string part = field.substr(from, sep == std::string::npos ? std::string::npos : sep - from);
    // Refused wherever it stands, even in "a/../b.wav", which would stay in the bank.
    if (part == "..") {
      why = "the path climbs out with \"..\"; only files inside the bank are read";
      return std::nullopt;
    }
    if (!part.empty() && part != ".") {
      // Each part is converted only after the split, so a 0x5C byte inside a code page 932
      // character is never taken for a separator.
      auto cp932 = Utf8ToCp932(part);
      if (!cp932) {
        why = "the name has no Shift-JIS form";
        return std::nullopt;
      }
      path = JoinPath(path, *cp932);
    }
    if (sep == std::string::npos) break;
    from = sep + 1;
  }
  // The parts were checked as text only; this finds a missing file or a link that leads out.
  if (!InsideBank(layout, path, why)) return std::nullopt;
  if (IsFolder(path)) {
    why = "a folder, not a file";
    return std::nullopt;
  }
  return path;
}

// Compares the size with the limit before loading anything; a file of exactly `limit` bytes is
// still read. It doesn't check where the path leads, so callers pass it through InsideBank or
// ResolveBankFile first.
std::optional<std::vector<std::uint8_t>> ReadBankFile(const std::string& path, std::uint64_t limit, std::string& why) {
  auto size = FileSize(path);
  if (!size) {
    why = "the file cannot be opened";
    return std::nullopt;
  }
  if (*size > limit) {
    why = "the file has " + std::to_string(*size) + " bytes, more than the " + std::to_string(limit) + " taken";
    return std::nullopt;
  }
  auto bytes = ReadFileBytes(path, static_cast<std::size_t>(*size));
  if (!bytes) why = "the file cannot be read";
  return bytes;
}

// The pointer refers into layout.affixes and lasts only as long as that list is unchanged. `bare`
// is set either way, to the whole alias when nothing fits.
const PitchAffix* MatchAffix(const BankLayout& layout, const std::string& alias, std::string& bare) {
  for (const PitchAffix& affix : layout.affixes) {
    // Lengths are in UTF-8 bytes. Equality is refused too, so `bare` is never empty after a match:
    // "か_C4" has 6 bytes against 3 for "_C4" and leaves "か", while the alias "_C4" alone is
    // skipped.
    if (alias.size() <= affix.prefix.size() + affix.suffix.size()) continue;
    if (alias.compare(0, affix.prefix.size(), affix.prefix) != 0) continue;
    if (alias.compare(alias.size() - affix.suffix.size(), affix.suffix.size(), affix.suffix) != 0) continue;
    bare = alias.substr(affix.prefix.size(), alias.size() - affix.prefix.size() - affix.suffix.size());
    return &affix;
  }
  bare = alias;
  return nullptr;
}

}  // namespace lirabell::voiceimport
