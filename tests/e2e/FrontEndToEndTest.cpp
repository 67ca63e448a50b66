// End to end: the `soundboard` command answers the control commands as the app itself does (the
// same exit code and output, byte for byte), and hands every other command line to the app in the
// same process, so that the board's pid is that of the command that was started.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>

#include "E2eSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(FrontEndToEndTest, ControlCommandsAnswerAsTheAppAndEverythingElseIsTheAppInTheSameProcess) {
  const testsupport::TempDir scratch{testsupport::TempName::Short};
  const fs::path dir = scratch.path(), data = dir / "data", none = dir / "no-board";
  // The dump tells that the consent panel is closed, before any command comes.
  const auto closed = dir / "consent-closed.json";
  std::ofstream(dir / "script.txt") << "wait 0.3\ntap \"Continue\"\ndump " << closed.string()
                                    << "\nawait-command 120\nawait-command 120\nquit\n";
  const auto board = e2e::Start(dir,
                                "--headless --seed 1 --ads-config none --data-dir " + data.string() + " --script " +
                                    (dir / "script.txt").string(),
                                "board");
  std::error_code ec;
  ASSERT_TRUE(e2e::WaitFor([&] { return fs::file_size(closed, ec) > 0 && !ec; }, 60)) << board->out();
  ASSERT_TRUE(e2e::WaitFor([&] { return e2e::Run(dir, "list --data-dir " + data.string()).exitCode == 0; }, 30))
      << board->out();
  // The process started as `soundboard` is the app now.
  std::error_code error;
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(board->pid()) + "/exe", error).filename(), "soundboard-app")
      << error.message();

  const auto app = [&](const std::string& args) {
    return e2e::RunShell(dir, "exec '" SOUNDBOARD_APP_BINARY "' " + args);
  };
  const struct {
    std::string args;
    int exitCode;
  } cases[] = {
      {"--data-dir " + data.string() + " list", 0},
      {"list --data-dir=" + data.string(), 0},
      {"--data-dir " + data.string() + " play nosuch", 2},
      {"--data-dir " + none.string() + " play boing", 1},
      {"--data-dir " + none.string() + " stop-all", 1},
      {"--version", 0},
      {"play", 2},
      {"--data-dir " + data.string() + " play boing --no-such-option", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto ours = e2e::Run(dir, c.args), theirs = app(c.args);
    EXPECT_EQ(ours.exitCode, c.exitCode) << ours.output;
    EXPECT_EQ(ours.exitCode, theirs.exitCode);
    EXPECT_EQ(ours.output, theirs.output);
  }
  EXPECT_NE(e2e::Run(dir, "list --data-dir " + data.string()).output.find("boing\n"), std::string::npos);

  // Each play ends one wait of the script; the second ends the run.
  EXPECT_EQ(e2e::Run(dir, "play boing --data-dir " + data.string()).exitCode, 0);
  EXPECT_EQ(app("--data-dir " + data.string() + " play boing").exitCode, 0);
  EXPECT_EQ(board->Wait(60), 0) << board->out();
}

}  // namespace
