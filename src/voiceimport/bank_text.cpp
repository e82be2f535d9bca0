/*
 * Turns the bytes of a text file of unknown encoding into numbered lines of UTF-8. DecodeBankText
 * cuts the bytes into lines first, then decodes each line once per candidate encoding, scores the
 * candidates, and fills the lines from the best one, with a fallback line by line. Its tables run
 * in step: raw[i] and decoded[c][i] belong to text.lines[i], and scores[c] to candidates[c], so an
 * entry added to or dropped from one must be matched in the others.
 */
#include "voiceimport/bank_text.h"

#include <optional>

#include "platform/cp932.h"
#include "platform/text_encodings.h"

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
      // A character cut off by the end of the text is invalid; this test also keeps the read
      // inside the string.
      if (i + k >= n) return false;
      const auto c = static_cast<unsigned char>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // The lead byte alone does not rule out every bad form, so the finished code point is tested:
    // E0 80 80 gives 0 (overlong), ED A0 80 gives U+D800 (a surrogate), F4 90 80 80 gives U+110000
    // (too high).
    if ((follow == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (follow == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<std::size_t>(follow) + 1;
  }
  return true;
}

std::string Trim(const std::string& utf8) {
  static const std::string kIdeographicSpace = "\xE3\x80\x80";
  std::size_t begin = 0, end = utf8.size();
  // Loops because one-byte blanks and the three-byte ideographic space may be mixed. begin never
  // passes end, so end - begin cannot wrap, and a text of blanks alone ends as an empty string.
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

const char* EncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::ShiftJis: return "Shift-JIS";
    case TextEncoding::Gbk: return "GBK";
    case TextEncoding::Big5: return "Big5";
    case TextEncoding::EucKr: return "EUC-KR";
  }
  return "UTF-8";
}

// Differs from EncodingName in two spellings, so the one is for messages and the other for a
// command line.
const char* IconvEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::ShiftJis: return "CP932";
    case TextEncoding::Gbk: return "GBK";
    case TextEncoding::Big5: return "BIG5";
    case TextEncoding::EucKr: return "EUC-KR";
  }
  return "UTF-8";
}

namespace {

// The order matters twice: an earlier entry wins a tie in the scoring, and DecodeBankText
// addresses UTF-8 as index 0 and Shift-JIS as index 1.
constexpr TextEncoding kEncodings[] = {TextEncoding::Utf8, TextEncoding::ShiftJis, TextEncoding::Gbk,
                                       TextEncoding::Big5, TextEncoding::EucKr};

// Gives no value when the line cannot be read in `encoding`. A line of ASCII alone comes back
// unchanged before the encoding is looked at, so it neither favours nor fails a candidate.
std::optional<std::string> Decode(const std::string& raw, TextEncoding encoding) {
  bool ascii = true;
  for (char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) return raw;
  switch (encoding) {
    case TextEncoding::Utf8: return IsValidUtf8(raw) ? std::optional<std::string>(raw) : std::nullopt;
    case TextEncoding::ShiftJis: return Cp932ToUtf8(raw);
    case TextEncoding::Gbk: return LegacyToUtf8(raw, LegacyEncoding::Gbk);
    case TextEncoding::Big5: return LegacyToUtf8(raw, LegacyEncoding::Big5);
    case TextEncoding::EucKr: return LegacyToUtf8(raw, LegacyEncoding::EucKr);
  }
  return std::nullopt;
}

// Hiragana and katakana (U+3041..U+30FF) in a UTF-8 text: E3 81 81 .. E3 83 BF.
int KanaCount(const std::string& utf8) {
  int count = 0;
  // Written as i + 2 < size because size() - 2 would wrap for a text shorter than two bytes.
  for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
    const auto a = static_cast<unsigned char>(utf8[i]), b = static_cast<unsigned char>(utf8[i + 1]);
    if (a == 0xE3 && (b == 0x81 || b == 0x82 || b == 0x83)) {
      ++count;
      i += 2;
    }
  }
  return count;
}

}  // namespace

