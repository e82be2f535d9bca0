// List files: small comma-separated Shift-JIS tables ("voice.csv",
// "samples.txt", "kanji.csv", "english.csv"), loaded whole.
//
// A list file is read with one read of at most 1,400,000 bytes and parsed in
// one pass into at most 40000 rows of `columnCount` cells, each a text of at
// most 254 bytes. Problems are reported as "GNLL%08X %s" messages and the
// table keeps the rows that were complete before the problem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lirabell {

class CListFile {
 public:
  virtual ~CListFile() = default;

  // Loads the file at `path` (code page 932) with `columnCount` columns
  // (1 to 130; a count outside that range is taken as the nearest end).
  // A path without a separator is a file name in the working directory of
  // the moment. Always returns a usable table holding the rows that were
  // complete before any problem; problems are reported as GNLL messages, and
  // a failed parse is followed by a plain box holding `path` as given.
  static std::unique_ptr<CListFile> Load(const std::string& path, int columnCount);

  // Releases the cells and the data block (the destructor does the same);
  // the table is empty afterwards.
  void Free();

  // The text of row r, column c (code page 932, at most 254 bytes), for
  // r < rowCount and c < columnCount; an empty text otherwise.
  const std::string& Cell(int row, int column) const;

  // Each pair of backslashes becomes a comma, byte by byte (no lead-byte
  // test: the second byte of a double-byte character counts too).
  static void UnescapeCell(std::string& cell);

  std::string fileName;  // the part of the path after its last separator
  std::string path;      // the full path that is read
  char separator = ',';
  int columnCount = 0;
  std::vector<std::uint8_t> data;  // the file's bytes (dataLength of them are valid)
  int dataLength = 0;              // bytes read; 0 when the file cannot be opened
  int rowCount = 0;                // rows stored, at most 40000; always cells.size()
  std::vector<std::vector<std::string>> cells;  // rowCount rows of columnCount cells

  // The steps of Load, public for tests.
  // Reads `path` into `data` (GNLL 0x1E000001 when it cannot be opened).
  void ReadData();
  // Parses `data` into `cells`; false after a GNLL message.
  bool Parse();
};

// The bytes of `path` after its last "\" or "/" (lead-byte aware); the whole
// path when there is none. A separator at index 0 is never taken.
std::string ExtractFileName(const std::string& path);

}  // namespace lirabell
