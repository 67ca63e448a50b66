// A request line read by the board: length, UTF-8, verb, name.
#include "control/ControlRequest.h"

#include "prefs/Utf16.h"

namespace control {
namespace {

// Valid UTF-8 (no overlong forms, surrogates or cut sequences), so that a name reaches the log and
// the terminal as the text it claims to be: the conversion replaces each malformed sequence, so
// only valid text comes back unchanged.
bool IsUtf8(std::string_view text) { return Vintrel::Stowell::ToUtf8(Vintrel::Stowell::ToUtf16(text)) == text; }

}  // namespace

std::variant<Request, std::string> ParseRequest(std::string_view line) {
  line = WithoutCarriageReturn(line);
  if (line.size() >= kMaxLineBytes) return "a request is at most " + std::to_string(kMaxLineBytes) + " bytes";
  if (!IsUtf8(line)) return std::string("a request must be UTF-8 text");
  const auto space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  if (const auto verb = VerbNamed(word)) {
    const std::string name(word);
    if (!TakesName(*verb)) {
      if (space != std::string_view::npos) return name + " takes no name";
      return Request{*verb, {}};
    }
    const std::string what = *verb == Verb::Open ? "folder" : "icon name";
    if (space == std::string_view::npos || space + 1 == line.size())
      return name + " needs a" + (*verb == Verb::Open ? " " : "n ") + what;
    auto unescaped = Unescape(line.substr(space + 1));
    if (!unescaped) return "the " + what + " has a bad escape or a control byte";
    return Request{*verb, std::move(*unescaped)};
  }
  std::string shown;
  for (char c : word.substr(0, 32)) shown += IsControlByte(c) ? '?' : c;
  return "unknown command '" + shown + "'; expected play, stop, stop-all, list, list-keys, favourite, show or open";
}

}  // namespace control
