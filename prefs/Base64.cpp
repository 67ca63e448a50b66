// Base64 encoding and strict decoding. Both work on runs of whole groups straight in the caller's
// buffers: two lookups in a table of character pairs for every three bytes encoded, four lookups
// and one check at the end of a run for every four characters decoded.
#include "prefs/Base64.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Vintrel::Stowell {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Digits are 0 to 63, so any character outside the alphabet sets the top bit of an OR of digits.
constexpr std::uint8_t kInvalid = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  for (auto& v : table) v = kInvalid;
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  return table;
}
constexpr auto kDecode = MakeDecodeTable();

// The two characters of every 12-bit value (8 KB, which stays in the first-level cache).
constexpr std::array<std::array<char, 2>, 4096> MakePairTable() {
  std::array<std::array<char, 2>, 4096> table{};
  for (int i = 0; i < 4096; ++i) table[i] = {kAlphabet[i >> 6], kAlphabet[i & 63]};
  return table;
}
constexpr auto kPairs = MakePairTable();

// Writes the Base64 of the `n` bytes at `in`, the last group padded; returns the end of the text.
char* EncodeRun(const std::uint8_t* in, std::size_t n, char* out) {
  const std::uint8_t* const fullEnd = in + n / 3 * 3;
  for (; in != fullEnd; in += 3, out += 4) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    std::memcpy(out, kPairs[v >> 12].data(), 2);
    std::memcpy(out + 2, kPairs[v & 0xFFF].data(), 2);
  }
  const std::size_t rest = n % 3;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{in[0]} << 16;
    if (rest == 2) v |= std::uint32_t{in[1]} << 8;
    out[0] = kAlphabet[(v >> 18) & 63];
    out[1] = kAlphabet[(v >> 12) & 63];
    out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
    out += 4;
  }
  return out;
}

// Decodes `groups` groups of four characters without padding into three bytes each; false when a
// character is outside the alphabet (what was written by then is garbage).
bool DecodeRun(const unsigned char* in, std::size_t groups, std::uint8_t* out) {
  std::uint32_t seen = 0;
  for (std::size_t g = 0; g < groups; ++g, in += 4, out += 3) {
    const std::uint32_t a = kDecode[in[0]], b = kDecode[in[1]], c = kDecode[in[2]], d = kDecode[in[3]];
    seen |= a | b | c | d;
    const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
    out[0] = static_cast<std::uint8_t>(v >> 16);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v);
  }
  return (seen & 0x80) == 0;
}

// Decodes the last group, whose final `padding` places are "=" (already checked to be), into
// 3 - padding bytes.
bool DecodeLast(const unsigned char* in, std::size_t padding, std::uint8_t* out) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4 - padding; ++k) {
    const std::uint32_t digit = kDecode[in[k]];
    if (digit == kInvalid) return false;
    v |= digit << (18 - 6 * k);
  }
  // Bits left over under the padding must be zero, or the text is not canonical.
  if ((padding == 2 && (v & 0xFFFF) != 0) || (padding == 1 && (v & 0xFF) != 0)) return false;
  out[0] = static_cast<std::uint8_t>(v >> 16);
  if (padding < 2) out[1] = static_cast<std::uint8_t>(v >> 8);
  if (padding < 1) out[2] = static_cast<std::uint8_t>(v);
  return true;
}

}  // namespace

std::string Base64Encode(std::span<const std::uint8_t> bytes) { return Base64Encode(bytes, {}); }

std::string Base64Encode(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body) {
  std::string out((head.size() + body.size() + 2) / 3 * 4, '\0');
  const std::size_t headFull = head.size() / 3 * 3;
  char* o = EncodeRun(head.data(), headFull, out.data());
  // The rest of head and the first bytes of body share one group.
  std::array<std::uint8_t, 3> joined{};
  const std::size_t headRest = head.size() - headFull;
  const std::size_t bodyFirst = headRest == 0 ? 0 : std::min(body.size(), 3 - headRest);
  std::copy_n(head.data() + headFull, headRest, joined.data());
  std::copy_n(body.data(), bodyFirst, joined.data() + headRest);
  o = EncodeRun(joined.data(), headRest + bodyFirst, o);
  EncodeRun(body.data() + bodyFirst, body.size() - bodyFirst, o);
  return out;
}

std::optional<std::size_t> Base64DecodedSize(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  if (text.empty()) return 0;
  const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
  return text.size() / 4 * 3 - padding;
}

bool Base64DecodeInto(std::string_view text, std::span<std::uint8_t> head, std::span<std::uint8_t> body) {
  const auto size = Base64DecodedSize(text);
  if (!size || *size != head.size() + body.size()) return false;
  if (text.empty()) return true;
  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t groups = text.size() / 4;
  const std::size_t padding = groups * 3 - *size;
  // A group that writes into both head and body goes through `bytes`, which `put` spreads from
  // record position `pos` on; the groups before it go straight into head, those after into body.
  std::array<std::uint8_t, 3> bytes{};
  const auto put = [&](std::size_t pos, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k, ++pos) {
      (pos < head.size() ? head[pos] : body[pos - head.size()]) = bytes[k];
    }
  };
  std::size_t g = std::min(head.size() / 3, groups - 1);
  if (!DecodeRun(in, g, head.data())) return false;
  if (g + 1 < groups && 3 * g < head.size()) {
    if (!DecodeRun(in + 4 * g, 1, bytes.data())) return false;
    put(3 * g, 3);
    ++g;
  }
  if (g + 1 < groups && !DecodeRun(in + 4 * g, groups - 1 - g, body.data() + (3 * g - head.size()))) return false;
  if (!DecodeLast(in + 4 * (groups - 1), padding, bytes.data())) return false;
  put(3 * (groups - 1), 3 - padding);
  return true;
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
  const auto size = Base64DecodedSize(text);
  if (!size) return std::nullopt;
  std::vector<std::uint8_t> out(*size);
  if (!Base64DecodeInto(text, out, {})) return std::nullopt;
  return out;
}

}  // namespace Vintrel::Stowell
