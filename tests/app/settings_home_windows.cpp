// The settings folder of the app tests on Windows: the shell's application
// data folder cannot be moved, so the program's files in the user's own
// folder are moved aside (renamed with ".kept-by-test") for the test and put
// back afterwards. Files still aside from a test run that crashed are put
// back first.
#include <filesystem>

#include "app_fixture.h"
#include "platform/cp932.h"
#include "platform/files.h"

namespace lirabell::test {
namespace {

std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

constexpr const char* kAside = ".kept-by-test";

}  // namespace

SettingsHome::SettingsHome(const TempDir&) : folder_(*Cp932ToUtf8(GetAppDataFolder()) + "\\LirabellConv") {
  for (const char* name : {"lirabell_conv_setup.ini", "lirabell_conv_options.ini"}) {
    const std::string file = folder_ + "\\" + name;
    const std::string aside = file + kAside;
    if (Exists(aside)) std::filesystem::rename(Utf8Path(aside), Utf8Path(file));
    const bool kept = Exists(file);
    if (kept) std::filesystem::rename(Utf8Path(file), Utf8Path(aside));
    savedFiles_.emplace_back(file, kept ? std::optional<std::string>(aside) : std::nullopt);
  }
}

SettingsHome::~SettingsHome() {
  std::error_code ignored;
  for (const auto& [file, aside] : savedFiles_) {
    std::filesystem::remove(Utf8Path(file), ignored);
    if (aside) std::filesystem::rename(Utf8Path(*aside), Utf8Path(file), ignored);
  }
}

}  // namespace lirabell::test
