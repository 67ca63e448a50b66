// The control protocol's escaping, formatting and parsing.
#include "control/client/ControlProtocol.h"

#include <array>
#include <utility>

namespace control {
namespace {

// Read in both directions, by VerbNamed and VerbName, so a verb's word is the same each way. The
// array's size is written out and has to grow with a new row; a verb without a row is formatted as
// "?".
constexpr std::array<std::pair<Verb, std::string_view>, 9> kVerbs = {{{Verb::Play, "play"},
                                                                      {Verb::StopAll, "stop-all"},
                                                                      {Verb::List, "list"},
                                                                      {Verb::Favourite, "favourite"},
                                                                      {Verb::Stop, "stop"},
                                                                      {Verb::ListKeys, "list-keys"},
                                                                      {Verb::Show, "show"},
                                                                      {Verb::Open, "open"},
                                                                      {Verb::RemotePage, "remote-page"}}};

}  // namespace

// The cast matters where char is signed: the UTF-8 byte 0xC3 would be negative there and pass for
// a control byte, while as unsigned it is 195. Tab and newline do count as control bytes.
bool IsControlByte(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// FormatRequest asks this before writing the name, so a new verb that carries one has to be added
// here or its name is left out of the line.
bool TakesName(Verb verb) {
  return verb == Verb::Play || verb == Verb::Stop || verb == Verb::Favourite || verb == Verb::Open;
}

// Lets a line ended by "\r\n" be read like one ended by "\n". A carriage return that belongs to a
// field is not lost, because Escape writes it as a backslash and an r.
std::string_view WithoutCarriageReturn(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::optional<Verb> VerbNamed(std::string_view name) {
  for (const auto& [verb, text] : kVerbs)
    if (text == name) return verb;
  return std::nullopt;
}

std::string_view VerbName(Verb verb) {
  for (const auto& [v, name] : kVerbs)
    if (v == verb) return name;
  return "?";
}

// Newline ends a message and tab separates a reply's fields, so neither may appear raw inside a
// field. The backslash is doubled so that a text holding a real backslash and an n does not come
// back as a newline.
std::string Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// The reverse of Escape, and strict: an escape that Escape does not write makes the whole text
// unreadable instead of being guessed at.
std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A raw control byte is refused, tab included; ParseReply has already split at the tabs by
    // then.
    if (IsControlByte(c)) return std::nullopt;
    if (c != '\\') {
      out += c;
      continue;
    }
    // Steps on to the character after the backslash; a backslash that ends the text has none and
    // is refused.
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::string FormatRequest(const Request& request) {
  std::string line(VerbName(request.verb));
  if (TakesName(request.verb)) line += " " + Escape(request.name);
  return line + "\n";
}

std::string FormatReply(const Reply& reply) {
  std::string line = reply.status == ReplyStatus::Ok          ? "ok"
                     : reply.status == ReplyStatus::Unknown   ? "unknown"
                     : reply.status == ReplyStatus::Ambiguous ? "ambiguous"
                                                              : "error";
  // A space comes before the first field and a tab before each later one, so fields may contain
  // spaces: "Bell" and "Big Horn" give "ok Bell", a tab, "Big Horn".
  for (std::size_t i = 0; i < reply.fields.size(); ++i) line += (i == 0 ? " " : "\t") + Escape(reply.fields[i]);
  return line + "\n";
}

std::optional<Reply> ParseReply(std::string_view line) {
  line = WithoutCarriageReturn(line);
  // Only the first space separates, the later ones belong to the fields. Without a space, substr
  // takes the whole line as the word.
  const auto space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  Reply reply;
  if (word == "ok") reply.status = ReplyStatus::Ok;
  else if (word == "unknown") reply.status = ReplyStatus::Unknown;
  else if (word == "error") reply.status = ReplyStatus::Error;
  else if (word == "ambiguous") reply.status = ReplyStatus::Ambiguous;
  else return std::nullopt;
  // A bare "ok" is a full answer with no fields; the other statuses have to say what they are
  // about.
  if (space == std::string_view::npos) return reply.status == ReplyStatus::Ok ? std::optional(reply) : std::nullopt;
  std::string_view rest = line.substr(space + 1);
  for (;;) {
    const auto tab = rest.find('\t');
    // Split first and unescaped after, so an escaped tab stays inside its field. An empty piece
    // counts as a field: "ok " with nothing after the space gives one empty field.
    auto field = Unescape(rest.substr(0, tab));
    if (!field) return std::nullopt;
    reply.fields.push_back(std::move(*field));
    if (tab == std::string_view::npos) break;
    rest = rest.substr(tab + 1);
  }
  // A label and at least one key here, exactly one field for "unknown" and "error" below.
  // RunControlCommand reads the first field without checking, so loosening these counts would
  // break it.
  if (reply.status == ReplyStatus::Ambiguous) return reply.fields.size() >= 2 ? std::optional(reply) : std::nullopt;
  if (reply.status != ReplyStatus::Ok && reply.fields.size() != 1) return std::nullopt;
  return reply;
}

}  // namespace control
