// The remote page itself: one HTML document with its style and script inside, served at "/".
#pragma once

#include <string_view>

namespace control {

extern const std::string_view kRemotePageHtml;

}  // namespace control
