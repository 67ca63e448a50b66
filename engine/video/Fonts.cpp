// Font lookup: a plain file check first, fontconfig's answer second; the fallback chain from
// fontconfig's list of installed fonts.
#include "engine/video/Fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/video/DrawSurface.h"

namespace engine {
namespace {

// The file fc-match picks for `pattern`, or empty. The pattern is one of ours, never user text.
std::string FcMatch(const std::string& pattern) {
  // The shell strips the single quotes around the pattern, so the pattern must not hold one
  // itself. Error output is dropped so that it cannot mix with the program's own.
  const std::string command = "fc-match --format=%{file} '" + pattern + "' 2>/dev/null";
  // pclose as the deleter ends the command on each way out; a null pipe skips it.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  // popen succeeds even when fc-match is not installed: the shell then prints nothing here, and
  // the result is empty as well.
  if (!pipe) return {};
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Copies of fontconfig's strings, so the entries outlive the font set they were read from.
struct ListedFont {
  std::string family;
  std::string file;
};

// The first family name of each installed font that `keep` accepts, with its file.
template <class Keep>
std::vector<ListedFont> ListFonts(FcConfig* config, Keep keep) {
  std::vector<ListedFont> fonts;
  FcPattern* pattern = FcPatternCreate();
  // FcFontList returns only the properties named here. One left out would look absent to `keep`:
  // without FC_COLOR, IsColour would reject every font.
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_COLOR, nullptr);
  // The empty pattern matches all installed fonts. A failed allocation leaves `set` null, and the
  // result is then an empty list.
  FcFontSet* set = pattern && objects ? FcFontList(config, pattern, objects) : nullptr;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcPattern* font = set->fonts[i];
    FcChar8* family = nullptr;
    FcChar8* file = nullptr;
    // The strings still belong to `font` and must not be freed here; a font lacking either one is
    // passed over.
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
      continue;
    if (keep(font)) fonts.push_back({reinterpret_cast<const char*>(family), reinterpret_cast<const char*>(file)});
  }
  if (set) FcFontSetDestroy(set);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  // Sorted by family, then file, so the chain's order does not depend on the order fontconfig
  // lists fonts in.
  std::sort(fonts.begin(), fonts.end(), [](const ListedFont& a, const ListedFont& b) {
    return std::tie(a.family, a.file) < std::tie(b.family, b.file);
  });
  return fonts;
}

// A failed lookup leaves `value` untouched, so a font that does not state the property counts as
// having `otherwise`.
int IntOf(FcPattern* font, const char* object, int otherwise) {
  int value = otherwise;
  FcPatternGetInteger(font, object, 0, &value);
  return value;
}

bool IsColour(FcPattern* font) {
  FcBool colour = FcFalse;
  return FcPatternGetBool(font, FC_COLOR, 0, &colour) == FcResultMatch && colour;
}

std::vector<std::string> FallbackFontsOfFontconfig() {
  // This configuration is owned here and released below, once both lists have copied what they
  // need.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) {
    Log::Info("fontconfig cannot start: texts draw in DejaVu Sans alone");
    return {};
  }
  const auto plain = [](FcPattern* font) {
    FcChar8* family = nullptr;
    FcPatternGetString(font, FC_FAMILY, 0, &family);
    const std::string name = family ? reinterpret_cast<const char*>(family) : "";
    // rfind from position 0 tests the prefix only: "Noto Sans Arabic" passes, "Noto Serif" and
    // "Noto Sans Mono" do not. Colour fonts are left to the second list.
    return name.rfind("Noto Sans", 0) == 0 && name.find("Mono") == std::string::npos && !IsColour(font) &&
           IntOf(font, FC_WEIGHT, FC_WEIGHT_REGULAR) == FC_WEIGHT_REGULAR &&
           IntOf(font, FC_SLANT, FC_SLANT_ROMAN) == FC_SLANT_ROMAN &&
           IntOf(font, FC_WIDTH, FC_WIDTH_NORMAL) == FC_WIDTH_NORMAL;
  };
  auto scripts = ListFonts(config, plain);
  // The plain Noto Sans (Latin, Greek, Cyrillic) before the fonts of single scripts.
  std::stable_partition(scripts.begin(), scripts.end(), [](const ListedFont& f) { return f.family == "Noto Sans"; });
  auto colour = ListFonts(config, IsColour);
  FcConfigDestroy(config);
  // Plain fonts come before colour ones. A file listed under several families, as a font
  // collection can be, is added once, at its earliest place.
  std::vector<std::string> files;
  for (const auto* list : {&scripts, &colour})
    for (const auto& font : *list)
      if (std::find(files.begin(), files.end(), font.file) == files.end()) files.push_back(font.file);
  if (files.empty())
    Log::Info(
        "no Noto Sans or colour emoji font found: texts draw in DejaVu Sans alone (Debian packages "
        "fonts-noto-ui-core, fonts-noto-color-emoji)");
  return files;
}

}  // namespace

std::vector<std::string> FindFallbackFonts() {
  // The installed fonts do not change while the program runs: asked once (and logged once).
  static const std::vector<std::string> files = FallbackFontsOfFontconfig();
  return files;
}

std::string FindFontFile(const std::string& fileName, const std::string& pattern,
                         const std::vector<std::string>& folders, FontFallback fallback) {
  namespace fs = std::filesystem;
  // With an error code, is_regular_file returns false for a missing or unreadable folder instead
  // of throwing, and the search goes on.
  std::error_code ec;
  for (const auto& folder : folders) {
    const fs::path file = fs::path(folder) / fileName;
    if (fs::is_regular_file(file, ec)) return file.string();
  }
  if (fallback == FontFallback::FcMatch) {
    const std::string matched = FcMatch(pattern);
    // fc-match always answers with some font; only the one asked for keeps the look.
    if (!matched.empty() && fs::path(matched).filename() == fileName && fs::is_regular_file(matched, ec))
      return matched;
  }
  // Only the first folder is named in the message; with no folders, front() would be invalid, so
  // the bare file name stands in.
  const std::string expected = folders.empty() ? fileName : (fs::path(folders.front()) / fileName).string();
  throw VideoError("font " + fileName + " not found: expected " + expected +
                   (fallback == FontFallback::FcMatch ? " or a match of fc-match '" + pattern + "'" : std::string()) +
                   " (Debian package fonts-dejavu-core)");
}

FontFiles FindUiFonts() {
  // Braced initialisers run left to right and must follow the field order of FontFiles. A missing
  // regular or bold font throws, while missing fallbacks only leave that list empty.
  return {FindFontFile("DejaVuSans.ttf", "DejaVu Sans:style=Book", {kDejaVuFolder}, FontFallback::FcMatch),
          FindFontFile("DejaVuSans-Bold.ttf", "DejaVu Sans:style=Bold", {kDejaVuFolder}, FontFallback::FcMatch),
          FindFallbackFonts()};
}

}  // namespace engine
