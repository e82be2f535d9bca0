// A sample list (file name, syllable, recorded note per row) built in memory.
#pragma once

#include <string>
#include <vector>

#include "list/list_file.h"

namespace lirabell::test {

inline CListFile SampleList(const std::vector<std::vector<std::string>>& rows) {
  CListFile list;
  list.columnCount = 3;
  list.cells = rows;
  list.rowCount = static_cast<int>(rows.size());
  return list;
}

}  // namespace lirabell::test
