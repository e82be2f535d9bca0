/*
 * Cuts code page 932 text at character boundaries and converts UTF-8 to it, piece by piece where
 * the whole text has no such form.
 */
#include "platform/cp932.h"

#include <algorithm>
#include <stdexcept>

namespace lirabell {

std::string CutCp932(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  // From here on every byte before maxBytes has a byte after it.
  std::size_t end = 0;
  while (end < maxBytes) {
    const std::size_t step = IsLeadByte(text[end]) ? 2 : 1;
    // For "a", a double-byte character and "b" with maxBytes 2, end reaches 1 and 1 + 2 exceeds 2,
    // so only "a" is kept.
    if (end + step > maxBytes) break;
    end += step;
  }
  return std::string(text.substr(0, end));
}

std::string Utf8ToCp932Lossy(std::string_view utf8) {
  if (auto whole = Utf8ToCp932(utf8)) return *whole;
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text stays one piece: a final E3 81 gives a single "?".
    length = std::min(length, utf8.size() - i);
    for (std::size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) length = 1;  // no UTF-8: one byte
    auto converted = Utf8ToCp932(utf8.substr(i, length));
    out += converted ? *converted : std::string("?");
    i += length;
  }
  return out;
}

std::string Sjis(std::string_view utf8) {
  auto r = Utf8ToCp932(utf8);
  if (!r) throw std::logic_error("fixed text without a code page 932 form");
  return *r;
}

}  // namespace lirabell
