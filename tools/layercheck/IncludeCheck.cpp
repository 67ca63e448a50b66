// Walking the table's folders, reading each source's quoted includes and judging each edge.
#include "tools/layercheck/IncludeCheck.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>

namespace layercheck {
namespace {

namespace fs = std::filesystem;

// The comparison is case-sensitive and includes the dot, so "a.cpp" counts as a source while
// "a.CPP" and "a.cxx" do not.
bool IsSource(const fs::path& file) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp", ".inl"};
  return kExtensions.count(file.extension().string()) > 0;
}

// The quoted name of an `#include "name"` line; none for any other line.
std::optional<std::string> QuotedInclude(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return std::nullopt;
  // Blanks are allowed on both sides of the `#`, so `  #  include "a.h"` yields a.h.
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::nullopt;
  i = line.find_first_not_of(" \t", i + 7);
  // Angle-bracket includes end here, and so does a longer word such as `include_next`, whose next
  // character is not a quote.
  if (i == std::string::npos || line[i] != '"') return std::nullopt;
  const auto close = line.find('"', i + 1);
  if (close == std::string::npos) return std::nullopt;
  return line.substr(i + 1, close - i - 1);
}

// Works on the path text alone, without asking the file system: root/a/../b/c.h becomes b/c.h. The
// result uses '/' on every platform, which LayerRules::FolderOf relies on to find the folder's
// end.
std::string Relative(const fs::path& file, const fs::path& root) {
  return file.lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
}

// The included file relative to the root, when it is a file of the tree.
std::optional<std::string> Resolve(const std::string& name, const fs::path& includer, const fs::path& root) {
  std::error_code error;
  // The order matters: a file beside the includer wins over one of the same name found from the
  // root.
  for (const auto& base : {includer.parent_path(), root}) {
    const fs::path candidate = base / name;
    if (fs::is_regular_file(candidate, error)) {
      const std::string relative = Relative(candidate, root);
      // A name that climbs out of the root gives a path starting with "..". It is passed over, and
      // the next base is still tried.
      if (!relative.starts_with("..")) return relative;
    }
  }
  return std::nullopt;
}

std::string Join(const std::vector<std::string>& names) {
  if (names.empty()) return "nothing but its own files";
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Layers may nest, so with rows for engine and engine/ui a file of the latter is met twice; the
// set keeps it once. It also sorts the files, so problems come out in a steady order.
std::set<fs::path> SourcesOf(const fs::path& root, const LayerRules& rules) {
  std::set<fs::path> files;
  for (const auto& layer : rules.layers()) {
    std::error_code error;
    const fs::path folder = root / layer.folder;
    if (!fs::is_directory(folder, error)) continue;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (it->is_regular_file(error) && IsSource(it->path())) files.insert(it->path());
  }
  return files;
}

// Lines are read as plain text without evaluating conditionals, so an include in either branch of
// an `#if` is judged.
void CheckFile(const fs::path& file, const fs::path& root, const LayerRules& rules, CheckResult& result) {
  const std::string relative = Relative(file, root);
  const std::string from = rules.FolderOf(relative);
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const auto name = QuotedInclude(line);
    if (!name) continue;
    const auto target = Resolve(*name, file, root);
    if (!target) continue;
    // Counted before judging, so the total covers allowed and refused edges alike, but not names
    // that resolve to no file of the tree.
    ++result.includes;
    const std::string to = rules.FolderOf(*target);
    // The target lies under the root but outside the table's folders, so no row could permit it.
    if (to.empty()) {
      result.problems.push_back(
          {relative, number, from + " includes " + *target + ", which is in no layer of the table"});
    } else if (!rules.MayInclude(from, to)) {
      result.problems.push_back({relative, number,
                                 from + " -> " + to + " (" + *target + ") is not an allowed edge; " + from +
                                     " may include " + Join(rules.Reachable(from))});
    }
  }
}

}  // namespace

CheckResult CheckIncludes(const fs::path& root, const LayerRules& rules) {
  CheckResult result;
  for (const auto& file : SourcesOf(root, rules)) {
    ++result.files;
    CheckFile(file, root, rules, result);
  }
  return result;
}

}  // namespace layercheck
