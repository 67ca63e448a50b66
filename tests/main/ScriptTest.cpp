// Script parsing: each command with its arguments, targets, comments and quoting, and the error
// (with its line number) for each kind of bad line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main/Script.h"
#include "support/TempDir.h"

namespace soundboard {
namespace {

using Kind = ScriptTarget::Kind;

// Checks the script parser by feeding it text and comparing the resulting steps, or the error
// thrown in their place. Two tables drive most of the cases: rows of accepted lines go through a
// parameterised test that expects exactly one step from each, and rows of refused lines go through
// another that expects a ScriptError with the right line number and message fragment. Plain tests
// cover what one row cannot hold, such as several steps in one script, key modifiers, dropped
// paths, long or binary input, and scripts loaded from disk. The last test calls the target parser
// directly, without a script around it.
struct GoodLine {
  std::string line;
  ScriptCommand command;
  Kind targetKind = Kind::Name;
  std::string targetText;
  double seconds = 0;
  std::string text;
  // GoogleTest finds this by argument lookup and uses it to show a failing row. It prints just the
  // script line, quoted and escaped, so tabs and carriage returns stay visible.
  friend void PrintTo(const GoodLine& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }
};

// The defaults let a row stop at the last value its command uses. Arguments are positional, so a
// row with a text must also fill kind, target and seconds: the type row passes Kind::Name, "" and
// 0 merely to reach its text.
GoodLine Good(std::string line, ScriptCommand command, Kind kind = Kind::Name, std::string target = "",
              double seconds = 0, std::string text = "") {
  return {std::move(line), command, kind, std::move(target), seconds, std::move(text)};
}

class GoodLines : public ::testing::TestWithParam<GoodLine> {};

TEST_P(GoodLines, ParseIntoOneStep) {
  const auto& c = GetParam();
  const Script script = ParseScript("# a comment\n\n" + c.line + "\n", "good.txt");
  ASSERT_EQ(script.steps.size(), 1u);
  const ScriptStep& step = script.steps[0];
  EXPECT_EQ(step.command, c.command);
  EXPECT_EQ(step.line, 3);
  // Just these three commands take a target. For the others the row's kind and target are filler
  // from the defaults, so they are not compared.
  if (c.command == ScriptCommand::Tap || c.command == ScriptCommand::Hold || c.command == ScriptCommand::Press) {
    EXPECT_EQ(step.target.kind, c.targetKind);
    EXPECT_EQ(step.target.text, c.targetText);
  }
  // Seconds and text are compared for every command, so one that takes neither must leave them at
  // 0 and empty.
  EXPECT_DOUBLE_EQ(step.seconds, c.seconds);
  EXPECT_EQ(step.text, c.text);
}

// Rows chosen for an edge: the hash inside quotes is part of the label while the one after them
// starts a comment, escaped quotes and backslashes are unescaped, a point keeps its @ in the text,
// and "quit\r" stands for a line from a file with CRLF endings. The key row checks the command
// alone; key values are compared in the tests below.
INSTANTIATE_TEST_SUITE_P(
    Script, GoodLines,
    ::testing::Values(Good("wait 1.5", ScriptCommand::Wait, Kind::Name, "", 1.5),
                      Good("  wait\t0   # nothing", ScriptCommand::Wait, Kind::Name, "", 0),
                      Good("wait 86400", ScriptCommand::Wait, Kind::Name, "", 86400),  // a day, the longest
                      Good("tap Play", ScriptCommand::Tap, Kind::Name, "Play"),
                      Good("tap MainUI/Panel/Play", ScriptCommand::Tap, Kind::Path, "MainUI/Panel/Play"),
                      Good("tap @540,960.5", ScriptCommand::Tap, Kind::Point, "@540,960.5"),
                      Good("tap \"Play all\"", ScriptCommand::Tap, Kind::Label, "Play all"),
                      Good("tap \"say \\\"hi\\\" \\\\ now\"", ScriptCommand::Tap, Kind::Label, "say \"hi\" \\ now"),
                      Good("tap \"#1\"  # a label with a hash", ScriptCommand::Tap, Kind::Label, "#1"),
                      Good("hold \"Rec\" 2", ScriptCommand::Hold, Kind::Label, "Rec", 2),
                      Good("press Knob", ScriptCommand::Press, Kind::Name, "Knob"),
                      Good("release", ScriptCommand::Release), Good("key Escape", ScriptCommand::Key),
                      Good("type \"Air h\u00f6rn\"", ScriptCommand::Type, Kind::Name, "", 0, "Air h\u00f6rn"),
                      Good("expect \"Saved\"", ScriptCommand::Expect, Kind::Name, "", 0, "Saved"),
                      Good("expect-not \"Error: x\"", ScriptCommand::ExpectNot, Kind::Name, "", 0, "Error: x"),
                      Good("dump out/scene.json", ScriptCommand::Dump, Kind::Name, "", 0, "out/scene.json"),
                      Good("dump \"my scene.json\"", ScriptCommand::Dump, Kind::Name, "", 0, "my scene.json"),
                      Good("screenshot shot.png", ScriptCommand::Screenshot, Kind::Name, "", 0, "shot.png"),
                      Good("clock +14400", ScriptCommand::Clock, Kind::Name, "", 14400),
                      Good("clock +0.5", ScriptCommand::Clock, Kind::Name, "", 0.5),
                      Good("background", ScriptCommand::Background), Good("foreground", ScriptCommand::Foreground),
                      Good("await-command 30", ScriptCommand::AwaitCommand, Kind::Name, "", 30),
                      Good("quit\r", ScriptCommand::Quit)));

TEST(Script, KeepsOrderLinesAndSourceAcrossCommentsAndBlankLines) {
  const Script script = ParseScript("wait 1\n# comment\n\n   \ntap \"A\"  # press A\nkey Return\nquit", "s.txt");
  ASSERT_EQ(script.steps.size(), 4u);
  EXPECT_EQ(script.file, "s.txt");
  EXPECT_EQ(script.steps[0].line, 1);
  EXPECT_EQ(script.steps[1].line, 5);
  // The source keeps the quotes as typed but drops the trailing comment and the spaces before it.
  EXPECT_EQ(script.steps[1].source, "tap \"A\"");
  EXPECT_EQ(script.steps[2].line, 6);
  EXPECT_EQ(script.steps[2].key, *engine::KeyFromName("Return"));
  EXPECT_EQ(script.steps[3].line, 7);
}

TEST(Script, KeyTakesModifierPrefixesButNoModifierAlone) {
  // Modifier and key names match in any case here (CTRL, tab, menu), and two modifiers may be
  // combined with shift first.
  const Script script =
      ParseScript("key ctrl+space\nkey CTRL+Return\nkey Space\nkey shift+tab\nkey shift+ctrl+F10\nkey menu", "s.txt");
  // Must be an ASSERT: the loop below indexes the six expected entries by the number of steps, so
  // a larger count would read past the array.
  ASSERT_EQ(script.steps.size(), 6u);
  struct Expected {
    engine::Key key;
    bool ctrl, shift;
  };
  const Expected expected[] = {{engine::Key::Space, true, false},  {engine::Key::Return, true, false},
                               {engine::Key::Space, false, false}, {engine::Key::Tab, false, true},
                               {engine::Key::F10, true, true},     {engine::Key::Menu, false, false}};
  for (std::size_t i = 0; i < script.steps.size(); ++i) {
    SCOPED_TRACE(script.steps[i].source);
    EXPECT_EQ(script.steps[i].key, expected[i].key);
    EXPECT_EQ(script.steps[i].ctrl, expected[i].ctrl);
    EXPECT_EQ(script.steps[i].shift, expected[i].shift);
  }
  // In turn: a modifier with no key, a plus with nothing after it, a modifier in the key's place,
  // shift alone, a repeated modifier, and a prefix that is not accepted.
  for (const char* line : {"key ctrl", "key ctrl+", "key ctrl+ctrl", "key shift", "key shift+shift+a", "key alt+a"}) {
    SCOPED_TRACE(line);
    EXPECT_THROW(ParseScript(line, "s.txt"), ScriptError);
  }
}

TEST(Script, DropTakesEveryPathAsWritten) {
  // Quotes allow a space inside a path and are not kept. The bare notes.txt stays relative, and
  // the trailing comment adds no path.
  const Script script = ParseScript("drop /a/boing.ogg \"/my sounds/x.wav\" notes.txt  # three\n", "drop.txt");
  ASSERT_EQ(script.steps.size(), 1u);
  EXPECT_EQ(script.steps[0].command, ScriptCommand::Drop);
  EXPECT_EQ(script.steps[0].paths, (std::vector<std::string>{"/a/boing.ogg", "/my sounds/x.wav", "notes.txt"}));
}

TEST(Script, EmptyScriptHasNoSteps) {
  EXPECT_TRUE(ParseScript("", "e.txt").steps.empty());
  EXPECT_TRUE(ParseScript("# only a comment\n\n", "e.txt").steps.empty());
}

struct BadLine {
  std::string line;
  std::string problem;  // a fragment of the message after "script bad.txt line 2: "
  friend void PrintTo(const BadLine& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }
};

class BadLines : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadLines, FailWithFileLineAndProblem) {
  const auto& c = GetParam();
  // The good first line and the good line after show that the whole file is refused.
  try {
    ParseScript("wait 1\n" + c.line + "\nquit\n", "bad.txt");
    FAIL() << "no error for: " << c.line;
  } catch (const ScriptError& e) {
    const std::string message = e.what();
    EXPECT_EQ(e.line(), 2);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind("script bad.txt line 2: ", 0), 0u) << message;
    EXPECT_NE(message.find(c.problem), std::string::npos) << message;
  }
}

