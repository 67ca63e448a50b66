// Script parsing: a small tokenizer (words and double-quoted texts with \" and \\ escapes), then
// one reader per command that checks its arguments.
#include "main/Script.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace soundboard {
namespace {

// Whether `a` and `b` are the same ASCII text without regard to case.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Only A to Z are folded, whatever the locale; other bytes, those of UTF-8 sequences included,
  // must match exactly.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The quoted flag outlives the quotes because it changes meaning: a bare Play is an object name, a
// quoted "Play" a button label. It also lets an empty text "" exist as a token, which the commands
// then refuse themselves.
struct Token {
  std::string text;
  bool quoted = false;
};

// Splits a line into tokens and drops a trailing comment. Throws std::invalid_argument.
std::vector<Token> Tokenize(std::string_view line, std::string& source) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  std::size_t end = 0;  // end of the last token, for `source`
  const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
  while (i < line.size()) {
    if (isSpace(line[i])) {
      ++i;
      continue;
    }
    // A '#' is looked for only where a token would start, so Icon#2 keeps its '#', and so does one
    // inside quotes.
    if (line[i] == '#') break;
    Token token;
    if (line[i] == '"') {
      token.quoted = true;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
          token.text += line[i++];
          continue;
        }
        token.text += c;
      }
      if (!closed) throw std::invalid_argument("unterminated quote");
      // Without this check "Play"now would split silently into two tokens.
      if (i < line.size() && !isSpace(line[i])) throw std::invalid_argument("expected a space after the closing quote");
    } else {
      while (i < line.size() && !isSpace(line[i])) token.text += line[i++];
    }
    // Recorded after each token, so the spaces and the comment behind the last one stay out of
    // `source`.
    end = i;
    tokens.push_back(std::move(token));
  }
  // For "  wait 1 # x" begin is 2 and end is 8, which gives "wait 1". On a blank or comment-only
  // line end is still 0, so `source` is empty.
  const auto begin = line.find_first_not_of(" \t");
  source =
      begin == std::string_view::npos || end <= begin ? std::string() : std::string(line.substr(begin, end - begin));
  return tokens;
}

// Reads the whole text as one finite number, independent of the locale. std::from_chars takes no
// leading '+' or space, and the test of ptr against last refuses leftovers such as the "s" of
// "1.5s".
double ParseNumber(const std::string& text, std::string_view what) {
  double value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value);
  // std::from_chars accepts "inf" and "nan" without an error, so std::isfinite has to turn them
  // away; a value too large for a double arrives as an error code.
  if (ec != std::errc() || ptr != last || !std::isfinite(value))
    throw std::invalid_argument("'" + Excerpt(text) + "' is not " + std::string(what));
  return value;
}

// How a step's seconds pass: most steps run on game time, await-command waits in real time.
enum class Clock { Game, Real };

// Both ends of the range are allowed: 0 and kMaxStepSeconds pass. `clock` changes only the wording
// of the message, not the limit.
double ParseSeconds(const Token& token, std::string_view command, Clock clock = Clock::Game) {
  if (token.quoted) throw std::invalid_argument(std::string(command) + ": SECONDS is a number, not a quoted text");
  const double seconds = ParseNumber(token.text, "a number of seconds");
  if (seconds < 0)
    throw std::invalid_argument(std::string(command) + ": seconds must be 0 or more, got " + Excerpt(token.text));
  if (seconds > kMaxStepSeconds)
    throw std::invalid_argument(fmt::format("{}: at most {} seconds (a day of {} time), got {}", command,
                                            kMaxStepSeconds, clock == Clock::Game ? "game" : "real",
                                            Excerpt(token.text)));
  return seconds;
}

