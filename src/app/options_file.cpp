#include "app/options_file.h"

#include <optional>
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

std::string OptionsFilePath() { return JoinPath(GetSettingsFolder(), "lirabell_conv_options.ini"); }

ExtraOptions ReadOptionsFile(const std::string& path) {
  ExtraOptions options;
  const auto text = ReadWhole(path);
  if (!text) {
    ShowUtf8Message(std::string(msg::kOptionsUnreadableBefore) + Shown(path) + msg::kOptionsUnreadableAfter);
    return options;
  }
  for (const std::string& line : LinesWithEnds(*text)) {
    const std::string content = Content(line);
    const std::string key = KeyOf(content);
    if (key != "natural" && key != "accompaniment" && key != "soundfont") continue;
    const std::string value = Trim(content.substr(content.find('=') + 1));
    if (key == "soundfont") {
      options.soundfont = value;
      continue;
    }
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
  std::string text = *old;
  text = WithKey(text, "natural", options.natural ? "on" : "off", true, end);
  text = WithKey(text, "accompaniment", options.accompaniment ? "on" : "off", options.accompaniment, end);
  text = WithKey(text, "soundfont", options.soundfont, !options.soundfont.empty(), end);
  const auto slash = path.find_last_of('\\');
  if (slash != std::string::npos) CreateFolderTree(path.substr(0, slash));
  return WriteFileReplacing(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size())
             ? OptionsWrite::kWritten
             : OptionsWrite::kFailed;
}

}  // namespace lirabell
