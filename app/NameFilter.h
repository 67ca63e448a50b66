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

// The part of `typed` that goes into a filter that is `open` (holds text already): every printable
// character, spaces and digits included; control characters never. A closed filter opens only with
// a character that is neither an ASCII digit (the digits play the view's icons then) nor white
// space (Space stops every sound then): what comes before it is dropped, what follows it is kept.
std::string FilterTextOf(std::string_view typed, bool open);

// `filter` with FilterTextOf(typed, !filter.empty()) appended, whole characters only, up to
// kMaxFilterBytes.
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