// Needs at least the command token, since size() - 1 would wrap around on an empty list;
// ParseScript skips lines without tokens before they get here.
void ExpectArgs(const std::vector<Token>& tokens, std::size_t count, std::string_view usage) {
  const std::size_t args = tokens.size() - 1;
  if (args == count) return;
  std::string problem = std::string(usage);
  problem += args < count ? " (missing argument)" : " (too many arguments)";
  throw std::invalid_argument("expected " + problem);
}

// Turns the tokens of one line into a step and leaves `line` and `source` for ParseScript to fill
// in. Problems are thrown as std::invalid_argument without file or line, which ParseScript adds
// when it catches them.
ScriptStep ParseLine(const std::vector<Token>& tokens) {
  ScriptStep step;
  const Token& head = tokens.front();
  const std::string& name = head.text;
  if (head.quoted) throw std::invalid_argument("a line starts with a command, not a quoted text");
  if (name == "wait") {
    ExpectArgs(tokens, 1, "wait SECONDS");
    step.command = ScriptCommand::Wait;
    step.seconds = ParseSeconds(tokens[1], "wait");
  } else if (name == "tap" || name == "press" || name == "right-tap") {
    ExpectArgs(tokens, 1, name + " TARGET");
    step.command = name == "tap"     ? ScriptCommand::Tap
                   : name == "press" ? ScriptCommand::Press
                                     : ScriptCommand::RightTap;
    step.target = ScriptTarget::Parse(tokens[1].text, tokens[1].quoted);
  } else if (name == "hold") {
    ExpectArgs(tokens, 2, "hold TARGET SECONDS");
    step.command = ScriptCommand::Hold;
    step.target = ScriptTarget::Parse(tokens[1].text, tokens[1].quoted);
    step.seconds = ParseSeconds(tokens[2], "hold");
  } else if (name == "clock") {
    ExpectArgs(tokens, 1, "clock +SECONDS");
    step.command = ScriptCommand::Clock;
    const Token& amount = tokens[1];
    // A lone "+" is refused by the length test, and "clock 3600" by the missing sign.
    if (amount.quoted || amount.text.size() < 2 || amount.text.front() != '+')
      throw std::invalid_argument(
          "clock: expected +SECONDS, the seconds the wall clock moves forward, as in clock +3600");
    // The '+' is cut off first because ParseNumber does not accept one. "+-5" therefore parses as
    // -5 and is caught by the range check that follows.
    step.seconds = ParseNumber(amount.text.substr(1), "a number of seconds");
    if (step.seconds < 0 || step.seconds > kMaxClockSeconds)
      throw std::invalid_argument(
          fmt::format("clock: from +0 to +{} seconds (a year), got {}", kMaxClockSeconds, Excerpt(amount.text)));
  } else if (name == "await-command") {
    ExpectArgs(tokens, 1, "await-command SECONDS");
    step.command = ScriptCommand::AwaitCommand;
    step.seconds = ParseSeconds(tokens[1], "await-command", Clock::Real);
  } else if (name == "background" || name == "foreground") {
    ExpectArgs(tokens, 0, name + " with no argument");
    step.command = name == "background" ? ScriptCommand::Background : ScriptCommand::Foreground;
  } else if (name == "release" || name == "quit") {
    ExpectArgs(tokens, 0, name + " with no argument");
    step.command = name == "release" ? ScriptCommand::Release : ScriptCommand::Quit;
  } else if (name == "key") {
    ExpectArgs(tokens, 1, "key NAME");
    step.command = ScriptCommand::Key;
    // A view into the token's text, shortened from the front as modifiers are taken off; the token
    // itself stays whole for the error message.
    std::string_view keyName = tokens[1].text;
    // Modifiers come first, each once, in any order.
    for (bool more = true; more;) {
      more = false;
      // Passes repeat until one finds nothing. "Shift+Ctrl+x" loses "Shift+" in the first pass and
      // "Ctrl+" in the second; the third takes nothing and leaves "x".
      for (auto [prefix, held] : {std::pair<std::string_view, bool*>{"ctrl+", &step.ctrl}, {"shift+", &step.shift}}) {
        // The size test leaves at least one character for the key name, so "ctrl+" alone is not
        // stripped to nothing. A repeated modifier is not stripped again: "ctrl+ctrl+x" hands
        // "ctrl+x" to KeyFromName.
        if (!*held && keyName.size() > prefix.size() && SameIgnoringCase(keyName.substr(0, prefix.size()), prefix)) {
          *held = more = true;
          keyName.remove_prefix(prefix.size());
        }
      }
    }
    const auto key = engine::KeyFromName(keyName);
    if (!key)
      throw std::invalid_argument("unknown key '" + Excerpt(tokens[1].text) +
                                  "' (expected a name such as Escape or Return, after ctrl+ or shift+ if held)");
    step.key = *key;
  } else if (name == "expect" || name == "expect-not") {
    ExpectArgs(tokens, 1, name + " \"TEXT\"");
    step.command = name == "expect" ? ScriptCommand::Expect : ScriptCommand::ExpectNot;
    if (!tokens[1].quoted)
      throw std::invalid_argument(name + ": the text must be in double quotes, as in " + name + " \"Saved\"");
    // An empty text is contained in every text, so `expect` would pass on whatever is visible and
    // `expect-not` would fail on it.
    if (tokens[1].text.empty()) throw std::invalid_argument(name + ": the text is empty");
    step.text = tokens[1].text;
  } else if (name == "type") {
    ExpectArgs(tokens, 1, "type \"TEXT\"");
    step.command = ScriptCommand::Type;
    if (!tokens[1].quoted) throw std::invalid_argument("type: the text must be in double quotes, as in type \"boing\"");
    if (tokens[1].text.empty()) throw std::invalid_argument("type: the text is empty");
    step.text = tokens[1].text;
  } else if (name == "drop") {
    // Takes one path or more, so the exact count of ExpectArgs does not fit here.
    if (tokens.size() < 2) throw std::invalid_argument("expected drop PATH... (missing argument)");
    step.command = ScriptCommand::Drop;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
      if (tokens[i].text.empty()) throw std::invalid_argument("drop: a path is empty");
      step.paths.push_back(tokens[i].text);
    }
  } else if (name == "dump" || name == "screenshot") {
    ExpectArgs(tokens, 1, name + " FILE");
    step.command = name == "dump" ? ScriptCommand::Dump : ScriptCommand::Screenshot;
    // The name may be bare or quoted; one with spaces needs the quotes to stay a single token.
    if (tokens[1].text.empty()) throw std::invalid_argument(name + ": the file name is empty");
    step.text = tokens[1].text;
  } else {
    throw std::invalid_argument(
        "unknown command '" + Excerpt(name) +
        "' (expected wait, tap, right-tap, hold, press, release, key, type, drop, expect, expect-not, "
        "dump, screenshot, clock, background, foreground, await-command or quit)");
  }
  return step;
}

}  // namespace

