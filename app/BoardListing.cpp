// Reading a board folder, and the names, keys and colours of its icons.
#include "app/BoardListing.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <set>

namespace board {
namespace {

namespace fs = std::filesystem;

// More icons than any board is meant to show; the rest of a larger folder is left out (logged),
// so that a folder of millions of files cannot exhaust memory.
constexpr std::size_t kMaxBoardFiles = 20000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Folds A to Z only; bytes of multi-byte characters pass unchanged.
char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The length of the valid UTF-8 sequence at `i`, or 0 (overlong forms, surrogates and values
// above U+10FFFF are not valid).
std::size_t Utf8SequenceAt(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned min = 0;
  // 0xC0 and 0xC1 could only start overlong forms, and leads above 0xF4 only values past U+10FFFF,
  // so they are refused here.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, min = 0x10000;
  else return 0;
  if (i + length > s.size()) return 0;
  // Keeps the payload bits of the lead byte: for length 3 the mask is 0xFF >> 4 = 0x0F.
  unsigned value = lead & (0xFF >> (length + 1));
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // `min` catches overlong forms the lead byte lets through: E0 80 AF decodes to 0x2F, which is
  // below 0x800.
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

// Uses only the low eight bits, so callers may pass a wider value. The digits are upper case, the
// only form KeyPartText decodes.
void AppendHex(std::string& out, unsigned byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += kHex[(byte >> 4) & 0xF];
  out += kHex[byte & 0xF];
}

// Copies `text` sequence by sequence; `replacement(byte, length)` answers what stands in place of
// a sequence's first byte (length 0: the byte starts no valid UTF-8), or none to keep the sequence.
template <class Replacement>
std::string CopyReplacing(std::string_view text, Replacement replacement) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8SequenceAt(text, i);
    // `replacement` must answer for length 0: keeping an empty sequence would not move `i`, and
    // the loop would never end.
    if (auto instead = replacement(static_cast<unsigned char>(text[i]), length)) {
      out += *instead;
      ++i;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

// Escaping '%' itself is what makes the result reversible, and escaping the separator leaves it
// free to join parts. "a/b" becomes "a%2Fb", and a plain "%" becomes "%25".
std::string EscapeKeyPart(std::string_view part) {
  return CopyReplacing(part, [](unsigned char c, std::size_t length) -> std::optional<std::string> {
    if (length != 0 && c != '%' && c != kKeySeparator && c != '/' && c >= 0x20 && c != 0x7F) return std::nullopt;
    std::string escaped = "%";
    AppendHex(escaped, c);
    return escaped;
  });
}

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (const char c : text) {
    // Without the cast, bytes above 0x7F would be sign-extended where char is signed, and the hash
    // would differ between platforms.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string DisplayPath(std::string_view tab, std::string_view name) {
  return ValidUtf8(tab.empty() ? std::string(name) : std::string(tab) + "/" + std::string(name));
}

// A tab's folder as a message names it; the board's own folder has no tab name to show.
std::string FolderName(std::string_view tab) {
  return tab.empty() ? std::string("the board's top-level folder") : ValidUtf8(std::string(tab));
}

std::string FilesLeftOut(std::string_view tab, std::size_t count) {
  return FolderName(tab) + ": " + std::to_string(count) + (count == 1 ? " file" : " files") +
         " left out; a board shows at most " + std::to_string(kMaxBoardFiles) + " files";
}

// Labels lack the extension, so "kick.mp3" and "kick.wav" tie on them and the full file name
// decides.
bool FileLess(const BoardFile& a, const BoardFile& b) {
  if (NaturalLess(a.label, b.label)) return true;
  if (NaturalLess(b.label, a.label)) return false;
  return NaturalLess(a.file.filename().string(), b.file.filename().string());
}

// One folder's entries: files into `tab`, sub-folders into `folders` when they are wanted (the
// top level), everything left out into `skipped`.
void ReadFolder(const fs::path& dir, BoardTab& tab, std::vector<fs::path>* folders, std::vector<std::string>& skipped) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) {
    skipped.push_back(FolderName(tab.name) + ": the folder cannot be read: " + ec.message());
    return;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    const auto where = DisplayPath(tab.name, name);
    // Both follow links (a link counts as what it leads to); the type the folder listing gave
    // answers them without a look at each file, but for links.
    std::error_code statError;
    const bool isFolder = it->is_directory(statError);
    const bool isFile = !statError && !isFolder && it->is_regular_file(statError);
    if (statError) {
      skipped.push_back(where + ": cannot be read: " + statError.message());
    } else if (isFolder) {
      if (folders) folders->push_back(it->path());
      else skipped.push_back(where + ": a folder inside a tab; only one level of sub-folders is read");
    } else if (isFile) {
      const std::string stem = it->path().stem().string();
      tab.files.push_back({IconKey(tab.name, name), ValidUtf8(stem), it->path()});
    } else {
      skipped.push_back(where + ": not a regular file");
    }
  }
  if (ec) skipped.push_back(FolderName(tab.name) + ": reading the folder stopped: " + ec.message());
  std::sort(tab.files.begin(), tab.files.end(), FileLess);
}

}  // namespace

BoardListing ListBoardFolder(const fs::path& folder) {
  std::error_code ec;
  const auto status = fs::status(folder, ec);
  const std::string shown = ValidUtf8(folder.string());
  if (status.type() == fs::file_type::not_found) throw BoardFolderError("the folder " + shown + " does not exist");
  if (ec) throw BoardFolderError("the folder " + shown + " cannot be read: " + ec.message());
  if (!fs::is_directory(status)) throw BoardFolderError(shown + " is not a folder");
  const fs::path root = fs::canonical(folder, ec);
  if (ec) throw BoardFolderError("the folder " + shown + " cannot be read: " + ec.message());
  fs::directory_iterator probe(folder, ec);
  if (ec) throw BoardFolderError("the folder " + shown + " cannot be read: " + ec.message());

  BoardListing listing;
  listing.folder = folder;
  listing.name = ValidUtf8(root.filename().empty() ? root.string() : root.filename().string());
  BoardTab top;
  std::vector<fs::path> folders;
  ReadFolder(folder, top, &folders, listing.skipped);
  if (!top.files.empty()) listing.tabs.push_back(std::move(top));

  std::sort(folders.begin(), folders.end(), [](const fs::path& a, const fs::path& b) {
    return NaturalLess(a.filename().string(), b.filename().string());
  });
  // A link may lead back to the board's own folder or to a sub-folder already read.
  std::set<fs::path> seen{root};
  for (const auto& sub : folders) {
    const std::string name = sub.filename().string();
    const auto real = fs::canonical(sub, ec);
    if (ec || !seen.insert(real).second) {
      listing.skipped.push_back(
          ValidUtf8(name) + ": " +
          (ec ? "cannot be read: " + ec.message() : std::string("leads to a folder already on the board")));
      continue;
    }
    BoardTab tab;
    tab.name = name;
    ReadFolder(sub, tab, nullptr, listing.skipped);
    if (!tab.files.empty()) listing.tabs.push_back(std::move(tab));
  }

  std::size_t kept = 0;
  for (auto& tab : listing.tabs) {
    const std::size_t room = kMaxBoardFiles - kept;
    if (tab.files.size() > room) {
      listing.skipped.push_back(FilesLeftOut(tab.name, tab.files.size() - room));
      tab.files.resize(room);
    }
    kept += tab.files.size();
  }
  std::erase_if(listing.tabs, [](const BoardTab& tab) { return tab.files.empty(); });
  return listing;
}

// Orders names as people count: "track2" comes before "track10", because a run of one digit is
// shorter than a run of two. Digits are compared as text and never converted, so a run of any
// length cannot overflow.
bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ai = i, bj = j;
      while (ai < a.size() && a[ai] == '0') ++ai;
      while (bj < b.size() && b[bj] == '0') ++bj;
      std::size_t ae = ai, be = bj;
      while (ae < a.size() && IsDigit(a[ae])) ++ae;
      while (be < b.size() && IsDigit(b[be])) ++be;
      // Without leading zeros a longer run is a larger number; equal lengths compare digit by digit.
      if (ae - ai != be - bj) return ae - ai < be - bj;
      if (const int c = a.substr(ai, ae - ai).compare(b.substr(bj, be - bj)); c != 0) return c < 0;
      i = ae;
      j = be;
      continue;
    }
    const char ca = FoldAscii(a[i]), cb = FoldAscii(b[j]);
    if (ca != cb) return static_cast<unsigned char>(ca) < static_cast<unsigned char>(cb);
    ++i;
    ++j;
  }
  // When one name runs out first, it sorts first.
  if ((i < a.size()) != (j < b.size())) return j < b.size();
  // Names equal so far, such as "a01" and "a1" or "A" and "a", are settled by their bytes, so
  // different names never tie and sorting is repeatable.
  return a < b;
}

