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

// The bytes of `text`, or none when it is not canonical padded Base64: a length that is not a
// multiple of four, a character outside the alphabet, "=" anywhere but the last one or two places,
// or non-zero bits left over in the last group (so every accepted text is exactly what
// Base64Encode would write).
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

}  // namespace Vintrel::Stowell