// A line of 0 stands for the file as a whole and leaves the " line N" part out of the message;
// LoadScript uses it that way.
ScriptError::ScriptError(const std::string& file, int line, const std::string& problem)
    : std::runtime_error("script " + file + (line > 0 ? " line " + std::to_string(line) : std::string()) + ": " +
                         problem),
      line_(line) {}

// The order of the tests decides the kind. Quoted comes first, so "A/B" in quotes is a label; '@'
// comes before '/', so @1/2 is a malformed point and not a path.
ScriptTarget ScriptTarget::Parse(std::string_view token, bool quoted) {
  ScriptTarget target;
  target.text = std::string(token);
  if (quoted) {
    if (token.empty()) throw std::invalid_argument("the button label is empty");
    target.kind = Kind::Label;
    return target;
  }
  if (token.empty()) throw std::invalid_argument("the target is empty");
  if (token.front() == '@') {
    const auto body = token.substr(1);
    const auto comma = body.find(',');
    // Built ahead of the parsing because a missing comma and a bad number both end in this one
    // message.
    const std::string expected =
        "target '" + Excerpt(target.text) + "': expected @X,Y with two numbers in layout units";
    if (comma == std::string_view::npos) throw std::invalid_argument(expected);
    try {
      // The split is at the first comma, so @1,2,3 leaves "2,3" for Y, which is not a number and
      // is refused.
      target.point.x = static_cast<float>(ParseNumber(std::string(body.substr(0, comma)), "a number"));
      target.point.y = static_cast<float>(ParseNumber(std::string(body.substr(comma + 1)), "a number"));
    } catch (const std::invalid_argument&) {
      throw std::invalid_argument(expected);
    }
    target.kind = Kind::Point;
    return target;
  }
  if (token.find('/') != std::string_view::npos) {
    if (token.front() == '/' || token.back() == '/' || token.find("//") != std::string_view::npos)
      throw std::invalid_argument("target '" + Excerpt(target.text) +
                                  "': a path has names between its slashes, as in A/B/C");
    target.kind = Kind::Path;
    return target;
  }
  target.kind = Kind::Name;
  return target;
}