// A top-level file's key holds no separator, so it cannot equal the key of a file in a tab.
std::string IconKey(std::string_view tab, std::string_view fileName) {
  if (tab.empty()) return EscapeKeyPart(fileName);
  return TabKey(tab) + kKeySeparator + EscapeKeyPart(fileName);
}

std::string TabKey(std::string_view tab) { return EscapeKeyPart(tab); }

// Undoes EscapeKeyPart for display: "a%2Fb" gives "a/b", and a '%' without two upper-case hex
// digits after it stays. Bytes that are not valid UTF-8 come out as U+FFFD, so the result may
// differ from the real file name.
std::string KeyPartText(std::string_view part) {
  const auto digit = [](char c) -> int {
    if (IsDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string raw;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] == '%' && i + 2 < part.size() && digit(part[i + 1]) >= 0 && digit(part[i + 2]) >= 0) {
      raw += static_cast<char>(digit(part[i + 1]) * 16 + digit(part[i + 2]));
      i += 2;
    } else {
      raw += part[i];
    }
  }
  return ValidUtf8(raw);
}

std::string ValidUtf8(std::string_view text) {
  return CopyReplacing(text, [](unsigned char, std::size_t length) -> std::optional<std::string> {
    if (length != 0) return std::nullopt;
    return "\xEF\xBF\xBD";  // U+FFFD
  });
}

