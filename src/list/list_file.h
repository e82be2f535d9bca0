// List files: small comma-separated Shift-JIS tables ("voice.csv",
// "samples.txt", "kanji.csv", "english.csv"), loaded whole.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lirabell {

class CListFile {
 public:
  virtual ~CListFile() = default;

  // Loads the file at `path` (code page 932) with `columnCount` columns
  // (1 to 130). Always returns a usable table holding the rows that were
  // complete before any problem; problems are reported as GNLL messages.
  static std::unique_ptr<CListFile> Load(const std::string& path, int columnCount);

  // Releases the cells and the data block (the destructor does the same).
  void Free();

  // The text of row r, column c (code page 932, at most 254 bytes), for
  // r < rowCount and c < columnCount; an empty text otherwise.
  const std::string& Cell(int row, int column) const;

  // Each pair of backslashes becomes a comma, byte by byte.
  static void UnescapeCell(std::string& cell);

  std::string fileName;  // the part of the path after its last separator
  std::string path;      // the full path that is read
  char separator = ',';
  int columnCount = 0;
  std::vector<std::uint8_t> data;  // the file's bytes
  int dataLength = 0;              // bytes read; 0 when the file cannot be opened
  int rowCount = 0;                // rows stored, at most 40000
  std::vector<std::vector<std::string>> cells;  // rowCount rows of columnCount cells

  // The steps of Load, public for tests.
  void ReadData();
  bool Parse();
};

// The bytes of `path` after its last "\" or "/" (lead-byte aware); the whole
// path when there is none. A separator at index 0 is never taken.
std::string ExtractFileName(const std::string& path);

// A zero-filled block of `count` bytes in `out`. When it cannot be had, shows
// GENE 0x01000002 and returns false with `out` empty.
bool AllocZeroed(std::vector<std::uint8_t>& out, std::size_t count);

}  // namespace lirabell
