// The small text files of a voicebank (oto.ini, prefix.map, character.txt)
// as lines of UTF-8.
//
// Such files are usually Shift-JIS (code page 932), often UTF-8 with or
// without a byte-order mark, and from Chinese or Korean systems GBK, Big5 or
// EUC-KR. A file with the mark is UTF-8. Otherwise the file is read in each
// of UTF-8, Shift-JIS, GBK, Big5 and EUC-KR; of those that read every line,
// the one whose lines name the most files of the bank (the caller tells) and
// then hold the most kana wins, the earlier in that order on a tie (a file of
// ASCII alone is UTF-8). When none reads every line, each line is read in
// the encoding that read the most lines, else Shift-JIS, else UTF-8, and a
// line that is none of these is kept undecoded so that the caller can name
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace lirabell::voiceimport {

struct TextLine {
  int number = 0;         // from 1
  std::string utf8;       // the line without its line end; empty unless decoded
  bool decoded = false;   // false: invalid in every encoding the file may have
  bool tooLong = false;   // longer than the line cap; not decoded
};

enum class TextEncoding { Utf8, ShiftJis, Gbk, Big5, EucKr };

// "UTF-8", "Shift-JIS", "GBK", "Big5", "EUC-KR".
const char* EncodingName(TextEncoding encoding);
// The name iconv knows it by: "UTF-8", "CP932", "GBK", "BIG5", "EUC-KR".
const char* IconvEncodingName(TextEncoding encoding);

struct BankText {
  std::vector<TextLine> lines;  // the lines kept, in file order
  bool utf8Bom = false;         // the file began with a UTF-8 byte-order mark
  int linesCut = 0;             // lines beyond the line cap, not kept
  TextEncoding encoding = TextEncoding::Utf8;  // the encoding read (the best one when mixed)
  bool mixed = false;           // no one encoding read every line
  int undecoded = 0;            // lines read in no encoding
};

// Splits at CR LF, LF or CR (none of these bytes is ever part of a
// double-byte character) and decodes each line of at most `maxLineBytes`
// bytes. At most `maxLines` lines are kept. `namesAFile`, when given, tells
// whether a decoded line names a file that the bank has.
BankText DecodeBankText(const std::vector<std::uint8_t>& bytes, int maxLines, std::size_t maxLineBytes,
                        const std::function<bool(const std::string&)>& namesAFile = {});

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing beyond U+10FFFF).
bool IsValidUtf8(const std::string& bytes);

// "\t" and blanks (also the ideographic space) taken off both ends.
std::string Trim(const std::string& utf8);

}  // namespace lirabell::voiceimport
