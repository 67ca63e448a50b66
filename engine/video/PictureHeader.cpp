// Reading a picture's size off its first bytes: the PNG signature and IHDR, or an SVG's prolog
// (declaration, comments, doctype) skipped up to the root element's start tag and its attributes.
#include "engine/video/PictureHeader.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace engine {
namespace {

constexpr float kUnitsPerInch = 96.0f;

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Space(s.front())) s.remove_prefix(1);
  while (!s.empty() && Space(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<Vector2> PngSize(std::string_view b) {
  static constexpr std::array<unsigned char, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (b.size() < 24 || std::memcmp(b.data(), kSignature.data(), kSignature.size()) != 0 || b.substr(12, 4) != "IHDR")
    return std::nullopt;
  const auto bigEndian = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
  };
  const std::uint32_t w = bigEndian(16), h = bigEndian(20);
  // The format allows up to 2^31 - 1 per side.
  if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) return std::nullopt;
  return Vector2{static_cast<float>(w), static_cast<float>(h)};
}

// The attribute text of the document's root element when that is an <svg> (any namespace prefix),
// or none: not XML, another root, or a start tag that does not end within `b`.
std::optional<std::string_view> SvgRootAttributes(std::string_view b) {
  std::size_t i = b.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // a UTF-8 byte order mark
  for (;;) {
    while (i < b.size() && Space(b[i])) ++i;
    if (i >= b.size() || b[i] != '<') return std::nullopt;  // text before the root: not an SVG file
    const std::string_view rest = b.substr(i);
    std::size_t end = std::string_view::npos;
    if (rest.starts_with("<!--")) {
      end = b.find("-->", i + 4);
      if (end != std::string_view::npos) end += 3;
    } else if (rest.starts_with("<?")) {
      end = b.find("?>", i + 2);
      if (end != std::string_view::npos) end += 2;
    } else if (rest.starts_with("<!")) {
      // A doctype, perhaps with an internal subset in brackets that holds '>' of its own.
      int depth = 0;
      for (std::size_t j = i + 2; j < b.size() && end == std::string_view::npos; ++j) {
        if (b[j] == '[') ++depth;
        else if (b[j] == ']') --depth;
        else if (b[j] == '>' && depth <= 0) end = j + 1;
      }
    } else {
      std::size_t j = i + 1;
      while (j < b.size() && !Space(b[j]) && b[j] != '>' && b[j] != '/') ++j;
      std::string_view name = b.substr(i + 1, j - i - 1);
      if (const auto colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      if (name != "svg") return std::nullopt;
      char quote = 0;
      for (std::size_t k = j; k < b.size(); ++k) {
        const char c = b[k];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          return b.substr(j, k - j);
        }
      }
      return std::nullopt;
    }
    if (end == std::string_view::npos) return std::nullopt;
    i = end;
  }
}

// The value of attribute `name` in a start tag's attribute text.
std::optional<std::string_view> Attribute(std::string_view attributes, std::string_view name) {
  std::size_t i = 0;
  const std::size_t n = attributes.size();
  while (i < n) {
    while (i < n && (Space(attributes[i]) || attributes[i] == '/')) ++i;
    const std::size_t start = i;
    while (i < n && !Space(attributes[i]) && attributes[i] != '=') ++i;
    const std::string_view key = attributes.substr(start, i - start);
    while (i < n && Space(attributes[i])) ++i;
    if (i >= n || attributes[i] != '=') continue;  // not well-formed; look on
    ++i;
    while (i < n && Space(attributes[i])) ++i;
    if (i >= n || (attributes[i] != '"' && attributes[i] != '\'')) return std::nullopt;
    const std::size_t close = attributes.find(attributes[i], i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (key == name) return attributes.substr(i + 1, close - i - 1);
    i = close + 1;
  }
  return std::nullopt;
}

// A number at the start of `s`; `s` is left at what follows it.
std::optional<float> Number(std::string_view& s) {
  const char* first = s.data();
  if (!s.empty() && s.front() == '+') ++first;  // from_chars takes no plus sign
  float v = 0;
  const auto [ptr, ec] = std::from_chars(first, s.data() + s.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return std::nullopt;
  s.remove_prefix(static_cast<std::size_t>(ptr - s.data()));
  return v;
}

// A length in absolute units (user units, px, in, cm, mm, pt, pc), in user units; none for a
// relative one (%, em, ex) or anything else.
std::optional<float> AbsoluteLength(std::string_view text) {
  std::string_view s = Trim(text);
  const auto v = Number(s);
  if (!v || *v <= 0) return std::nullopt;
  const std::string_view unit = Trim(s);
  if (unit.empty() || unit == "px") return *v;
  if (unit == "in") return *v * kUnitsPerInch;
  if (unit == "cm") return *v * kUnitsPerInch / 2.54f;
  if (unit == "mm") return *v * kUnitsPerInch / 25.4f;
  if (unit == "pt") return *v * kUnitsPerInch / 72.0f;
  if (unit == "pc") return *v * kUnitsPerInch / 6.0f;
  return std::nullopt;
}

// The width and height of "min-x min-y width height" (spaces and/or commas between), when positive.
std::optional<Vector2> ViewBoxSize(std::string_view text) {
  std::string_view s = text;
  float v[4];
  for (float& f : v) {
    while (!s.empty() && (Space(s.front()) || s.front() == ',')) s.remove_prefix(1);
    const auto n = Number(s);
    if (!n) return std::nullopt;
    f = *n;
  }
  if (!Trim(s).empty() || v[2] <= 0 || v[3] <= 0) return std::nullopt;
  return Vector2{v[2], v[3]};
}

std::optional<Vector2> SvgSize(std::string_view b) {
  const auto attributes = SvgRootAttributes(b);
  if (!attributes) return std::nullopt;
  const auto read = [&](std::string_view name) -> std::optional<float> {
    const auto value = Attribute(*attributes, name);
    return value ? AbsoluteLength(*value) : std::nullopt;
  };
  std::optional<float> w = read("width"), h = read("height");
  if (!w || !h) {
    const auto box = Attribute(*attributes, "viewBox");
    const auto size = box ? ViewBoxSize(*box) : std::nullopt;
    if (!size) return std::nullopt;
    if (!w) w = size->x;
    if (!h) h = size->y;
  }
  return Vector2{*w, *h};
}

}  // namespace

std::optional<Vector2> PictureSizeFromHeader(std::string_view bytes) {
  if (auto png = PngSize(bytes)) return png;
  return SvgSize(bytes);
}

std::optional<Vector2> PictureSizeOfFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(kPictureHeaderBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return PictureSizeFromHeader(bytes);
}

}  // namespace engine
