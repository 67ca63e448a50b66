// The check of a source tree against the layer table: every `#include "..."` of every source file in
// the table's folders must name a file of its own folder or of a folder it may include. An include
// that names no file of the tree (a system or generated header) is left alone.
#pragma once

#include <filesystem>
#include <vector>

#include "tools/layercheck/LayerTable.h"

namespace layercheck {

struct CheckResult {
  std::vector<Problem> problems;  // file:line, the edge and what the file's folder may include
  int files = 0;
  int includes = 0;  // quoted includes of files of the tree
};

// Reads the C and C++ sources (.h, .hpp, .c, .cc, .cpp, .inl) under the table's folders of `root`.
// An include is looked up beside the including file first, then from `root`.
CheckResult CheckIncludes(const std::filesystem::path& root, const LayerRules& rules);

}  // namespace layercheck
