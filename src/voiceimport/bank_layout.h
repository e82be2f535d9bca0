// The folders and files of a voicebank, and the one gate through which the
// importer reads them.
//
// A bank is a folder with an oto.ini, or with subfolders that each have one
// (one per pitch: "C4", "A3", or any name). prefix.map (three tab-separated
// columns: note, alias prefix, alias suffix) tells the suffix added to the
// aliases of a pitch; character.txt names the voice ("name=...").
//
// Nothing outside the bank is ever read: a path from the bank's own files
// that is absolute, climbs with "..", or resolves (through symbolic links)
// to a place outside the bank folder is refused with a reason.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lirabell::voiceimport {

struct PitchFolder {
  std::string path;   // code page 932
  std::string label;  // UTF-8, relative to the bank ("" for the bank folder itself)
  int note = -1;      // the note its name says ("C4" -> 60); -1 when it says none
};

// A prefix/suffix pair of prefix.map and the note it names, if any.
struct PitchAffix {
  std::string prefix;  // UTF-8
  std::string suffix;  // UTF-8
  int note = -1;       // from the suffix ("_C4") or the prefix; -1 when neither is a note name
};

struct BankLayout {
  std::string root;          // code page 932
  std::string rootResolved;  // native, symbolic links resolved
  std::string name;          // UTF-8: character.txt's name=, else the folder's name
  bool nameFromCharacterTxt = false;
  std::vector<PitchFolder> folders;  // those with an oto.ini, the bank folder first
  std::vector<PitchAffix> affixes;   // longest first
  std::vector<std::string> notes;    // lines for the report (UTF-8)
};

// Finds the pitch folders, prefix.map and character.txt of `bankPath` (code
// page 932). False with `why` set when the bank cannot be used at all.
bool ReadBankLayout(const std::string& bankPath, BankLayout& layout, std::string& why);

// The path of a file named in `folder`'s oto.ini by `field` (UTF-8, "/" or
// "\" between parts), when it is a regular file inside the bank; nullopt
// with `why` set otherwise.
std::optional<std::string> ResolveBankFile(const BankLayout& layout, const PitchFolder& folder,
                                           const std::string& field, std::string& why);

// Reads a file of the bank, at most `limit` bytes; nullopt with `why` when
// it is larger or cannot be read.
std::optional<std::vector<std::uint8_t>> ReadBankFile(const std::string& path, std::uint64_t limit, std::string& why);

// The pitch affix of an alias: the longest pair of prefix.map whose prefix
// starts and whose suffix ends the alias; the alias without them goes to
// `bare`. nullptr when none fits.
const PitchAffix* MatchAffix(const BankLayout& layout, const std::string& alias, std::string& bare);

}  // namespace lirabell::voiceimport
