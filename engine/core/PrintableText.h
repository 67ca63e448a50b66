// Text as a terminal may be given it: names and texts from files and users can hold control bytes
// (an escape sequence that clears the screen, a newline that forges a line), which are written as
// \n, \r, \t or \xHH instead. Printable UTF-8 stays as it is. Pure function, any thread.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Bytes 0x00-0x1F and 0x7F, and the C1 controls U+0080-U+009F (as UTF-8, C2 80 to C2 9F), escaped:
// "\n", "\r", "\t", else "\xHH" for each byte.
std::string PrintableText(std::string_view text);

}  // namespace engine
