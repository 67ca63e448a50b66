// End to end: `soundboard inspect` on the default board, piped and on a terminal, with edits.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "E2eSupport.h"

namespace {

// The output of `e2e::Run` is captured rather than shown on a terminal, so the layout must come
// without a single escape byte. The terminal test at the end of the file covers the coloured form.
TEST(InspectCommandTest, PipedOutputIsPlainAndASetPrintsTheChangedLayout) {
  const testsupport::TempDir scratch;
  const auto plain = e2e::Run(scratch.path(), "inspect PlatformHelper");
  EXPECT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_EQ(plain.output.find('\x1b'), std::string::npos);

  const auto edited = e2e::Run(
      scratch.path(), "inspect --scene soundboard PlatformHelper --set platform=AMAZON --set googleVersion=2.5");
  ASSERT_EQ(edited.exitCode, 0) << edited.output;
  // This offset splits the output into the layout before the edits and the one after. It has to be
  // an ASSERT: with npos as the start, the later searches would find nothing and the check that a
  // text is absent would pass for no reason.
  const auto after = edited.output.find("After --set platform=AMAZON --set googleVersion=2.5:");
  ASSERT_NE(after, std::string::npos) << edited.output;
  // Equal positions mean the first match in the whole output already lies past the heading, so the
  // layout before the edits lacks this text. Two npos results would be equal too; the next check
  // rules that out.
  EXPECT_EQ(edited.output.find("Must Update Player Settings"),
            edited.output.find("Must Update Player Settings", after));
  EXPECT_NE(edited.output.find("[ Must Update Player Settings ]", after), std::string::npos);
  EXPECT_NE(edited.output.find("googleVersion              2.5", after), std::string::npos);
  EXPECT_EQ(edited.output.find("AndroidTVIsGame", after), std::string::npos);
}

TEST(InspectCommandTest, UnknownObjectFieldOrValueAndHiddenFieldsEndWithExitCode2) {
  struct Case {
    const char* args;
    const char* message;
  };
  // The last case puts a valid edit before a bad one: the good edit must not get a layout printed
  // before the second is refused.
  const Case cases[] = {
      {"inspect Nowhere", "inspect: no object 'Nowhere' in the scene soundboard"},
      {"inspect PlatformHelper --set platform=MOON", "--set platform=MOON: unknown value \"MOON\""},
      {"inspect PlatformHelper --set volume=3", "no component of 'PlatformHelper' has a field 'volume'"},
      {"inspect PlatformHelper --set mustUpdatePlayerSettings=true", "is not shown in the inspector"},
      {"inspect PlatformHelper --set btn2=1", "is a button"},
      {"inspect PlatformHelper --set amazonVersionCode", "expected FIELD=VALUE"},
      {"inspect PlatformHelper --set platform=AMAZON --set platform=MOON", "--set platform=MOON: unknown value"},
  };
  const testsupport::TempDir scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = e2e::Run(scratch.path(), c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // Every edit is checked before anything is printed.
    EXPECT_EQ(run.output.find("Platform Selection"), std::string::npos) << run.output;
  }
}

// A number beyond what its field's type holds: in a scene file it stops the load naming the object
// and the field (exit code 1); as `--set FIELD=VALUE` it is a bad value (exit code 2). Neither
// wraps it round nor turns it into infinity.
struct OutOfRangeCase {
  const char* what;
  // Must be one of the types listed in `KnobScene`; otherwise the bad field is never written and
  // the scene loads without an error.
  const char* component;
  const char* field;
  // Raw text, used unquoted as the JSON value in the scene and again after the `=` of `--set`.
  const char* value;
};
// Narrowing would hide several of these: 4294967296 is 2^32, whose low 32 bits are 0, and
// 18446744073709551615 is 2^64-1, which would become -1. 1e39 is just past the largest float,
// about 3.4e38.
const OutOfRangeCase kOutOfRangeCases[] = {
    {"int above the largest", "PlatformHelper", "amazonVersionCode", "99999999999"},
    {"int below the smallest", "Text", "fontSize", "-3000000000"},
    {"int at the top of 64 bits", "PlatformHelper", "googleVersionCode", "18446744073709551615"},
    {"enum beyond 32 bits", "PlatformHelper", "platform", "4294967296"},
    {"float above the largest", "CanvasGroup", "alpha", "1e300"},
    {"float below the smallest", "CanvasGroup", "alpha", "-1e39"},
    {"Vector2 component", "RectTransform", "sizeDelta", "[1e300,0]"},
    {"Color component", "Text", "color", "[0,0,0,1e39]"},
};

// Builds one object carrying the four components. With null the scene is valid; otherwise the bad
// field joins its own component, as in {"type": "CanvasGroup", "alpha": 1e300}.
std::string KnobScene(const OutOfRangeCase* bad) {
  const char* components[] = {"RectTransform", "CanvasGroup", "Text", "PlatformHelper"};
  std::string json = R"({"objects": [{"name": "Knob", "components": [)";
  for (const char* type : components) {
    // Comparing pointers is enough here, since `type` is copied from the array itself; it only
    // keeps a comma from preceding the first component.
    if (type != components[0]) json += ", ";
    json += std::string(R"({"type": ")") + type + '"';
    if (bad && std::string(bad->component) == type) json += std::string(", \"") + bad->field + "\": " + bad->value;
    json += '}';
  }
  return json + "]}]}";
}

TEST(InspectCommandTest, NumbersBeyondTheFieldsTypeAreBadValuesInASceneAndInASet) {
  const testsupport::TempDir scratch;
  const auto scene = scratch.path() / "knob.json";
  std::ofstream(scene) << KnobScene(nullptr);
  // The valid scene must load first, so that a later exit code 1 can be put down to the bad number
  // alone. The `--set` runs below use this same scene.
  const auto fine = e2e::Run(scratch.path(), "inspect --scene '" + scene.string() + "' Knob");
  ASSERT_EQ(fine.exitCode, 0) << fine.output;
  for (const auto& c : kOutOfRangeCases) {
    SCOPED_TRACE(c.what);
    const auto badScene = scratch.path() / "bad.json";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // command reads it. Each case overwrites the last.
    std::ofstream(badScene) << KnobScene(&c);
    const auto load = e2e::Run(scratch.path(), "inspect --scene '" + badScene.string() + "' Knob");
    EXPECT_EQ(load.exitCode, 1) << load.output;
    EXPECT_NE(load.output.find("object 'Knob', component " + std::string(c.component) + ", field '" + c.field +
                               "': expected"),
              std::string::npos)
        << load.output;

    const std::string edit = std::string(c.field) + "=" + c.value;
    // The quotes keep the shell from treating the brackets of a value such as [1e300,0] as a file
    // pattern.
    const auto set = e2e::Run(scratch.path(), "inspect --scene '" + scene.string() + "' Knob --set '" + edit + "'");
    EXPECT_EQ(set.exitCode, 2) << set.output;
    EXPECT_NE(set.output.find("--set " + edit + ": expected"), std::string::npos) << set.output;
  }
}

TEST(InspectCommandTest, ControlBytesOfTheSceneAndTheEditsAreEscaped) {
  const testsupport::TempDir scratch;
  const auto scene = scratch.path() / "escapes.json";
  std::ofstream(scene) << R"({"objects": [{"name": "Sign", "components": [{"type": "RectTransform"},)"
                       << R"({"type": "Text", "text": "\u001b[2Jboom\u0007"}]}]})";
  // Here the shell's printf makes the ESC byte from octal 033, so the edit reaches the command
  // with a real control byte in it.
  const auto run =
      e2e::Run(scratch.path(), "inspect --scene '" + scene.string() + "' Sign --set \"$(printf 'text=\\033]0;x')\"");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find('\a'), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\\x1B[2Jboom\\x07"), std::string::npos) << run.output;
  // The heading repeats the edit, so it needs the same escaping as the field's value.
  EXPECT_NE(run.output.find("After --set text=\\x1B]0;x:"), std::string::npos) << run.output;
}

// `script` runs the command on a pseudo-terminal of its own.
TEST(InspectCommandTest, ATerminalGetsTheDecorationsColours) {
  if (!testsupport::OnPath("script")) GTEST_SKIP() << "no script command";
  const testsupport::TempDir scratch;
  const std::string command = "script -qec '" + std::string(SOUNDBOARD_BINARY) + " inspect PlatformHelper' /dev/null";
  // By convention NO_COLOR turns colours off, so a value inherited from the tester's environment
  // could make the checks below fail.
  const std::string output = e2e::RunShell(scratch.path(), command, {}, {{"NO_COLOR", std::nullopt}}).output;
  // The green button with its theme-contrast text, and a white title in bold.
  EXPECT_NE(output.find("\x1b[38;2;255;255;255;48;2;0;255;0m[ Update Player Settings ]\x1b[0m"), std::string::npos)
      << output;
  EXPECT_NE(output.find("\x1b[1;38;2;255;255;255mPlatform Selection\x1b[0m"), std::string::npos);
}

}  // namespace
