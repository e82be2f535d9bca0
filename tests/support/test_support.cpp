#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace lirabell::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "lirabell-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

void WriteBytes(const std::string& utf8Path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(utf8Path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& utf8Path, const std::string& bytes) {
  std::ofstream f(utf8Path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> ReadBytes(const std::string& utf8Path) {
  std::ifstream f(utf8Path, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& utf8Path) { return std::filesystem::exists(utf8Path); }

}  // namespace lirabell::test
