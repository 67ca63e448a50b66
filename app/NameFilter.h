// The board's name filter as text: what typing adds to it, what Backspace takes from it, and
// whether an icon's label matches it. Labels and typing may be in any script: matching folds case
// and compatibility forms the Unicode way ("STRASSE" finds "Straße", "É" finds "é" written either
// way), and Backspace takes one whole character, accents included. Text is UTF-8; typing drops a
// malformed sequence, and matching reads one as a replacement character. Any thread; values only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest filter, in bytes: typing past it (a key left to repeat) adds nothing.
inline constexpr std::size_t kMaxFilterBytes = 256;

// The part of `typed` that goes into the filter: everything but ASCII digits (they play the view's
// icons), white space (Space stops every sound) and control characters.
std::string FilterTextOf(std::string_view typed);

// `filter` with FilterTextOf(typed) appended, whole characters only, up to kMaxFilterBytes.
std::string AppendToFilter(std::string_view filter, std::string_view typed);

// What a box that shows `shown` characters reads for `filter`: the filter itself, or its last
// characters after an ellipsis, so that the end being typed stays in sight.
std::string FilterTail(std::string_view filter, int shown);

// `filter` without its last character (a grapheme: "é" as e + accent goes as one); "" stays "".
std::string WithoutLastCharacter(std::string_view filter);

// The form both sides are compared in: NFKC with case folding.
std::string FoldForFilter(std::string_view text);

// Whether `label` contains `filter`, both folded; an empty filter matches every label.
bool LabelMatchesFilter(std::string_view label, std::string_view filter);