std::string Shortened(std::string_view text, std::size_t characters) {
  if (characters == 0) return std::string(text);
  // Counted in user-perceived characters, so a flag or an emoji with its modifiers is never cut.
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> ut(
      utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status), &utext_close);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return std::string(text);
  it->setText(ut.get(), status);
  if (U_FAILURE(status)) return std::string(text);
  std::vector<std::int32_t> starts;  // of each character
  for (std::int32_t at = it->first(); at != icu::BreakIterator::DONE && at < static_cast<std::int32_t>(text.size());
       at = it->next())
    starts.push_back(at);
  if (starts.size() <= characters) return std::string(text);
  return std::string(text.substr(0, static_cast<std::size_t>(starts[characters - 1]))) + "\xE2\x80\xA6";
}

// The bytes of the first user-perceived character of `word` (an accent that combines with its
// letter, an emoji with its modifiers and joined parts), at least one.
static std::size_t FirstGraphemeLength(std::string_view word) {
  const std::size_t codePoint = std::max<std::size_t>(1, Utf8SequenceAt(word, 0));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, decltype(&utext_close)> ut(
      utext_openUTF8(nullptr, word.data(), static_cast<int64_t>(word.size()), &status), &utext_close);
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return codePoint;
  it->setText(ut.get(), status);
  const std::int32_t end = U_SUCCESS(status) ? it->following(0) : icu::BreakIterator::DONE;
  if (end <= 0 || static_cast<std::size_t>(end) > word.size()) return codePoint;
  return static_cast<std::size_t>(end);
}

std::string Initials(std::string_view label) {
  const auto isBreak = [](char c) { return c == ' ' || c == '_' || c == '-' || c == '.' || c == '\t'; };
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < label.size();) {
    if (isBreak(label[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < label.size() && !isBreak(label[i])) ++i;
    words.push_back(label.substr(start, i - start));
  }
  // Numbers ("02 intro") say less than words; they are used only when there is nothing else.
  std::vector<std::string_view> named;
  for (const auto word : words)
    if (!IsDigit(word.front())) named.push_back(word);
  if (!named.empty()) words = std::move(named);
  std::string initials;
  for (std::size_t w = 0; w < words.size() && w < 2; ++w) {
    std::string letter(words[w].substr(0, FirstGraphemeLength(words[w])));
    // Only a plain ASCII letter is capitalised, as before: not one an accent combines with.
    if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z')
      letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
    initials += ValidUtf8(letter);
  }
  return initials.empty() ? "?" : initials;
}

// The same name gets the same colour in every run. A hash remainder of 90 gives hue 1.5, chroma
// 0.432, x 0.216 and m 0.288, so case 1 yields 0.504, 0.72, 0.288, which is #81B849.
std::string DiscColour(std::string_view name) {
  // HSV with a fixed saturation and value; the hue in whole degrees from the hash.
  const double hue = static_cast<double>(Fnv1a(name) % 360) / 60.0;
  constexpr double kValue = 0.72, kSaturation = 0.6;
  const double chroma = kValue * kSaturation;
  const double x = chroma * (1 - std::fabs(std::fmod(hue, 2.0) - 1));
  const double m = kValue - chroma;
  std::array<double, 3> rgb{};
  switch (static_cast<int>(hue)) {
    case 0: rgb = {chroma, x, 0}; break;
    case 1: rgb = {x, chroma, 0}; break;
    case 2: rgb = {0, chroma, x}; break;
    case 3: rgb = {0, x, chroma}; break;
    case 4: rgb = {x, 0, chroma}; break;
    default: rgb = {chroma, 0, x}; break;
  }
  std::string out = "#";
  for (const double channel : rgb) AppendHex(out, static_cast<unsigned>(std::lround((channel + m) * 255.0)));
  return out;
}

std::string StorePrefixFor(const fs::path& folder) {
  std::error_code ec;
  // Resolves links where it can, so different paths to one folder share a prefix, and it also
  // accepts a folder that does not exist.
  auto real = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) real = fs::absolute(folder, ec).lexically_normal();
  const std::uint64_t hash = Fnv1a(real.string());
  std::string prefix = "board.";
  // Writes the hash from its highest byte down, always 16 digits, so every prefix has the same
  // length.
  for (int shift = 56; shift >= 0; shift -= 8) AppendHex(prefix, static_cast<unsigned>(hash >> shift));
  return prefix + ".";
}

}  // namespace board
