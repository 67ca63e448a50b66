// Base64 with the standard alphabet, "=" padding and no line breaks. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Vintrel::Stowell {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
// The Base64 of `head` followed by `body` as one run of bytes, so that a record's leading bytes and
// its bulk are encoded without first being copied together.
std::string Base64Encode(std::span<const std::uint8_t> head, std::span<const std::uint8_t> body);

// The bytes of `text`, or none when it is not canonical padded Base64: a length that is not a
// multiple of four, a character outside the alphabet, "=" anywhere but the last one or two places,
// or non-zero bits left over in the last group (so every accepted text is exactly what
// Base64Encode would write).
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

// How many bytes `text` would decode to, from its length and trailing "="; none when the length
// is not a multiple of four. The characters themselves are checked only by the decoders.
std::optional<std::size_t> Base64DecodedSize(std::string_view text);
// Decodes `text` into `head` and then `body`, whose sizes must add up to Base64DecodedSize(text).
// False, with both left in an unspecified state, when the text is not canonical (as for
// Base64Decode) or the sizes do not match.
bool Base64DecodeInto(std::string_view text, std::span<std::uint8_t> head, std::span<std::uint8_t> body);

}  // namespace Vintrel::Stowell
