#include "app/options_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <optional>
#include <sstream>
#include <vector>

#include "app/settings.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// No options file of ours comes near this; a larger one is not read (and so
// never rewritten) rather than cut.
constexpr std::size_t kOptionsFileLimit = 64u * 1024 * 1024;

// The file's bytes: empty when there is no file, nullopt when there is one
// that cannot be read whole.
std::optional<std::string> ReadWhole(const std::string& path) {
  if (!PathExists(path)) return std::string();
  const auto bytes = ReadFileBytes(path, kOptionsFileLimit + 1);
  if (!bytes || bytes->size() > kOptionsFileLimit) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// The lines of `text`, each with its line end ("\n", "\r\n", or none for a
// last line without one).
std::vector<std::string> LinesWithEnds(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t newline = text.find('\n', begin);
    const std::size_t end = newline == std::string::npos ? text.size() : newline + 1;
    lines.push_back(text.substr(begin, end - begin));
    begin = end;
  }
  return lines;
}

// A line without its line end.
std::string Content(const std::string& line) {
  std::size_t n = line.size();
  if (n > 0 && line[n - 1] == '\n') --n;
  if (n > 0 && line[n - 1] == '\r') --n;
  return line.substr(0, n);
}

std::string Trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// The key of a key=value line, or empty.
std::string KeyOf(const std::string& line) {
  const auto equals = line.find('=');
  return equals == std::string::npos ? std::string() : Trim(line.substr(0, equals));
}

std::string Shown(const std::string& path) {
  if (auto native = NativePath(path)) return *native;
  return Cp932ToUtf8Lossy(path);
}

// The singing keys: how each reads and writes its setting.
struct SingingKey {
  const char* key;
  double low, high;  // a number's range; low == high: on/off
  double SingerSettings::*number;
  bool SingerSettings::*flag;
};
constexpr SingingKey kSingingKeys[] = {
    {"vibrato-depth", 0, 200, &SingerSettings::vibratoCents, nullptr},
    {"vibrato-rate", 0, 12, &SingerSettings::vibratoHz, nullptr},
    {"vibrato-onset", 0, 1000, &SingerSettings::vibratoOnsetMs, nullptr},
    {"glide", 0, 300, &SingerSettings::glideMs, nullptr},
    {"overshoot", 0, 50, &SingerSettings::overshootPercent, nullptr},
    {"preparation", 0, 100, &SingerSettings::preparationCents, nullptr},
    {"fluctuation", 0, 100, &SingerSettings::fluctuationCents, nullptr},
    {"breath", 0, 200, &SingerSettings::breathPercent, nullptr},
    {"follow-bends", 0, 0, nullptr, &SingerSettings::followBends},
    {"follow-expression", 0, 0, nullptr, &SingerSettings::followExpression},
};

void ReadSinging(const SingingKey& key, const std::string& value, SingerSettings& settings) {
  if (key.flag) {
    if (value == "on") settings.*key.flag = true;
    else if (value == "off") settings.*key.flag = false;
    return;
  }
  std::istringstream in(value);
  in.imbue(std::locale::classic());
  double number = 0;
  if (!(in >> number) || !std::isfinite(number) || !(in >> std::ws).eof()) return;
  settings.*key.number = std::clamp(number, key.low, key.high);
}

std::string SingingValue(const SingingKey& key, const SingerSettings& settings) {
  if (key.flag) return settings.*key.flag ? "on" : "off";
  char text[32];
  std::snprintf(text, sizeof text, "%g", settings.*key.number);
  return text;
}

// `text` with its first `key`= line saying `value` and its later ones gone;
// without one, the line is added at the end when `add`.
std::string WithKey(const std::string& text, const std::string& key, const std::string& value, bool add,
                    const std::string& end) {
  const std::string ours = key + "=" + value;
  std::string out;
  bool placed = false;
  for (const std::string& line : LinesWithEnds(text)) {
    if (KeyOf(Content(line)) != key) {
      out += line;
    } else if (!placed) {
      out += ours + line.substr(Content(line).size());
      placed = true;
    }
  }
  if (!placed && add) {
    if (!out.empty() && out.back() != '\n') out += end;
    out += ours + end;
  }
  return out;
}

}  // namespace

std::string ShownSingingSettings(const SingerSettings& settings) {
  std::string text;
  for (const SingingKey& key : kSingingKeys) text += std::string(text.empty() ? "" : ", ") + key.key + " " + SingingValue(key, settings);
  return text;
}

std::optional<SingingRange> SingingRangeOf(std::string_view key) {
  for (const SingingKey& singing : kSingingKeys)
    if (key == singing.key && singing.number) return SingingRange{singing.low, singing.high};
  return std::nullopt;
}

void ReadSingingValue(const std::string& key, const std::string& value, SingerSettings& settings) {
  for (const SingingKey& singing : kSingingKeys)
    if (key == singing.key) ReadSinging(singing, value, settings);
}

std::string OptionsFilePath() { return JoinPath(GetSettingsFolder(), "lirabell_conv_options.ini"); }

ExtraOptions ReadOptionsFile(const std::string& path) {
  ExtraOptions options;
  const auto text = ReadWhole(path);
  if (!text) {
    ShowUtf8Message(FillMessage(msg::kOptionsUnreadable, {Shown(path)}));
    return options;
  }
  for (const std::string& line : LinesWithEnds(*text)) {
    const std::string content = Content(line);
    const std::string key = KeyOf(content);
    const std::string value = key.empty() ? std::string() : Trim(content.substr(content.find('=') + 1));
    ReadSingingValue(key, value, options.singing);
    if (key == "soundfont") options.soundfont = value;
    if (key != "natural" && key != "accompaniment") continue;
    bool& flag = key == "natural" ? options.natural : options.accompaniment;
    if (value == "on") flag = true;
    else if (value == "off") flag = false;
  }
  return options;
}

OptionsWrite WriteOptionsFile(const std::string& path, const ExtraOptions& options) {
  if (IsSymbolicLink(path)) return OptionsWrite::kSymbolicLink;
  const auto old = ReadWhole(path);
  if (!old) return OptionsWrite::kUnreadable;
  // New lines end as the file's lines do.
  const std::string end = old->find("\r\n") != std::string::npos ? "\r\n" : "\n";
  // Each key of ours: its first line takes the value, later ones go; a
  // missing one is added at the end (natural always, the others only when
  // they are not their defaults).
  std::string text = *old;
  text = WithKey(text, "natural", options.natural ? "on" : "off", true, end);
  const SingerSettings defaults;
  for (const SingingKey& key : kSingingKeys) {
    const std::string value = SingingValue(key, options.singing);
    text = WithKey(text, key.key, value, value != SingingValue(key, defaults), end);
  }
  text = WithKey(text, "accompaniment", options.accompaniment ? "on" : "off", options.accompaniment, end);
  text = WithKey(text, "soundfont", options.soundfont, !options.soundfont.empty(), end);
  const auto slash = path.find_last_of('\\');
  if (slash != std::string::npos) CreateFolderTree(path.substr(0, slash));
  return WriteFileReplacing(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())
             ? OptionsWrite::kWritten
             : OptionsWrite::kFailed;
}

}  // namespace lirabell
