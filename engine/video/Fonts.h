// Finding the UI's font files: DejaVu Sans (regular and bold) in the usual system folder, or
// wherever fontconfig's fc-match says it is, and through fontconfig the fonts that draw what DejaVu
// lacks (Noto Sans for other scripts, then colour emoji). Any thread; values only.
#pragma once

#include <string>
#include <vector>

namespace engine {

enum class FontFallback { FcMatch, None };

struct FontFiles {
  std::string regular;
  std::string bold;
  // Tried in order for a character the UI font lacks (regular and bold text alike).
  std::vector<std::string> fallbacks;
};

// The folder Debian's fonts-dejavu-core installs into.
inline const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// The first of `folders` that holds `fileName`; else, with FontFallback::FcMatch, the file
// fc-match gives for `pattern` when its name is `fileName`. Throws VideoError naming the path it
// expected (and the package that provides it) when neither finds the font.
std::string FindFontFile(const std::string& fileName, const std::string& pattern,
                         const std::vector<std::string>& folders, FontFallback fallback);
// The fallback chain fontconfig knows of: the regular upright Noto Sans fonts (the plain one first,
// then those of other scripts), then the colour fonts (emoji). Empty, with one log line, when
// fontconfig cannot start or knows none of them: texts then draw in the UI font alone.
std::vector<std::string> FindFallbackFonts();
// DejaVuSans.ttf and DejaVuSans-Bold.ttf from kDejaVuFolder or fc-match, with FindFallbackFonts().
FontFiles FindUiFonts();

}  // namespace engine
