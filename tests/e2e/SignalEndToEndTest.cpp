// End to end: a headless board asked to end by a signal (SIGTERM, SIGINT, SIGHUP) ends as after a
// quit: exit code 0, its control socket removed, and a favourite toggled from outside just before
// is in its preference file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/core/Context.h"
#include "engine/store/PreferenceStore.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

namespace fs = std::filesystem;

namespace {

class SignalEndToEndTest : public ::testing::TestWithParam<int> {
 protected:
  testsupport::ChildOptions Options(std::vector<std::string> args, const std::string& name) const {
    testsupport::ChildOptions options;
    options.scratch = dir_.path();
    options.args = std::move(args);
    options.name = name;
    return options;
  }
  // A control command against the board, run to its end.
  int Command(const std::vector<std::string>& args, std::string* output = nullptr) {
    std::vector<std::string> all = {"--data-dir", data_.string()};
    all.insert(all.end(), args.begin(), args.end());
    testsupport::ChildProcess command(SOUNDBOARD_BINARY, Options(all, "command"));
    const int code = command.Wait(60);
    if (output) *output = command.out() + command.err();
    return code;
  }
  bool SocketExists() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(runtime_ / "soundboard", ec))
      if (entry.is_socket()) return true;
    return false;
  }

  testsupport::TempDir dir_;
  fs::path runtime_ = testsupport::UserFolders(dir_.path()).runtime;
  fs::path data_ = dir_.path() / "data";
};

TEST_P(SignalEndToEndTest, EndsTheRunAsAQuitDoes) {
  const auto script = dir_.path() / "script.txt", closed = dir_.path() / "consent-closed.json";
  // The second wait for a command is the one the signal cuts short. The dump tells that the consent
  // panel is closed: a command that came while it was up would race the script's tap.
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\ndump " << closed.string()
                        << "\nawait-command 120\nawait-command 120\nquit\n";
  testsupport::ChildProcess board(
      SOUNDBOARD_BINARY, Options({"--headless", "--seed", "1", "--ads-config", "none", "--data-dir", data_.string(),
                                  "--script", script.string()},
                                 "board"));
  std::error_code ec;
  ASSERT_TRUE(testsupport::WaitFor([&] { return fs::file_size(closed, ec) > 0 && !ec; }, 60)) << board.err();
  ASSERT_TRUE(testsupport::WaitFor([&] { return Command({"list"}) == 0; }, 60)) << board.err();
  std::string answer;
  ASSERT_EQ(Command({"favourite", "boing"}, &answer), 0) << answer;
  ASSERT_TRUE(SocketExists()) << board.err();

  board.Signal(GetParam());
  EXPECT_EQ(board.Wait(60), 0) << board.Describe() << board.err();
  EXPECT_NE(board.err().find(std::string("quitting on SIG") + sigabbrev_np(GetParam())), std::string::npos)
      << board.out() << board.err();
  EXPECT_FALSE(SocketExists());

  engine::Context context;
  const auto store = engine::PreferenceStore::OpenFile((data_ / "preferences.db").string());
  EXPECT_EQ(store->GetInt("FavsCount", 0), 1);
  EXPECT_EQ(store->GetString("favsList_0"), "boing");
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, SignalEndToEndTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
