/*
 * Cuts a line at its commas alone; spaces and quotes stay in the cells.
 */
#include "singer/text_cells.h"

namespace lirabell::singer {

std::vector<std::string> CommaCells(std::string line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::vector<std::string> cells;
  std::size_t from = 0;
  while (true) {
    const std::size_t comma = line.find(',', from);
    // The last cell runs to the line's end, so "a,,b," gives four cells, the last empty.
    cells.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
  }
  return cells;
}

}  // namespace lirabell::singer
