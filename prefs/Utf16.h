// Conversions between our UTF-8 texts and UTF-16 code units, which is how the preferences
// helper counts text lengths in its records. Malformed input never fails: each bad UTF-8 sequence
// and each unpaired surrogate becomes U+FFFD. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Vintrel::Stowell {

std::u16string ToUtf16(std::string_view utf8);
std::string ToUtf8(std::u16string_view utf16);
// The number of UTF-16 code units of `utf8`, the same as ToUtf16(utf8).size().
std::size_t Utf16Length(std::string_view utf8);
// Whether `text` is well-formed UTF-8: no truncated, overlong or surrogate sequence, nothing above
// U+10FFFF (a U+FFFD written as such is well-formed).
bool IsUtf8(std::string_view text);

}  // namespace Vintrel::Stowell
