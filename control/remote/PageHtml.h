// The remote page's HTML (its style and script inline), built into the app from
// resources/remote/page.html: CMake writes PageHtml.cpp from it at build time. A constant, read on
// any thread.
#pragma once

namespace control {

extern const char* const kRemotePageHtml;

}  // namespace control
