#include "voiceimport/bank_text.h"

#include "platform/cp932.h"

namespace lirabell::voiceimport {

bool IsValidUtf8(const std::string& bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    int follow = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      follow = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      follow = 2;
      cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      follow = 3;
      cp = b & 0x07;
    } else {
      return false;
    }
    for (int k = 1; k <= follow; ++k) {
      if (i + k >= n) return false;
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if ((follow == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<std::size_t>(follow) + 1;
  }
  return true;
}

std::string Trim(const std::string& utf8) {
  static const std::string kIdeographicSpace = "\xE3\x80\x80";
  std::size_t begin = 0, end = utf8.size();
  while (true) {
    if (begin < end && (utf8[begin] == ' ' || utf8[begin] == '\t')) {
      ++begin;
    } else if (end - begin >= 3 && utf8.compare(begin, 3, kIdeographicSpace) == 0) {
      begin += 3;
    } else {
      break;
    }
  }
  while (true) {
    if (end > begin && (utf8[end - 1] == ' ' || utf8[end - 1] == '\t')) {
      --end;
    } else if (end - begin >= 3 && utf8.compare(end - 3, 3, kIdeographicSpace) == 0) {
      end -= 3;
    } else {
      break;
    }
  }
  return utf8.substr(begin, end - begin);
}

BankText DecodeBankText(const std::vector<std::uint8_t>& bytes, int maxLines, std::size_t maxLineBytes) {
  BankText text;
  std::size_t pos = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    text.utf8Bom = true;
    pos = 3;
  }
  // Without the mark, a file that is valid UTF-8 throughout is UTF-8: text
  // in Shift-JIS with any kana or kanji in it never is.
  const bool utf8 =
      text.utf8Bom || IsValidUtf8(std::string(reinterpret_cast<const char*>(bytes.data()) + pos, bytes.size() - pos));
  int number = 0;
  while (pos < bytes.size()) {
    std::size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    ++number;
    if (static_cast<int>(text.lines.size()) >= maxLines) {
      ++text.linesCut;
    } else {
      TextLine line;
      line.number = number;
      const std::size_t length = end - pos;
      if (length > maxLineBytes) {
        line.tooLong = true;
      } else {
        std::string raw(reinterpret_cast<const char*>(bytes.data()) + pos, length);
        if (utf8) {
          line.decoded = IsValidUtf8(raw);
          if (line.decoded) line.utf8 = raw;
        } else if (auto utf8 = Cp932ToUtf8(raw)) {
          line.decoded = true;
          line.utf8 = *utf8;
        } else if (IsValidUtf8(raw)) {
          line.decoded = true;
          line.utf8 = raw;
        }
      }
      text.lines.push_back(std::move(line));
    }
    // One line end: CR LF, LF or CR.
    if (end < bytes.size() && bytes[end] == '\r') {
      ++end;
      if (end < bytes.size() && bytes[end] == '\n') ++end;
    } else if (end < bytes.size()) {
      ++end;  // LF
    }
    pos = end;
  }
  return text;
}

}  // namespace lirabell::voiceimport
