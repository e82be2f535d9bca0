#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace lirabell::test {
namespace {

// A UTF-8 path as the file system takes it (on Windows a narrow path would be
// read in the ANSI code page).
std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

TempDir::TempDir() {
  // A new folder of a random name, made by this call alone
  // (create_directory is false for one that exists).
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "lirabell-test-%08x", static_cast<unsigned>(random()));
    std::error_code ec;
    if (std::filesystem::create_directory(base / name, ec)) {
      path_ = (base / name).string();
      return;
    }
  }
  throw std::runtime_error("no temporary folder could be made");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(Utf8Path(path_), ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

void WriteBytes(const std::string& utf8Path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(Utf8Path(utf8Path), std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& utf8Path, const std::string& bytes) {
  std::ofstream f(Utf8Path(utf8Path), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& utf8Path) {
  std::ifstream f(Utf8Path(utf8Path), std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& utf8Path) { return std::filesystem::exists(Utf8Path(utf8Path)); }

}  // namespace lirabell::test
