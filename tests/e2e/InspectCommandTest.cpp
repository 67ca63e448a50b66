// End to end: `soundboard inspect` on the default board, piped and on a terminal, with edits.
#include <gtest/gtest.h>

#include <string>

#include "E2eSupport.h"

namespace {

TEST(InspectCommandTest, PipedOutputIsPlainAndASetPrintsTheChangedLayout) {
  const testsupport::TempDir scratch;
  const auto plain = e2e::Run(scratch.path(), "inspect PlatformHelper");
  EXPECT_EQ(plain.exitCode, 0) << plain.output;
  EXPECT_EQ(plain.output.find('\x1b'), std::string::npos);

  const auto edited = e2e::Run(
      scratch.path(), "inspect --scene soundboard PlatformHelper --set platform=AMAZON --set googleVersion=2.5");
  ASSERT_EQ(edited.exitCode, 0) << edited.output;
  const auto after = edited.output.find("After --set platform=AMAZON --set googleVersion=2.5:");
  ASSERT_NE(after, std::string::npos) << edited.output;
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
  const Case cases[] = {
      {"inspect Nowhere", "inspect: no object 'Nowhere' in the scene soundboard"},
      {"inspect PlatformHelper --set platform=MOON", "--set platform=MOON: unknown value \"MOON\""},
      {"inspect PlatformHelper --set volume=3", "no component of 'PlatformHelper' has a field 'volume'"},
      {"inspect PlatformHelper --set mustUpdatePlayerSettings=true", "is not shown in the inspector"},
      {"inspect PlatformHelper --set btn2=1", "is a button"},
      {"inspect PlatformHelper --set amazonVersionCode", "expected FIELD=VALUE"},
  };
  const testsupport::TempDir scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = e2e::Run(scratch.path(), c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

// `script` runs the command on a pseudo-terminal of its own.
TEST(InspectCommandTest, ATerminalGetsTheDecorationsColours) {
  if (!testsupport::OnPath("script")) GTEST_SKIP() << "no script command";
  const testsupport::TempDir scratch;
  const std::string command = "script -qec '" + std::string(SOUNDBOARD_BINARY) + " inspect PlatformHelper' /dev/null";
  const std::string output = e2e::RunShell(scratch.path(), command, {}, {{"NO_COLOR", std::nullopt}}).output;
  // The green button with its theme-contrast text, and a white title in bold.
  EXPECT_NE(output.find("\x1b[38;2;255;255;255;48;2;0;255;0m[ Update Player Settings ]\x1b[0m"), std::string::npos)
      << output;
  EXPECT_NE(output.find("\x1b[1;38;2;255;255;255mPlatform Selection\x1b[0m"), std::string::npos);
}

}  // namespace
