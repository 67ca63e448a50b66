// Line and character boundaries from ICU's break iterators over UTF-8 (UAX #14 and #29), the greedy
// fill of lines from them here.
#include "engine/video/TextLayout.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

namespace engine {
namespace {

// Turns UTF-8 text into views or lines by getting boundary offsets from ICU and cutting between
// neighbouring offsets. Wrapping takes one '\n' paragraph at a time and fills a line segment by
// segment, measuring the whole candidate again at each step. A word too wide for a line of its own
// is split into clusters and shortened. The only state kept between calls is a pair of iterators
// per thread, pointed at new text on each use.
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

using UTextPtr = std::unique_ptr<UText, decltype(&utext_close)>;

enum class Breaks { Characters, Lines };

// The iterator of each kind, made once per thread (making one loads ICU's rules); none when ICU
// cannot make it.
icu::BreakIterator* IteratorOf(Breaks kind) {
  // An iterator holds its text and position, so threads cannot share one. Slot 0 is for
  // characters, slot 1 for lines.
  thread_local std::unique_ptr<icu::BreakIterator> iterators[2];
  auto& slot = iterators[kind == Breaks::Lines];
  if (!slot) {
    UErrorCode status = U_ZERO_ERROR;
    slot.reset(kind == Breaks::Lines ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
                                     : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // A failed slot goes back to empty, so the next call tries again.
    if (U_FAILURE(status)) slot.reset();
  }
  return slot.get();
}

// The boundaries of `kind` in `text` (byte offsets, 0 and the end among them); without an
// iterator, every code point's start.
std::vector<std::size_t> Boundaries(std::string_view text, Breaks kind) {
  std::vector<std::size_t> at;
  UErrorCode status = U_ZERO_ERROR;
  // The UText reads the caller's bytes in place and counts in UTF-8 bytes, which is why the
  // boundaries can go straight into substr.
  UTextPtr ut(utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
  icu::BreakIterator* it = U_SUCCESS(status) ? IteratorOf(kind) : nullptr;
  if (it) it->setText(ut.get(), status);
  if (!it || U_FAILURE(status)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
      at.push_back(static_cast<std::size_t>(i));
      U8_FWD_1(bytes, i, length);
    }
    at.push_back(text.size());
    return at;
  }
  for (std::int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next())
    at.push_back(static_cast<std::size_t>(b));
  if (at.empty() || at.front() != 0) at.insert(at.begin(), 0);
  if (at.back() != text.size()) at.push_back(text.size());
  return at;
}

// The pieces are views, valid only as long as the bytes behind `text`. Offsets {0, 1, 4} give
// bytes 0-1 and 1-4.
std::vector<std::string_view> Pieces(std::string_view text, const std::vector<std::size_t>& at) {
  std::vector<std::string_view> pieces;
  for (std::size_t i = 1; i < at.size(); ++i)
    if (at[i] > at[i - 1]) pieces.push_back(text.substr(at[i - 1], at[i] - at[i - 1]));
  return pieces;
}

std::string_view TrimEnd(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The longest run of whole characters of `word` that fits in `width` with "…" after it.
std::string Cut(std::string_view word, int width, const TextMeasure& measure) {
  std::string fitted;
  for (const auto grapheme : Graphemes(word)) {
    std::string longer = fitted;
    longer += grapheme;
    // Measured with the ellipsis on, so the result fits as a whole. If not even the first cluster
    // fits, "…" comes back alone, however narrow `width` is.
    if (measure(longer + std::string(kEllipsis)) > width) break;
    fitted = std::move(longer);
  }
  return fitted + std::string(kEllipsis);
}

void WrapParagraph(std::string_view paragraph, int width, const TextMeasure& measure, std::vector<std::string>& out) {
  const std::size_t before = out.size();
  std::string line;
  for (const auto segment : Pieces(paragraph, Boundaries(paragraph, Breaks::Lines))) {
    std::string candidate = line;
    candidate += segment;
    // Trailing spaces do not count towards the width. At one unit per character and width 5, "ab
    // cd ef" keeps "ab cd " (5 trimmed), then breaks before "ef".
    if (measure(TrimEnd(candidate)) <= width) {
      line = std::move(candidate);
      continue;
    }
    if (!TrimEnd(line).empty()) out.emplace_back(TrimEnd(line));
    line.clear();
    const std::string_view word = TrimEnd(segment);
    // The segment keeps its trailing space, which separates it from the next word.
    if (measure(word) <= width) line = segment;
    else out.push_back(Cut(word, width, measure));
  }
  // A paragraph that gave no line still adds an empty one, so blank lines survive.
  if (!TrimEnd(line).empty() || out.size() == before) out.emplace_back(TrimEnd(line));
}

}  // namespace

std::vector<std::string_view> Graphemes(std::string_view text) {
  if (text.empty()) return {};
  return Pieces(text, Boundaries(text, Breaks::Characters));
}

std::vector<std::string> WrapLines(std::string_view text, int width, const TextMeasure& measure) {
  std::vector<std::string> lines;
  while (true) {
    const std::size_t end = text.find('\n');
    const std::string_view paragraph = text.substr(0, end);
    if (width <= 0) lines.emplace_back(paragraph);
    else WrapParagraph(paragraph, width, measure, lines);
    // Checked after the paragraph is added, so "a\n" gives "a" and an empty line, and empty text
    // gives one empty line.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace engine
