// The settings folder of the app tests on Windows: the shell's application
// data folder cannot be moved, so the program's files in the user's own
// folder are kept aside for the test and put back afterwards.
#include <filesystem>

#include "app_fixture.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace lirabell::test {
namespace {

std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

SettingsHome::SettingsHome(const TempDir&) : folder_(*Cp932ToUtf8(GetAppDataFolder()) + "\\LirabellConv") {
  for (const char* name : {"lirabell_conv_setup.ini", "lirabell_conv_options.ini"}) {
    const std::string file = folder_ + "\\" + name;
    std::optional<std::string> kept;
    if (Exists(file)) {
      const auto bytes = ReadBytes(file);
      kept = std::string(bytes.begin(), bytes.end());
      std::filesystem::remove(Utf8Path(file));
    }
    savedFiles_.emplace_back(file, std::move(kept));
  }
}

SettingsHome::~SettingsHome() {
  std::error_code ignored;
  for (const auto& [file, kept] : savedFiles_) {
    std::filesystem::remove(Utf8Path(file), ignored);
    if (kept) WriteText(file, *kept);
  }
}

}  // namespace lirabell::test
