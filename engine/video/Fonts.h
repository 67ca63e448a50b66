// Finding the UI's font files: DejaVu Sans (regular and bold) in the usual system folder, or
// wherever fontconfig's fc-match says it is. Any thread; values only.
#pragma once

#include <string>
#include <vector>

namespace engine {

enum class FontFallback { FcMatch, None };

struct FontFiles {
  std::string regular;
  std::string bold;
};

// The folder Debian's fonts-dejavu-core installs into.
inline const std::string kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// The first of `folders` that holds `fileName`; else, with FontFallback::FcMatch, the file
// fc-match gives for `pattern` when its name is `fileName`. Throws VideoError naming the path it
// expected (and the package that provides it) when neither finds the font.
std::string FindFontFile(const std::string& fileName, const std::string& pattern,
                         const std::vector<std::string>& folders, FontFallback fallback);
// DejaVuSans.ttf and DejaVuSans-Bold.ttf from kDejaVuFolder or fc-match.
FontFiles FindUiFonts();

}  // namespace engine
