// Escapes control bytes and C1 control characters, leaving everything else as it is.
#include "engine/core/PrintableText.h"

namespace engine {
namespace {

// PrintableText copies its input in one pass and hands bytes without a short escape to AppendHex,
// which writes the high four bits, then the low four: 0x1B becomes \x1B.
void AppendHex(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The mask keeps the top three bits, so second bytes 0x80 to 0x9F match: C2 85 is escaped, C2
    // A9 is copied. The length check keeps a C2 at the very end from reading past the text.
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
    if (c1) {
      AppendHex(out, byte);
      AppendHex(out, static_cast<unsigned char>(text[++i]));
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      AppendHex(out, byte);
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace engine
