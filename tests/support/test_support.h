// Small helpers shared by the tests: temporary folders, files, texts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/cp932.h"

namespace lirabell::test {

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }  // UTF-8 (ASCII)
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

void WriteBytes(const std::string& utf8Path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& utf8Path, const std::string& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& utf8Path);
bool Exists(const std::string& utf8Path);

// Changes the working directory for the life of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedChdir() { std::filesystem::current_path(previous_); }
  ScopedChdir(const ScopedChdir&) = delete;
  ScopedChdir& operator=(const ScopedChdir&) = delete;

 private:
  std::filesystem::path previous_;
};

// A UTF-8 literal as code page 932 bytes.
inline std::string J(const std::string& utf8) { return Sjis(utf8); }

}  // namespace lirabell::test
