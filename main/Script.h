// Scripts that drive a run (headless or in the window): a text file of steps, one a line ("wait 1.5", "tap \"Play\"",
// "expect \"Saved\"", ...), parsed whole before anything runs. Parsing is pure (no engine needed);
// a bad line is a ScriptError that names the file and the line. Any thread; values only.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/Key.h"

namespace soundboard {

// A script line that cannot be read, or a script file that cannot be opened. The message reads
// "script FILE line N: <problem>" (or "script FILE: <problem>" for the file as a whole).
class ScriptError : public std::runtime_error {
 public:
  ScriptError(const std::string& file, int line, const std::string& problem);
  int line() const { return line_; }

 private:
  int line_;
};

// What a step presses on. Name: the first active object of that name; Path: "A/B/C" walked from
// the root A; Point: a point in layout units ("@X,Y"); Label: the visible button that reads the
// text exactly ("\"Label\"").
struct ScriptTarget {
  enum class Kind { Name, Path, Point, Label };
  Kind kind = Kind::Name;
  std::string text;       // name, path or label (for Point, the "@X,Y" as written)
  engine::Vector2 point;  // Point only

  // Reads a target token; `quoted` is true when it was written in double quotes.
  // Throws std::invalid_argument with the problem (no file or line) for a malformed target.
  static ScriptTarget Parse(std::string_view token, bool quoted);
  // The target as it would be written in a script ("Play", "A/B", "@10,20", "\"Play\"").
  std::string ToString() const;
  friend bool operator==(const ScriptTarget&, const ScriptTarget&) = default;
};

enum class ScriptCommand {
  Wait,
  Tap,
  Hold,
  Press,
  Release,
  Key,
  Expect,
  ExpectNot,
  Dump,
  Screenshot,
  Quit,
  Clock,
  Background,
  Foreground,
  Type,
  // Real time, frames at the headless step, until a control command has acted on the board.
  AwaitCommand,
  // A press and release of the secondary (right) button on the target.
  RightTap,
  // Files or folders dropped on the window, as one drop.
  Drop
};

struct ScriptStep {
  ScriptCommand command = ScriptCommand::Quit;
  int line = 0;         // 1-based line in the file
  std::string source;   // the line as written, without comment and surrounding spaces
  ScriptTarget target;  // Tap, Hold, Press
  double seconds = 0;   // Wait, Hold, Clock; AwaitCommand: the longest wait, in real time
  engine::Key key{};    // Key
  bool ctrl = false;    // Key: held with Ctrl ("key ctrl+space")
  bool shift = false;   // Key: held with Shift ("key shift+tab"; "ctrl+shift+x" holds both)
  std::string text;     // Expect, ExpectNot, Type: the text; Dump, Screenshot: the file
  // Drop: the paths, as written
  std::vector<std::string> paths;
};

struct Script {
  std::string file;  // for messages
  std::vector<ScriptStep> steps;
};

// Parses a whole script; `file` names it in errors. Blank lines and '#' comments (a whole line,
// or from a '#' that starts a word outside quotes) are skipped.
Script ParseScript(std::string_view text, const std::string& file);
// Reads and parses a script file; a file that cannot be read (or is a folder) is a ScriptError too.
Script LoadScript(const std::string& file);

// The longest `wait` or `hold`, in seconds of game time: a day.
inline constexpr double kMaxStepSeconds = 86400;
// The most one `clock` step moves the wall clock: a year.
inline constexpr double kMaxClockSeconds = 365.0 * 86400;
// How much of a script's text a message quotes.
inline constexpr std::size_t kExcerptBytes = 80;

// Script text as a message may quote it: at most kExcerptBytes bytes (cut before a UTF-8
// sequence that would not fit, "..." marking the cut), control bytes escaped as \n, \r, \t or
// \xHH, so that a long token or a NUL byte cannot swamp or cut the message.
std::string Excerpt(std::string_view text);

}  // namespace soundboard