// Puts back the two escapes that Tokenize removes, so a label read from this output comes out the
// same; the other kinds are kept as written.
std::string ScriptTarget::ToString() const {
  if (kind != Kind::Label) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The limit counts bytes of the input. Escapes and the "..." come on top, so the result can be
// longer than kExcerptBytes.
std::string Excerpt(std::string_view text) {
  std::size_t end = text.size();
  if (end > kExcerptBytes) {
    end = kExcerptBytes;
    // Back up to the first byte of a UTF-8 sequence, so that no character is cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  }
  std::string out;
  for (const char c : text.substr(0, end)) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // The comparison uses the unsigned byte: where char is signed, UTF-8 bytes are negative and
      // would all count as control bytes.
      default: out += byte < 0x20 || byte == 0x7F ? fmt::format("\\x{:02X}", byte) : std::string(1, c);
    }
  }
  if (end < text.size()) out += "...";
  return out;
}

Script ParseScript(std::string_view text, const std::string& file) {
  Script script;
  script.file = file;
  int lineNumber = 0;
  std::size_t pos = 0;
  // With <=, text after the last newline is read as a line too. "a\n" gives "a" and then an empty
  // line, which is skipped; pos then lies past the end and the loop stops.
  while (pos <= text.size()) {
    auto newline = text.find('\n', pos);
    if (newline == std::string_view::npos) newline = text.size();
    std::string_view line = text.substr(pos, newline - pos);
    pos = newline + 1;
    ++lineNumber;
    // Lets a file with CRLF line ends parse like one with LF; otherwise the '\r' would become part
    // of the last token.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    try {
      std::string source;
      const auto tokens = Tokenize(line, source);
      // The line number has been counted by now, so skipped lines still keep later numbers in step
      // with the file.
      if (tokens.empty()) continue;
      ScriptStep step = ParseLine(tokens);
      step.line = lineNumber;
      step.source = std::move(source);
      script.steps.push_back(std::move(step));
    } catch (const std::invalid_argument& e) {
      // The first bad line ends the parse, so a caller gets the whole script or none of it.
      throw ScriptError(file, lineNumber, e.what());
    }
  }
  return script;
}

Script LoadScript(const std::string& file) {
  // A folder opens like a file and reads as nothing: it would be an empty script.
  std::error_code ec;
  // A failure of this query counts as "not a folder"; opening the file below then reports the
  // problem.
  if (std::filesystem::is_directory(file, ec)) throw ScriptError(file, 0, "is a folder, not a script file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScriptError(file, 0, "cannot be read (no such file, or no permission)");
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw ScriptError(file, 0, "cannot be read");
  return ParseScript(text.str(), file);
}

}  // namespace soundboard