// Limits are tested from both sides: 86400 seconds is accepted above, 86400.5 is refused here.
// 1e400 overflows a double and is reported as no number, while 1e12 is a number and fails on the
// range. "clock -60" lacks the plus sign, but in "clock +-5" the part after the plus reads as -5
// and fails on the range.
INSTANTIATE_TEST_SUITE_P(
    Script, BadLines,
    ::testing::Values(
        BadLine{"jump 3", "unknown command 'jump'"}, BadLine{"fly away", "foreground, await-command or quit)"},
        BadLine{"\"tap\" A", "starts with a command"}, BadLine{"wait", "expected wait SECONDS (missing argument)"},
        BadLine{"wait 1 2", "(too many arguments)"}, BadLine{"wait soon", "'soon' is not a number of seconds"},
        BadLine{"wait 1s", "'1s' is not a number of seconds"}, BadLine{"wait -1", "seconds must be 0 or more"},
        BadLine{"wait inf", "is not a number of seconds"}, BadLine{"wait nan", "is not a number of seconds"},
        BadLine{"wait -inf", "is not a number of seconds"}, BadLine{"wait 1e400", "is not a number of seconds"},
        BadLine{"wait 1e12", "wait: at most 86400 seconds (a day of game time), got 1e12"},
        BadLine{"hold Play 86400.5", "hold: at most 86400 seconds"},
        BadLine{"hold Play -0.5", "hold: seconds must be 0 or more"}, BadLine{"wait \"1\"", "not a quoted text"},
        BadLine{"tap", "expected tap TARGET"}, BadLine{"tap \"\"", "label is empty"},
        BadLine{"tap \"Play", "unterminated quote"}, BadLine{"tap \"Play\"x", "space after the closing quote"},
        BadLine{"tap @10", "expected @X,Y"}, BadLine{"tap @a,b", "expected @X,Y"},
        BadLine{"tap @1,2,3", "expected @X,Y"}, BadLine{"tap A//B", "names between its slashes"},
        BadLine{"tap /A", "names between its slashes"}, BadLine{"hold Play", "expected hold TARGET SECONDS"},
        BadLine{"hold Play long", "'long' is not a number"}, BadLine{"release now", "release with no argument"},
        BadLine{"key", "expected key NAME"}, BadLine{"key Escapee", "unknown key 'Escapee'"},
        BadLine{"type boing", "type: the text must be in double quotes"},
        BadLine{"type \"\"", "type: the text is empty"}, BadLine{"type", "expected type \"TEXT\" (missing argument)"},
        BadLine{"expect Saved", "must be in double quotes"}, BadLine{"expect \"\"", "the text is empty"},
        BadLine{"expect-not", "expected expect-not \"TEXT\""}, BadLine{"dump", "expected dump FILE"},
        BadLine{"screenshot a.png b.png", "too many arguments"}, BadLine{"quit now", "quit with no argument"},
        BadLine{"clock 60", "clock: expected +SECONDS"}, BadLine{"clock +", "clock: expected +SECONDS"},
        BadLine{"clock -60", "clock: expected +SECONDS"},
        BadLine{"clock +-5", "clock: from +0 to +31536000 seconds (a year), got +-5"},
        BadLine{"clock +1e9", "clock: from +0 to +31536000 seconds"},
        BadLine{"clock +soon", "'soon' is not a number of seconds"},
        BadLine{"background now", "background with no argument"},
        BadLine{"drop", "expected drop PATH... (missing argument)"}, BadLine{"drop a \"\"", "drop: a path is empty"},
        BadLine{"await-command 1e12", "await-command: at most 86400 seconds (a day of real time), got 1e12"}));

