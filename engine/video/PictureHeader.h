// A picture's natural size read from the start of its file, without decoding it: for an SVG the
// root element's width and height (absolute units at 96 per inch, as the rasteriser reads them),
// falling back to the viewBox's size for a missing or relative one; for a PNG its IHDR chunk.
// None when the bytes are neither, or do not give a positive size (a caller may then decode the
// picture to learn it). Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

// How much of a file PictureSizeOfFile reads: an SVG's root element comes within it.
inline constexpr std::size_t kPictureHeaderBytes = 64 * 1024;

std::optional<Vector2> PictureSizeFromHeader(std::string_view bytes);
// PictureSizeFromHeader of the file's first kPictureHeaderBytes; none when it cannot be read.
std::optional<Vector2> PictureSizeOfFile(const std::string& file);

}  // namespace engine
