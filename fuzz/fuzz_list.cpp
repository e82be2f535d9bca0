// The list-file reader on arbitrary bytes, with 1, 2, 3 and 130 columns.
#include "fuzz_support.h"
#include "list/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lirabell;
  fuzz::SilenceMessages();
  std::string path = fuzz::WriteInput("list.csv", data, size);
  for (int columns : {1, 2, 3, 130}) {
    auto list = CListFile::Load(path, columns);
    std::size_t total = 0;
    for (int r = 0; r < list->rowCount; ++r)
      for (int c = 0; c < columns; ++c) total += list->Cell(r, c).size();
    if (total > static_cast<std::size_t>(size) * 2 + 1) std::abort();  // cells only shrink the data
  }
  return 0;
}
