// The small text files of a voicebank (oto.ini, prefix.map, character.txt)
// as lines of UTF-8.
//
// Such files are usually Shift-JIS (code page 932), sometimes UTF-8 with or
// without a byte-order mark. A file with the mark, or one that is valid
// UTF-8 throughout, is UTF-8; otherwise each line is taken as code page 932,
// or as UTF-8 when it has no code-page-932 reading but is valid UTF-8. A line
// that is neither is kept undecoded so that the caller can name it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lirabell::voiceimport {

struct TextLine {
  int number = 0;         // from 1
  std::string utf8;       // the line without its line end; empty unless decoded
  bool decoded = false;   // false: invalid in every encoding the file may have
  bool tooLong = false;   // longer than the line cap; not decoded
};

struct BankText {
  std::vector<TextLine> lines;  // the lines kept, in file order
  bool utf8Bom = false;         // the file began with a UTF-8 byte-order mark
  int linesCut = 0;             // lines beyond the line cap, not kept
};

// Splits at CR LF, LF or CR (none of these bytes is ever part of a
// double-byte character) and decodes each line of at most `maxLineBytes`
// bytes. At most `maxLines` lines are kept.
BankText DecodeBankText(const std::vector<std::uint8_t>& bytes, int maxLines, std::size_t maxLineBytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing beyond U+10FFFF).
bool IsValidUtf8(const std::string& bytes);

// "\t" and blanks (also the ideographic space) taken off both ends.
std::string Trim(const std::string& utf8);

}  // namespace lirabell::voiceimport
