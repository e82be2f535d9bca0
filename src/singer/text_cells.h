// The lines of the small comma-separated text files a voice folder holds
// beside its recordings (timing.txt, joins.txt).
#pragma once

#include <string>
#include <vector>

namespace lirabell::singer {

// The cells of one line (its "\r" left off), split at every comma; an empty
// line gives one empty cell.
std::vector<std::string> CommaCells(std::string line);

}  // namespace lirabell::singer
