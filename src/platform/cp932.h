// Code page 932 (Shift-JIS as Windows writes it).
//
// Texts inside the program are code-page-932 byte strings. Fixed texts are
// written in the sources as UTF-8 and turned into code page 932 with Sjis().
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lirabell {

// Lead byte of a double-byte character: 0x81-0x9F and 0xE0-0xFC.
inline bool IsLeadByte(unsigned char b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
inline bool IsLeadByte(char c) { return IsLeadByte(static_cast<unsigned char>(c)); }

// The text cut to at most `maxBytes` bytes without splitting a double-byte
// character: a lead byte whose second byte would not fit goes too. A lead
// byte that ends the text has no second byte and counts as one byte (so a
// text that fits is kept whole). 0x80, 0xA0 and 0xFD-0xFF are single bytes.
std::string CutCp932(std::string_view text, std::size_t maxBytes);

// Conversions (iconv "CP932" on Linux, the system's code page 932 tables on
// Windows); nullopt when a byte sequence has no form in the other encoding.
std::optional<std::string> Cp932ToUtf8(std::string_view cp932);
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

// For display: bytes that do not convert become "?".
std::string Cp932ToUtf8Lossy(std::string_view cp932);
// For display: each character without a code-page-932 form (and each byte
// that is no UTF-8) becomes "?".
std::string Utf8ToCp932Lossy(std::string_view utf8);

// A fixed UTF-8 text of the sources in code page 932. The text must have a
// code-page-932 form (every Japanese message of the program has one).
std::string Sjis(std::string_view utf8);

}  // namespace lirabell
