// Reading the layer table out of Markdown, checking its order, and the closure of what each layer
// may include.
#include "tools/layercheck/LayerTable.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace layercheck {
namespace {

// Stripping '\r' as well lets a document with CRLF line ends parse the same way, since getline
// leaves that character on the line.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes; hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool IsTableLine(const std::string& line) { return Trim(line).starts_with("|"); }

// The cells of a table line, trimmed; an escaped bar (\|) stays inside its cell.
std::vector<std::string> Cells(const std::string& line) {
  // The outer bars are removed first, otherwise they would add an empty cell at each end and shift
  // the column indexes. A final `\|` is kept because it is text of the last cell.
  std::string text = Trim(line);
  if (text.starts_with("|")) text.erase(0, 1);
  if (text.ends_with("|") && !text.ends_with("\\|")) text.pop_back();
  // Starting with one cell keeps back() valid from the first character, even when the line opens
  // with text.
  std::vector<std::string> cells(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
      cells.back() += '|';
      // Steps over the bar just added, so it is not taken as a separator on the next round.
      ++i;
    } else if (text[i] == '|') {
      cells.emplace_back();
    } else {
      cells.back() += text[i];
    }
  }
  for (auto& cell : cells) cell = Trim(cell);
  return cells;
}

// The `quoted` names of a cell, each without a trailing slash.
std::vector<std::string> QuotedNames(const std::string& cell) {
  std::vector<std::string> names;
  // Each round takes one pair of backquotes and resumes after it; text between pairs is ignored,
  // and an unpaired backquote ends the search. "`engine/`, `base`" gives engine and base.
  for (std::size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open)) {
    const auto close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    std::string name = Trim(cell.substr(open + 1, close - open - 1));
    while (name.ends_with("/")) name.pop_back();
    if (!name.empty()) names.push_back(name);
    open = close + 1;
  }
  return names;
}

// Column indexes into the result of Cells, set by FindHeader and applied to every later row.
struct Header {
  std::size_t folder;
  std::size_t mayInclude;
};

// The two columns may stand in any order among others. `header` may be half filled when this
// returns false, so use it only after true.
bool FindHeader(const std::vector<std::string>& cells, Header& header) {
  bool folder = false, mayInclude = false;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string cell = Lower(cells[i]);
    if (cell == "folder") header.folder = i, folder = true;
    if (cell == "may include") header.mayInclude = i, mayInclude = true;
  }
  return folder && mayInclude;
}

// Needs the complete list, since a row normally names rows that come after it. With app, ui and
// base at 0, 1 and 2, ui naming base passes (2 > 1), while ui naming app (0) or itself (1) is
// reported.
void CheckOrder(const std::vector<Layer>& layers, const std::string& file, std::vector<Problem>& problems) {
  std::map<std::string, std::size_t> row;
  // emplace keeps the first row of a repeated folder, so later order checks compare against that
  // one.
  for (std::size_t i = 0; i < layers.size(); ++i)
    if (!row.emplace(layers[i].folder, i).second)
      problems.push_back({file, layers[i].line, "the folder " + layers[i].folder + " has a second row"});
  for (std::size_t i = 0; i < layers.size(); ++i) {
    for (const auto& name : layers[i].mayInclude) {
      const auto found = row.find(name);
      if (found == row.end())
        problems.push_back({file, layers[i].line, layers[i].folder + " may include " + name + ", which has no row"});
      else if (found->second <= i)
        problems.push_back(
            {file, layers[i].line, layers[i].folder + " may include " + name + ", which is not below it in the table"});
    }
  }
}

}  // namespace

std::vector<Layer> ParseLayerTable(const std::string& markdown, const std::string& file,
                                   std::vector<Problem>& problems) {
  std::vector<Layer> layers;
  std::istringstream in(markdown);
  std::string line;
  int number = 0;
  Header header{};
  bool inTable = false;
  while (std::getline(in, line)) {
    ++number;
    if (!inTable) {
      inTable = IsTableLine(line) && FindHeader(Cells(line), header);
      // The separator is consumed unchecked, yet still counted, so that the line numbers in
      // problems stay true to the document.
      if (inTable && std::getline(in, line)) ++number;  // the |---| line under the header
      continue;
    }
    // The first line that is not a table line ends the table, so later tables are never read.
    if (!IsTableLine(line)) break;
    const auto cells = Cells(line);
    // A row can have fewer cells than the header, hence the bounds check; a missing folder cell is
    // treated like one without a quoted name.
    const auto folder = header.folder < cells.size() ? QuotedNames(cells[header.folder]) : std::vector<std::string>{};
    if (folder.empty()) {
      problems.push_back({file, number, "a row of the layer table names no `folder`"});
      continue;
    }
    Layer layer{folder.front(), {}, number};
    if (header.mayInclude < cells.size()) layer.mayInclude = QuotedNames(cells[header.mayInclude]);
    layers.push_back(std::move(layer));
  }
  if (layers.empty())
    problems.push_back({file, 0, "no layer table: a table with the columns \"folder\" and \"may include\""});
  CheckOrder(layers, file, problems);
  return layers;
}

LayerRules::LayerRules(const std::vector<Layer>& layers) : layers_(layers) {
  // Bottom first, so that every row a layer names has its closure already.
  for (auto it = layers_.rbegin(); it != layers_.rend(); ++it) {
    // Creates the entry even for a layer that names nothing; rows above find it by that entry,
    // though its set stays empty.
    auto& reachable = reachable_[it->folder];
    for (const auto& name : it->mayInclude) {
      const auto below = reachable_.find(name);
      if (below == reachable_.end()) continue;  // not below, or no row: reported by ParseLayerTable
      // Takes the named folder and everything already gathered for it. If app names ui and ui
      // names base, base gets {}, ui gets {base} and app gets {ui, base}.
      reachable.insert(name);
      reachable.insert(below->second.begin(), below->second.end());
    }
  }
}

std::string LayerRules::FolderOf(const std::string& path) const {
  std::string best;
  for (const auto& layer : layers_) {
    const auto& f = layer.folder;
    // Requiring a '/' right after the folder keeps engine2/a.h out of engine. The size test comes
    // first so that the index is within the path.
    const bool inside = path.size() > f.size() && path.compare(0, f.size(), f) == 0 && path[f.size()] == '/';
    // Where layers nest the longest match wins, whatever the row order: engine/ui/a.h belongs to
    // engine/ui, not engine.
    if (inside && f.size() > best.size()) best = f;
  }
  return best;
}

bool LayerRules::MayInclude(const std::string& from, const std::string& to) const {
  // A folder's own name is not needed in its set, so this is answered before the lookup. A nested
  // folder is a different layer and gets no such pass.
  if (from == to) return true;
  const auto found = reachable_.find(from);
  return found != reachable_.end() && found->second.count(to) > 0;
}

std::vector<std::string> LayerRules::Reachable(const std::string& from) const {
  std::vector<std::string> names;
  // Goes through the rows rather than the set, which is sorted by name, to keep the table's order.
  for (const auto& layer : layers_)
    if (layer.folder != from && MayInclude(from, layer.folder)) names.push_back(layer.folder);
  return names;
}

}  // namespace layercheck