// `namesAFile` may be called up to five times for one line, once for each encoding that reads it.
BankText DecodeBankText(const std::vector<std::uint8_t>& bytes, int maxLines, std::size_t maxLineBytes,
                        const std::function<bool(const std::string&)>& namesAFile) {
  BankText text;
  std::size_t pos = 0;
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    text.utf8Bom = true;
    pos = 3;
  }
  // The lines, undecoded.
  std::vector<std::string> raw;
  int number = 0;
  while (pos < bytes.size()) {
    std::size_t end = pos;
    while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n') ++end;
    // Lines beyond the cap are numbered and counted too. A line end at the very end of the file
    // starts no further line: "a\n" is one line, "a\n\nb" is three.
    ++number;
    if (static_cast<int>(text.lines.size()) >= maxLines) {
      ++text.linesCut;
    } else {
      TextLine line;
      line.number = number;
      const std::size_t length = end - pos;
      line.tooLong = length > maxLineBytes;
      // An overlong line still adds an empty string, which keeps raw in step with text.lines.
      raw.push_back(line.tooLong ? std::string()
                                 : std::string(reinterpret_cast<const char*>(bytes.data()) + pos, length));
      text.lines.push_back(std::move(line));
    }
    // One line end: CR LF, LF or CR.
    if (end < bytes.size() && bytes[end] == '\r') {
      ++end;
      // Without this, CR LF would count as two line ends and double the line numbers.
      if (end < bytes.size() && bytes[end] == '\n') ++end;
    } else if (end < bytes.size()) {
      ++end;  // LF
    }
    pos = end;
  }
  // Each encoding scored: lines read, files named, kana.
  struct Score {
    int failed = 0;
    int files = 0;
    int kana = 0;
  };
  std::vector<TextEncoding> candidates;
  if (text.utf8Bom) candidates.push_back(TextEncoding::Utf8);
  else candidates.assign(std::begin(kEncodings), std::end(kEncodings));
  std::vector<Score> scores(candidates.size());
  std::vector<std::vector<std::optional<std::string>>> decoded(candidates.size());
  for (std::size_t c = 0; c < candidates.size(); ++c) {
    decoded[c].resize(text.lines.size());
    for (std::size_t i = 0; i < text.lines.size(); ++i) {
      // An overlong line counts as no failure for any encoding, so it cannot make the file mixed.
      if (text.lines[i].tooLong) continue;
      decoded[c][i] = Decode(raw[i], candidates[c]);
      if (!decoded[c][i]) {
        ++scores[c].failed;
        continue;
      }
      scores[c].kana += KanaCount(*decoded[c][i]);
      if (namesAFile && namesAFile(*decoded[c][i])) ++scores[c].files;
    }
  }
  std::size_t best = 0;
  for (std::size_t c = 1; c < candidates.size(); ++c) {
    const Score& a = scores[c];
    const Score& b = scores[best];
    // Fewest failed lines first, then most files named, then most kana. With no failures on either
    // side, GBK with 3 files and no kana beats Shift-JIS with 1 file and 40 kana. The comparisons
    // are strict, so a tie keeps the earlier candidate.
    if (a.failed != b.failed ? a.failed < b.failed : a.files != b.files ? a.files > b.files : a.kana > b.kana) best = c;
  }
  text.encoding = candidates[best];
  text.mixed = scores[best].failed > 0;
  // A line the best encoding cannot read is tried as Shift-JIS, then UTF-8
  // (files edited in pieces on different systems).
  std::vector<std::size_t> order = {best};
  // With a byte-order mark UTF-8 is the only candidate and index 1 does not exist, so the
  // fallbacks are added only for the full list.
  if (candidates.size() > 1) order = {best, 1, 0};  // the indices of Shift-JIS and UTF-8
  for (std::size_t i = 0; i < text.lines.size(); ++i) {
    TextLine& line = text.lines[i];
    if (line.tooLong) continue;
    for (std::size_t c : order) {
      if (c < candidates.size() && decoded[c][i]) {
        line.decoded = true;
        line.utf8 = *decoded[c][i];
        break;
      }
    }
    if (!line.decoded) ++text.undecoded;
  }
  return text;
}

}  // namespace lirabell::voiceimport
