// The name filter's text rules, on ICU: code points with U8_NEXT, grapheme boundaries with a
// character break iterator over UTF-8, folding with the NFKC_Casefold normaliser.
#include "app/NameFilter.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace {

// Edits and matches the name filter as UTF-8 bytes, cutting only at code point or grapheme
// boundaries. AppendToFilter passes typing through FilterTextOf and adds what fits, while
// WithoutLastCharacter and FilterTail both cut where GraphemeStartFromEnd points.
// LabelMatchesFilter folds both sides and searches one in the other. Nothing is kept between
// calls, and where ICU reports an error a plainer rule takes over.
bool OpensFilter(UChar32 c) {
  if (c >= '0' && c <= '9') return false;
  return !u_isUWhiteSpace(c) && !u_iscntrl(c);
}

bool GoesIntoOpenFilter(UChar32 c) { return !u_iscntrl(c); }

// Where the `count`-th grapheme from the end of `text` starts, in bytes (0 when it has fewer).
std::int32_t GraphemeStartFromEnd(std::string_view text, int count) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> ut(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::int32_t start = static_cast<std::int32_t>(text.size());
  if (U_FAILURE(status) || !it) {
    // Without a break iterator, code points stand for characters.
    for (int i = 0; i < count && start > 0; ++i) U8_BACK_1(reinterpret_cast<const uint8_t*>(text.data()), 0, start);
    return start;
  }
  it->setText(ut.get(), status);
  for (int i = 0; i < count && start > 0; ++i) {
    start = it->preceding(start);
    // DONE is negative and comes back when no boundary lies before start; 0 keeps the result
    // usable as a byte offset.
    if (start == icu::BreakIterator::DONE) return 0;
  }
  return start;
}

}  // namespace

std::string FilterTextOf(std::string_view typed, bool open) {
  std::string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(typed.data());
  const auto length = static_cast<std::int32_t>(typed.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) continue;  // a malformed sequence types nothing
    // Once opened it stays open for the rest of this call: on a closed filter, "12 a1" loses "12 "
    // and gives "a1".
    if (!open) open = OpensFilter(c);
    if (open && GoesIntoOpenFilter(c))
      out.append(typed.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return out;
}

std::string AppendToFilter(std::string_view filter, std::string_view typed) {
  std::string out(filter);
  const std::string added = FilterTextOf(typed, !filter.empty());
  const auto* bytes = reinterpret_cast<const uint8_t*>(added.data());
  const auto length = static_cast<std::int32_t>(added.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    U8_FWD_1(bytes, i, length);
    const auto size = static_cast<std::size_t>(i - start);
    // Stops at the first code point that does not fit instead of skipping it: at 255 bytes a
    // two-byte é ends the loop, and a one-byte x after it is left out too, so what is added is an
    // unbroken start of the typing.
    if (out.size() + size > kMaxFilterBytes) break;
    out.append(added, static_cast<std::size_t>(start), size);
  }
  return out;
}

std::string WithoutLastCharacter(std::string_view filter) {
  if (filter.empty()) return {};
  return std::string(filter.substr(0, static_cast<std::size_t>(GraphemeStartFromEnd(filter, 1))));
}

std::string FilterTail(std::string_view filter, int shown) {
  const auto start = static_cast<std::size_t>(GraphemeStartFromEnd(filter, shown));
  // Zero means the whole text fits: with shown at 3, "abc" comes back unchanged, while "abcde" is
  // cut at byte 2 and gives "…cde".
  if (start == 0) return std::string(filter);
  return "\u2026" + std::string(filter.substr(start));
}

std::string FoldForFilter(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
  const auto source = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string out;
  // Without the normaliser both sides stay unfolded, so matching goes on but tells upper and lower
  // case apart.
  if (U_FAILURE(status) || !fold) {
    source.toUTF8String(out);
    return out;
  }
  const icu::UnicodeString folded = fold->normalize(source, status);
  (U_FAILURE(status) ? source : folded).toUTF8String(out);
  return out;
}

bool LabelMatchesFilter(std::string_view label, std::string_view filter) {
  if (filter.empty()) return true;
  return FoldForFilter(label).find(FoldForFilter(filter)) != std::string::npos;
}
