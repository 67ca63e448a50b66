// Laying text out in lines: user-perceived characters (grapheme clusters) and lines broken where a
// line may break (between words, after a hyphen, between ideographs), each no wider than the width
// a measure gives. Pure functions on UTF-8; any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The width `text` takes when drawn (any unit, as long as the wrap width is in the same one).
using TextMeasure = std::function<int(std::string_view)>;

// The grapheme clusters of `text` in order, each a view into it ("e" + a combining accent, a flag,
// an emoji with its skin tone or joined by zero-width joiners: one each). Malformed bytes stand alone.
std::vector<std::string_view> Graphemes(std::string_view text);

// The lines `text` takes at `width`: a line ends at each '\n', and where the next word would not
// fit, the line breaks before it (spaces at a break are dropped). A word wider than a whole line is
// cut to what fits followed by "…". Width 0 or less breaks at '\n' only.
std::vector<std::string> WrapLines(std::string_view text, int width, const TextMeasure& measure);

}  // namespace engine
