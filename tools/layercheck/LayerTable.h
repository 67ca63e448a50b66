// The layer table of docs/ARCHITECTURE.md: one row per source folder, top layer first, each naming
// the folders below it that it may include. A folder may include its own files, the folders its row
// names and, through them, whatever those may include; a row may name only rows further down, so
// the table is the order of the layers and can hold no cycle.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

namespace layercheck {

// Something wrong with the table or the tree, at a line of a file.
struct Problem {
  std::string file;
  int line = 0;
  std::string what;
};

struct Layer {
  std::string folder;  // "engine/ui": relative to the source root, no trailing slash
  std::vector<std::string> mayInclude;
  int line = 0;  // of the row in the document
};

// The first Markdown table whose header holds the cells "folder" and "may include": in each row the
// first `quoted` name of the folder cell, and every `quoted` name of the may-include cell (a trailing
// slash is dropped). Problems with the table (none found, a row without a folder, a folder twice, a
// name without a row, a name that is not further down) are added to `problems`, naming `file`.
std::vector<Layer> ParseLayerTable(const std::string& markdown, const std::string& file,
                                   std::vector<Problem>& problems);

class LayerRules {
 public:
  // The rows of a table that ParseLayerTable found sound; names without a row are ignored.
  explicit LayerRules(const std::vector<Layer>& layers);

  // The deepest folder of the table holding `path` (relative to the root, '/'-separated); "" if none.
  std::string FolderOf(const std::string& path) const;
  // Whether files of `from` may include files of `to` (both folders of the table).
  bool MayInclude(const std::string& from, const std::string& to) const;
  // The folders `from` may include, its own left out, top first.
  std::vector<std::string> Reachable(const std::string& from) const;
  const std::vector<Layer>& layers() const { return layers_; }

 private:
  std::vector<Layer> layers_;
  std::map<std::string, std::set<std::string>> reachable_;
};

}  // namespace layercheck
