// Font lookup: a plain file check first, fontconfig's answer second.
#include "engine/video/Fonts.h"

#include <cstdio>
#include <filesystem>
#include <memory>

#include "engine/video/DrawSurface.h"

namespace engine {
namespace {

// The file fc-match picks for `pattern`, or empty. The pattern is one of ours, never user text.
std::string FcMatch(const std::string& pattern) {
  const std::string command = "fc-match --format=%{file} '" + pattern + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

}  // namespace

std::string FindFontFile(const std::string& fileName, const std::string& pattern,
                         const std::vector<std::string>& folders, FontFallback fallback) {
  namespace fs = std::filesystem;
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
  const std::string expected = folders.empty() ? fileName : (fs::path(folders.front()) / fileName).string();
  throw VideoError("font " + fileName + " not found: expected " + expected +
                   (fallback == FontFallback::FcMatch ? " or a match of fc-match '" + pattern + "'" : std::string()) +
                   " (Debian package fonts-dejavu-core)");
}

FontFiles FindUiFonts() {
  return {FindFontFile("DejaVuSans.ttf", "DejaVu Sans:style=Book", {kDejaVuFolder}, FontFallback::FcMatch),
          FindFontFile("DejaVuSans-Bold.ttf", "DejaVu Sans:style=Bold", {kDejaVuFolder}, FontFallback::FcMatch)};
}

}  // namespace engine