struct QuotedLine {
  const char* what;
  std::string line;
  std::string quoted;  // how the message quotes the offending text
};

// A message quotes a short excerpt of the line with its control bytes escaped: a huge token does
// not swamp it and a NUL byte does not cut it.
TEST(Script, ErrorsQuoteAShortEscapedExcerpt) {
  // The excerpt holds at most 80 bytes: "jump" plus 76 x makes 80, then the dots. With 79 a's and
  // a two-byte character the text is 81 bytes, and a cut at 80 would split the character, so it
  // ends at 79. Exactly 80 bytes gets no dots. The NUL row passes the length 9 because a string
  // built from the bare literal would end at the NUL.
  const QuotedLine cases[] = {
      {"20 MB command", "jump" + std::string(20'000'000, 'x'), "unknown command 'jump" + std::string(76, 'x') + "...'"},
      {"20 MB number", "wait " + std::string(20'000'000, '9'), "'" + std::string(80, '9') + "...' is not a number"},
      {"NUL byte", std::string("ju\0mp now", 9), "unknown command 'ju\\x00mp' (expected wait"},
      {"escape and DEL", "key Esc\x1b\x7f", "unknown key 'Esc\\x1B\\x7F' (expected"},
      {"cut before a two-byte character", "key " + std::string(79, 'a') + "\xC3\xA9",
       "'" + std::string(79, 'a') + "...'"},
      {"exactly 80 bytes", "key " + std::string(80, 'k'), "unknown key '" + std::string(80, 'k') + "' (expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ParseScript(c.line, "q.txt");
      // Does not return, unlike FAIL, so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const ScriptError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.quoted), std::string::npos) << message.substr(0, 300);
      // Bounds the whole message, including the list of expected commands or keys after the
      // excerpt.
      EXPECT_LT(message.size(), 300u);
    }
  }
}

