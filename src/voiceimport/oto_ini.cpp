/*
 * Reads an oto.ini into entries and works out which stretch of a recording each entry means.
 * ParseOtoIni has the bytes decoded into lines, then turns each line into either an entry or a
 * problem with its line number, so one bad line does not stop the rest. SliceOf is a separate
 * later step, since it needs the length of the recording. EncodingProblem words the advice for a
 * file that no single encoding reads in full.
 */
#include "voiceimport/oto_ini.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "voiceimport/bank_text.h"
#include "voiceimport/import_limits.h"

namespace lirabell::voiceimport {
namespace {

// One decimal is kept, for messages only; snprintf cuts the text at the buffer's size.
std::string Ms(double ms) {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

// One comma-separated time field; empty is 0.
bool ParseTime(const std::string& field, double& out, std::string& why, const char* name) {
  std::string text = Trim(field);
  if (text.empty()) {
    out = 0;
    return true;
  }
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars accepts a leading minus but no plus, so the plus is stepped over.
  if (*begin == '+') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // The number must fill the whole field: "12ms" stops at the m and is refused.
  if (ec != std::errc() || ptr != end) {
    why = std::string("the ") + name + " \"" + text + "\" is not a number";
    return false;
  }
  // from_chars also reads "inf" and "nan", which the first test refuses. The limit holds for the
  // size of the number, so negative times pass here.
  if (!std::isfinite(value) || std::fabs(value) > kMaxTimeMs) {
    why = std::string("the ") + name + " " + text + " is beyond 600000 ms";
    return false;
  }
  out = value;
  return true;
}

}  // namespace

OtoFile ParseOtoIni(const std::vector<std::uint8_t>& bytes, const std::function<bool(const std::string&)>& fileExists) {
  OtoFile oto;
  std::function<bool(const std::string&)> namesAFile;
  if (fileExists) {
    // Counts a line as evidence for an encoding when the text before its first "=" is an existing
    // file. Capturing fileExists by reference is enough, as the function is used only within this
    // call.
    namesAFile = [&fileExists](const std::string& line) {
      const std::size_t equals = line.find('=');
      if (equals == std::string::npos) return false;
      const std::string file = Trim(line.substr(0, equals));
      return !file.empty() && fileExists(file);
    };
  }
  BankText text = DecodeBankText(bytes, kMaxOtoLines, kMaxLineBytes, namesAFile);
  oto.encoding = text.encoding;
  oto.mixed = text.mixed;
  oto.utf8Bom = text.utf8Bom;
  oto.linesCut = text.linesCut;
  for (const TextLine& line : text.lines) {
    if (line.tooLong) {
      oto.problems.push_back({line.number, "the line is longer than 4096 bytes"});
      continue;
    }
    if (!line.decoded) {
      oto.problems.push_back({line.number, text.utf8Bom ? "the line is not valid UTF-8"
                                                        : "the line is neither valid Shift-JIS nor UTF-8"});
      continue;
    }
    std::string content = Trim(line.utf8);
    // Blank lines are passed over without a problem entry.
    if (content.empty()) continue;
    // The first "=" ends the file name, so a later one stays in the alias.
    const std::size_t equals = content.find('=');
    if (equals == std::string::npos) {
      oto.problems.push_back({line.number, "the line has no \"=\""});
      continue;
    }
    OtoEntry entry;
    entry.line = line.number;
    entry.file = Trim(content.substr(0, equals));
    std::vector<std::string> fields;
    std::size_t from = equals + 1;
    while (true) {
      std::size_t comma = content.find(',', from);
      // Runs at least once, so fields[0] exists even when nothing follows the "=".
      fields.push_back(content.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    entry.alias = Trim(fields[0]);
    // Missing times become empty fields, which read as 0: "a.wav=a,100" has an offset of 100 and
    // four zeros. Fields after the sixth are ignored.
    fields.resize(std::max<std::size_t>(fields.size(), 6));
    std::string why;
    // Stops at the first field that fails, so `why` names the leftmost bad one.
    if (!ParseTime(fields[1], entry.offsetMs, why, "offset") || !ParseTime(fields[2], entry.consonantMs, why, "consonant") ||
        !ParseTime(fields[3], entry.cutoffMs, why, "cutoff") ||
        !ParseTime(fields[4], entry.preutteranceMs, why, "preutterance") ||
        !ParseTime(fields[5], entry.overlapMs, why, "overlap")) {
      oto.problems.push_back({line.number, why});
      continue;
    }
    // The offset is where the slice starts, so it must not lie before the file. The other times
    // may be negative, and for the cutoff the sign has a meaning of its own.
    if (entry.offsetMs < 0) {
      oto.problems.push_back({line.number, "the offset " + Ms(entry.offsetMs) + " is negative"});
      continue;
    }
    if (entry.file.empty()) {
      oto.problems.push_back({line.number, "the line names no file"});
      continue;
    }
    oto.entries.push_back(std::move(entry));
  }
  return oto;
}

// Returns an empty string when one encoding read every line.
std::string EncodingProblem(const OtoFile& oto, const std::string& where) {
  if (!oto.mixed) return "";
  const char* from = IconvEncodingName(oto.encoding);
  return std::string("no one encoding (UTF-8, Shift-JIS, GBK, Big5, EUC-KR) reads every line; most lines read as ") +
         EncodingName(oto.encoding) + ". If that is the file's encoding, convert it and mend the lines iconv names: " +
         "iconv -f " + from + " -t UTF-8 " + where + " > oto.utf8.ini";
}

OtoSlice SliceOf(const OtoEntry& entry, double fileMs) {
  OtoSlice slice;
  slice.startMs = entry.offsetMs;
  // A negative cutoff is a length counted from the offset: offset 100 and cutoff -300 end at 400.
  // Otherwise it is counted back from the end of the file: 1000 ms with cutoff 200 ends at 800.
  if (entry.cutoffMs < 0) slice.endMs = entry.offsetMs - entry.cutoffMs;
  else slice.endMs = fileMs - entry.cutoffMs;
  if (slice.startMs >= fileMs) {
    slice.why = "the offset " + Ms(slice.startMs) + " is past the end of the file (" + Ms(fileMs) + ")";
    return slice;
  }
  if (slice.endMs > fileMs) {
    // A cutoff that reaches past the end stops at the end.
    slice.endMs = fileMs;
  }
  // Comes after the end is held to the file's length, so `cut` is set only when there really is
  // sound beyond 30 s.
  if (slice.endMs - slice.startMs > kMaxSliceMs) {
    slice.endMs = slice.startMs + kMaxSliceMs;
    slice.cut = true;
  }
  // Also catches an end that lies before the start: offset 500 and cutoff 700 in a file of 1000 ms
  // end at 300, a length of -200.
  if (slice.endMs - slice.startMs < kMinSliceMs) {
    slice.why = "the sound from " + Ms(slice.startMs) + " to " + Ms(slice.endMs) + " is shorter than 10 ms";
    return slice;
  }
  slice.ok = true;
  return slice;
}

}  // namespace lirabell::voiceimport
