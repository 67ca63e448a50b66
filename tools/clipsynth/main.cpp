// clipsynth: renders the soundboard's built-in clips into WAV files. Usage:
//   clipsynth OUTDIR [NAME...]   writes OUTDIR/<name>.wav for every clip, or for the named ones
//   clipsynth --list             prints the clip names, one per line
// Exits 0 on success, 1 when writing fails and 2 on a usage error or an unknown clip name.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/clipsynth/ClipWav.h"
#include "tools/clipsynth/Recipes.h"

namespace {

int Usage() {
  std::cerr << "usage: clipsynth OUTDIR [NAME...]\n       clipsynth --list\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  if (args[0] == "--list") {
    if (args.size() != 1) return Usage();
    for (const clipsynth::Recipe& recipe : clipsynth::AllRecipes()) std::cout << recipe.name << '\n';
    return 0;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    Usage();
    return 0;
  }
  if (args[0].starts_with("-")) return Usage();

  std::vector<const clipsynth::Recipe*> selected;
  if (args.size() == 1) {
    for (const clipsynth::Recipe& recipe : clipsynth::AllRecipes()) selected.push_back(&recipe);
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    const clipsynth::Recipe* recipe = clipsynth::FindRecipe(args[i]);
    if (recipe == nullptr) {
      std::cerr << "clipsynth: unknown clip '" << args[i] << "' (clipsynth --list shows the names)\n";
      return 2;
    }
    selected.push_back(recipe);
  }

  try {
    const std::filesystem::path outDir{std::string(args[0])};
    std::filesystem::create_directories(outDir);
    for (const clipsynth::Recipe* recipe : selected) {
      clipsynth::WriteWav(outDir / (std::string(recipe->name) + ".wav"), clipsynth::RenderClip(*recipe));
    }
  } catch (const std::exception& error) {
    std::cerr << "clipsynth: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