TEST(Script, AFolderIsNotAScript) {
  const testsupport::TempDir dir;
  const auto& folder = dir.path();
  try {
    LoadScript(folder.string());
    FAIL() << "a folder was read as a script";
  } catch (const ScriptError& e) {
    // The message has no line part, since the problem lies with the file as a whole.
    EXPECT_EQ(std::string(e.what()), "script " + folder.string() + ": is a folder, not a script file");
  }
}

TEST(Script, MissingFileNamesTheFile) {
  try {
    LoadScript("/nonexistent/folder/steps.txt");
    FAIL();
  } catch (const ScriptError& e) {
    // Only the start is compared, leaving room for a reason after it.
    EXPECT_EQ(std::string(e.what()).rfind("script /nonexistent/folder/steps.txt: cannot be read", 0), 0u) << e.what();
    EXPECT_EQ(e.line(), 0);
  }
}

TEST(ScriptTarget, PointsAndRoundTrip) {
  // The second argument says whether the text was quoted in the script.
  const auto point = ScriptTarget::Parse("@-12.5,40", false);
  EXPECT_EQ(point.kind, Kind::Point);
  EXPECT_FLOAT_EQ(point.point.x, -12.5f);
  EXPECT_FLOAT_EQ(point.point.y, 40.0f);
  EXPECT_EQ(point.ToString(), "@-12.5,40");
  // A quoted "@1,2" or "A/B" is a label, not a point or a path.
  EXPECT_EQ(ScriptTarget::Parse("@1,2", true).kind, Kind::Label);
  EXPECT_EQ(ScriptTarget::Parse("A/B", true).kind, Kind::Label);
  // A label is printed with its quotes and escapes put back, so the result can be pasted into a
  // script as it is.
  EXPECT_EQ(ScriptTarget::Parse("say \"hi\"", true).ToString(), "\"say \\\"hi\\\"\"");
  EXPECT_EQ(ScriptTarget::Parse("A/B", false).ToString(), "A/B");
}

}  // namespace
}  // namespace soundboard
