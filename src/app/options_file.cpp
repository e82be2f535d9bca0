#include "app/options_file.h"

#include <vector>

#include "app/settings.h"
#include "platform/files.h"

namespace lirabell {
namespace {

// Files larger than this are no options file of ours: only the start is read.
constexpr std::size_t kOptionsFileLimit = 64 * 1024;

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  const auto bytes = ReadFileBytes(path, kOptionsFileLimit);
  if (!bytes) return lines;
  std::string line;
  for (std::uint8_t b : *bytes) {
    if (b == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(static_cast<char>(b));
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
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

}  // namespace

std::string OptionsFilePath() { return JoinPath(GetSettingsFolder(), "lirabell_conv_options.ini"); }

ExtraOptions ReadOptionsFile(const std::string& path) {
  ExtraOptions options;
  for (const std::string& line : ReadLines(path)) {
    if (KeyOf(line) != "natural") continue;
    const std::string value = Trim(line.substr(line.find('=') + 1));
    if (value == "on") options.natural = true;
    else if (value == "off") options.natural = false;
  }
  return options;
}

bool WriteOptionsFile(const std::string& path, const ExtraOptions& options) {
  std::string text;
  for (const std::string& line : ReadLines(path))
    if (KeyOf(line) != "natural") text += line + "\n";
  text += std::string("natural=") + (options.natural ? "on" : "off") + "\n";
  const auto slash = path.find_last_of('\\');
  if (slash != std::string::npos) CreateFolderTree(path.substr(0, slash));
  return WriteFileReplacing(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace lirabell
