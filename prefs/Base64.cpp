// Base64 encoding and strict decoding.
#include "prefs/Base64.h"

#include <array>

namespace Vintrel::Stowell {

namespace {

// Packs bytes into Base64 text three at a time and unpacks them again. Both directions pass each
// group through one 24-bit integer, cut into four 6-bit digits on the text side and three bytes on
// the other. The decoder uses an inverse table built from the alphabet at compile time, so the two
// cannot drift apart, and it gives up at the first rule the text breaks.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::int8_t kInvalid = -1;

// With 256 entries, every unsigned char is a valid index. "=" is not in the alphabet, so it stays
// invalid here and a misplaced one is refused like any foreign character.
constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecode = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups, so the unchecked writes below fill the text exactly: 4 bytes give
  // (4 + 2) / 3 * 4 = 8 characters.
  out.resize((bytes.size() + 2) / 3 * 4);
  char* o = out.data();
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = kAlphabet[(v >> 6) & 63];
    *o++ = kAlphabet[v & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One byte left over, 0x41, becomes 0x410000: digits 16 and 16, written "QQ==".
    std::uint32_t v = std::uint32_t{bytes[i]} << 16;
    if (rest == 2) v |= std::uint32_t{bytes[i + 1]} << 8;
    *o++ = kAlphabet[(v >> 18) & 63];
    *o++ = kAlphabet[(v >> 12) & 63];
    *o++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    *o++ = '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  if (text.empty()) return out;
  // The text has at least four characters here, so the second-to-last exists. This only counts:
  // "====" gives 2 and fails at the digit lookup.
  const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
  out.resize(text.size() / 4 * 3 - padding);
  std::uint8_t* o = out.data();
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t fullGroups = text.size() / 4 - 1;
  // Every group but the last: four table lookups, one check (an invalid character is negative).
  for (std::size_t g = 0; g < fullGroups; ++g, in += 4) {
    const int a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]], d = kDecode[in[3]];
    if ((a | b | c | d) < 0) return std::nullopt;
    const auto v = static_cast<std::uint32_t>((a << 18) | (b << 12) | (c << 6) | d);
    *o++ = static_cast<std::uint8_t>(v >> 16);
    *o++ = static_cast<std::uint8_t>(v >> 8);
    *o++ = static_cast<std::uint8_t>(v);
  }
  // The last group, whose final one or two places may be "=" (already checked to be).
  std::uint32_t v = 0;
  // "QUI=" has digits 16, 20 and 8, giving 0x414200: bytes 0x41 and 0x42, with the low byte zero
  // as required.
  for (std::size_t k = 0; k < 4 - padding; ++k) {
    const int digit = kDecode[in[k]];
    if (digit < 0) return std::nullopt;
    v |= static_cast<std::uint32_t>(digit) << (18 - 6 * k);
  }
  // Bits left over under the padding must be zero, or the text is not canonical.
  if ((padding == 2 && (v & 0xFFFF) != 0) || (padding == 1 && (v & 0xFF) != 0)) return std::nullopt;
  *o++ = static_cast<std::uint8_t>(v >> 16);
  if (padding < 2) *o++ = static_cast<std::uint8_t>(v >> 8);
  if (padding < 1) *o = static_cast<std::uint8_t>(v);
  return out;
}

}  // namespace Vintrel::Stowell
