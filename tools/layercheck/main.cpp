// layercheck ROOT DOCUMENT: checks the quoted includes of the sources under ROOT against the layer
// table of DOCUMENT (docs/ARCHITECTURE.md). Prints each problem as file:line: what, and exits 1 when
// there is any (or when nothing was checked), 0 otherwise; 2 for a bad command line.
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/layercheck/IncludeCheck.h"
#include "tools/layercheck/LayerTable.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: layercheck SOURCE_ROOT LAYER_DOCUMENT\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  std::ifstream doc(argv[2]);
  if (!doc) {
    std::cerr << argv[2] << ": cannot be read\n";
    return 1;
  }
  std::stringstream text;
  text << doc.rdbuf();

  std::vector<layercheck::Problem> problems;
  const auto layers = layercheck::ParseLayerTable(text.str(), argv[2], problems);
  const layercheck::LayerRules rules(layers);
  const auto result = layercheck::CheckIncludes(root, rules);
  problems.insert(problems.end(), result.problems.begin(), result.problems.end());

  for (const auto& p : problems) std::cerr << p.file << ":" << p.line << ": " << p.what << "\n";
  std::cout << result.files << " files, " << result.includes << " includes of the tree, " << layers.size()
            << " layers: " << problems.size() << " problem(s)\n";
  if (result.files == 0) std::cerr << root.string() << ": no source file in any folder of the table\n";
  return problems.empty() && result.files > 0 ? 0 : 1;
}
