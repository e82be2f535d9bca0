#include "list/list_file.h"

#include <algorithm>
#include <new>
#include <optional>
#include <stdexcept>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/limits.h"
#include "platform/memory.h"
#include "platform/messages.h"

namespace lirabell {
namespace {

// The working directory is fetched into a buffer of this many bytes; a
// longer one counts as a directory that cannot be had.
constexpr std::size_t kWorkingDirectoryLimit = 256;

// Used when the working directory cannot be had: the file name is then opened
// relative to whatever the process's directory is, never against the root.
constexpr const char* kFallbackDirectory = ".";

constexpr std::uint8_t kQuote = 34;
constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kBackslash = 92;
constexpr std::uint8_t kSlash = 47;

// One pass over the file's bytes. Positions at or past the end read as zero,
// as the zero-filled block behind a short file would; this holds at the
// 1,400,000-byte cut too, so the parse never reads past the data.
class Parser {
 public:
  Parser(CListFile& list, std::size_t end) : list_(list), end_(end) {}

  bool Run() {
    list_.rowCount = 0;
    list_.cells.clear();
    if (end_ == 0) return true;
    const int columns = list_.columnCount;
    std::vector<std::string> fields(static_cast<std::size_t>(columns));
    while (true) {
      for (auto& f : fields) f.clear();
      if (!ReadRow(fields)) return false;
      // The row ends: one CR, then one LF, are skipped.
      if (At(pos_) == kCR) ++pos_;
      if (At(pos_) == kLF) ++pos_;
      if (!StoreRow(fields)) return false;
      if (list_.rowCount >= kListMaxRows) {
        ShowCodedMessage(msg::kListTooManyRows);
        return false;
      }
      if (pos_ >= end_) return true;
    }
  }

 private:
  std::uint8_t At(std::size_t pos) const { return pos < end_ ? list_.data[pos] : 0; }

  bool IsTerminator(std::uint8_t b) const {
    return b == static_cast<std::uint8_t>(list_.separator) || b == kCR || b == kLF;
  }

  // Reads the fields of one row into `fields`; false after a message.
  bool ReadRow(std::vector<std::string>& fields) {
    const int columns = static_cast<int>(fields.size());
    for (int column = 0; column < columns; ++column) {
      std::string& field = fields[static_cast<std::size_t>(column)];
      if (At(pos_) == kQuote) {
        // Quoted: everything up to the next quote, commas and line ends
        // included; the byte after the closing quote is skipped unseen.
        ++pos_;
        while (At(pos_) != kQuote) {
          field.push_back(static_cast<char>(At(pos_)));
          ++pos_;
          if (pos_ >= end_) {
            ShowCodedMessage(msg::kListDataError);
            return false;
          }
        }
        pos_ += 2;
      } else {
        while (!IsTerminator(At(pos_))) {
          field.push_back(static_cast<char>(At(pos_)));
          ++pos_;
          if (pos_ >= end_) {
            ShowCodedMessage(msg::kListDataError);
            ShowMessage(std::to_string(list_.rowCount) + Sjis(msg::kListRowError),
                        MessageStyle::SystemModal);
            return false;
          }
        }
        ++pos_;
      }
      // A line end right after the field ends the row early; the missing
      // fields stay empty.
      const std::uint8_t next = At(pos_);
      if (next == kCR || next == kLF) break;
    }
    return true;
  }

  // Stores the staged fields as the next row; false (row not stored) when a
  // field is too long for its 256-byte cell block.
  bool StoreRow(const std::vector<std::string>& fields) {
    std::vector<std::string> row;
    row.reserve(fields.size());
    for (const std::string& field : fields) {
      // A cell is a zero-terminated text: a zero byte from the file ends it.
      std::string text = field.substr(0, field.find('\0'));
      if (text.size() > static_cast<std::size_t>(kListMaxCellLength)) {
        ShowCodedMessage(msg::kListCellTooLong);
        return false;
      }
      row.push_back(std::move(text));
    }
    list_.cells.push_back(std::move(row));
    ++list_.rowCount;
    return true;
  }

  CListFile& list_;
  std::size_t end_;  // bytes of data that were read
  std::size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<CListFile> CListFile::Load(const std::string& givenPath, int columnCount) {
  auto list = std::make_unique<CListFile>();
  list->fileName = ExtractFileName(givenPath);
  if (list->fileName != givenPath) {
    list->path = givenPath;
  } else {
    // A bare file name: in the working directory of this moment.
    std::string directory;
    if (!GetWorkingDirectory(directory) || directory.size() > kWorkingDirectoryLimit) {
      ShowCodedMessage(msg::kListNoDirectory);
      directory = kFallbackDirectory;
    }
    list->path = JoinPath(directory, givenPath);
  }
  list->separator = ',';
  list->columnCount = std::clamp(columnCount, 1, kListMaxColumns);
  list->ReadData();
  if (!list->Parse()) ShowMessage(givenPath, MessageStyle::Plain);
  // Stored rows are unescaped after a failed parse too.
  for (auto& row : list->cells)
    for (auto& cell : row) UnescapeCell(cell);
  return list;
}

void CListFile::Free() {
  cells.clear();
  cells.shrink_to_fit();
  rowCount = 0;
  data.clear();
  data.shrink_to_fit();
  dataLength = 0;
}

const std::string& CListFile::Cell(int row, int column) const {
  static const std::string kEmpty;
  if (row < 0 || row >= rowCount || column < 0 || column >= columnCount) return kEmpty;
  const auto& cellsOfRow = cells[static_cast<std::size_t>(row)];
  if (static_cast<std::size_t>(column) >= cellsOfRow.size()) return kEmpty;
  return cellsOfRow[static_cast<std::size_t>(column)];
}

void CListFile::UnescapeCell(std::string& cell) {
  std::string out;
  out.reserve(cell.size());
  for (std::size_t i = 0; i < cell.size(); ++i) {
    if (static_cast<std::uint8_t>(cell[i]) == kBackslash && i + 1 < cell.size() &&
        static_cast<std::uint8_t>(cell[i + 1]) == kBackslash) {
      out.push_back(',');
      ++i;
    } else {
      out.push_back(cell[i]);
    }
  }
  cell = std::move(out);
}

void CListFile::ReadData() {
  data.clear();
  dataLength = 0;
  std::optional<std::vector<std::uint8_t>> bytes;
  try {
    bytes = ReadFileBytes(path, static_cast<std::size_t>(kListDataCapacity));
  } catch (const std::bad_alloc&) {
    ReportOutOfMemory();
    return;
  }
  if (!bytes) {
    ShowCodedMessage(msg::kListCannotOpen);
    return;
  }
  data = std::move(*bytes);  // at most kListDataCapacity bytes
  dataLength = static_cast<int>(data.size());
}

bool CListFile::Parse() {
  columnCount = std::clamp(columnCount, 1, kListMaxColumns);
  const std::size_t end = std::min(static_cast<std::size_t>(std::max(dataLength, 0)), data.size());
  return Parser(*this, end).Run();
}

std::string ExtractFileName(const std::string& path) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(path[i]); };
  for (std::size_t i = path.size(); i-- > 1;) {
    if (byte(i) != kBackslash && byte(i) != kSlash) continue;
    // Not the second byte of a double-byte character: either the byte before
    // is no lead byte, or it is itself the second byte of a character.
    if (!IsLeadByte(byte(i - 1)) || (i > 1 && IsLeadByte(byte(i - 2)))) return path.substr(i + 1);
  }
  return path;
}

}  // namespace lirabell
