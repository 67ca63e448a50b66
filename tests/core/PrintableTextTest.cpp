// Text made safe for a terminal: control bytes escaped, printable UTF-8 kept.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/PrintableText.h"

namespace {

struct PrintableCase {
  const char* what;
  // Holds its own length, so the NUL row keeps all 4 bytes where a C string would end after the x.
  std::string text;
  std::string printed;
};
// The C1 row splits its literal because \x9b2 would read as one hex escape. Backslashes are not
// doubled, so a newline and a typed \n print alike.
const PrintableCase kPrintableCases[] = {
    {"a clear-screen sequence", "\x1b[2Jclear.wav", "\\x1B[2Jclear.wav"},
    {"line breaks and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
    {"a NUL and DEL", std::string("x\0y\x7f", 4), "x\\x00y\\x7F"},
    {"a C1 control sequence introducer",
     "\xc2\x9b"
     "2J",
     "\\xC2\\x9B2J"},
    {"accents, other scripts and emoji", "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xc2\xa0",
     "caf\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80 \xc2\xa0"},
    {"a backslash", "a\\b", "a\\b"},
};

TEST(PrintableTextTest, ControlBytesAreEscapedAndPrintableTextKept) {
  for (const auto& c : kPrintableCases) {
    // A mismatch does not end the loop, so each failure needs its row's name.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(engine::PrintableText(c.text), c.printed);
  }
}

}  // namespace
