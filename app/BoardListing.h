// A folder of the person's own sounds read into a board listing: the top-level files form the
// first tab and each sub-folder one more tab, every tab in natural order ("2" before "10"), with
// each entry's icon key, label and file. Only what the folder holds is read; nothing is ever
// written into it. Whether a file really is audio is left to the clip loader (FolderBoard), which
// is the only judge of the formats it reads. Any thread; values only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace board {

// The folder itself cannot be used (missing, not a folder, unreadable); the message names it.
class BoardFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BoardFile {
  std::string key;    // the icon's object name, favourites key and template name (never holds "/")
  std::string label;  // the file name without its extension, as valid UTF-8
  std::filesystem::path file;
};

struct BoardTab {
  std::string name;  // the sub-folder's name; empty for the top-level files
  std::vector<BoardFile> files;
};

struct BoardListing {
  std::filesystem::path folder;      // as given
  std::string name;                  // the folder's own name, the board's title
  std::vector<BoardTab> tabs;        // top-level files first (when there are any), then sub-folders
  std::vector<std::string> skipped;  // one line per entry left out, naming it and why
};

// Reads `folder` and one level of sub-folders below it. Hidden entries (a leading ".") are left
// out silently; entries that are neither regular files nor folders, folders below a sub-folder, a
// second way into a sub-folder already read (a link) and entries that cannot be inspected (a link
// loop) are left out with a line in `skipped`. Throws BoardFolderError when `folder` itself
// cannot be read.
BoardListing ListBoardFolder(const std::filesystem::path& folder);

// Natural order: runs of digits compare by their value, the rest ignoring ASCII case; names that
// still tie compare byte by byte, so the order is total.
bool NaturalLess(std::string_view a, std::string_view b);

// The key of a file: its name for a top-level file, else tab, kKeySeparator and name. Each part
// is escaped ("%" as "%25", the separator as "%7C", "/", control characters and bytes that are
// not UTF-8 as "%XX"), so a key never holds "/" and two files never share a key.
inline constexpr char kKeySeparator = '|';
std::string IconKey(std::string_view tab, std::string_view fileName);
// A tab's part of its icons' keys: its escaped name (empty for the top-level files).
std::string TabKey(std::string_view tab);
// The text an escaped key part stands for, as valid UTF-8, for showing it.
std::string KeyPartText(std::string_view part);

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// `text` (valid UTF-8) cut to `characters` characters, the last of them an ellipsis, when longer.
std::string Shortened(std::string_view text, std::size_t characters);

// Up to two initials: the first letter of each of the first two words (words split at spaces,
// "_", "-" and "."; words starting with a digit only when there are no others), ASCII
// upper-cased; one word gives one letter; none gives "?".
std::string Initials(std::string_view label);

// A colour for `name` as "#RRGGBB": the hue follows a hash of the name, saturation and value are
// fixed so that white initials read on every disc.
std::string DiscColour(std::string_view name);

// The prefix of the preference keys of the board of `folder` ("board." and 16 hex digits of a
// hash of its canonical path), so that each folder keeps its own favourites apart from the
// built-in board's.
std::string StorePrefixFor(const std::filesystem::path& folder);

}  // namespace board
