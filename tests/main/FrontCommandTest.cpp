// The small `soundboard` command: the command lines it answers itself are read exactly as the
// app's parser reads them, everything doubtful is left to the app, it finds the app in the
// installed and the build tree's layout, and it links nothing but the C++ runtime.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "main/CommandLine.h"
#include "main/front/FrontCommand.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

namespace soundboard {
namespace {

namespace fs = std::filesystem;

struct Argv {
  explicit Argv(std::vector<std::string> args) : words(std::move(args)) {
    words.insert(words.begin(), "soundboard");
    for (const auto& w : words) pointers.push_back(w.c_str());
  }
  int argc() const { return static_cast<int>(pointers.size()); }
  const char* const* argv() const { return pointers.data(); }
  std::vector<std::string> words;
  std::vector<const char*> pointers;
};

TEST(FrontCommand, AnswersExactlyWhatTheAppsParserReadsAsAControlCommand) {
  const struct {
    std::vector<std::string> args;
    bool answered;  // by the command itself; otherwise the app gets the command line
  } cases[] = {
      {{"play", "boing"}, true},
      {{"list"}, true},
      {{"stop-all"}, true},
      {{"favourite", "boing"}, true},
      {{"--data-dir", "/tmp/d", "play", "boing"}, true},
      {{"play", "boing", "--data-dir", "/tmp/d"}, true},
      {{"--data-dir=/tmp/d", "list"}, true},
      {{"list", "--data-dir=rel/d"}, true},
      {{"play", "air horn é"}, true},
      {{"play", "/slash"}, true},
      {{"stop", "boing"}, true},
      {{"stop", "Drums|kick.wav", "--data-dir", "/tmp/d"}, true},
      {{"list", "--keys"}, true},
      {{"--data-dir", "/tmp/d", "list", "--keys"}, true},
      {{"list", "--keys", "--data-dir=/tmp/d"}, true},
      {{"play", "list-keys"}, true},
      {{"show"}, true},
      {{"--data-dir", "/tmp/d", "show"}, true},
      {{"open", "/home/me/My Sounds"}, true},
      {{"open", "sounds", "--data-dir=/tmp/d"}, true},
      // Left to the app: its own answer, or its error message.
      {{}, false},
      {{"--version"}, false},
      {{"--help"}, false},
      {{"play", "--help"}, false},
      {{"play"}, false},
      {{"favourite"}, false},
      {{"play", "boing", "laser"}, false},
      {{"play", "-x"}, false},
      {{"play", ""}, false},
      {{"play", "list"}, false},
      {{"list", "stop-all"}, false},
      {{"stop-all", "boing"}, false},
      {{"stop"}, false},
      {{"stop", "list"}, false},
      {{"list-keys"}, false},
      {{"--keys", "list"}, false},
      {{"list", "--keys", "--keys"}, false},
      {{"list", "--data-dir", "/tmp/d", "--keys"}, false},
      {{"play", "boing", "--keys"}, false},
      {{"stop-all", "--keys"}, false},
      {{"list", "--keys=true"}, false},
      {{"--data-dir", "/a", "list", "--data-dir", "/b"}, false},
      {{"--data-dir", "", "list"}, false},
      {{"--data-dir=", "list"}, false},
      {{"--data-dir", "list"}, false},
      {{"--data-dir", "-x", "list"}, false},
      {{"list", "--data-dir"}, false},
      {{"--headless", "list"}, false},
      {{"list", "--log-level", "debug"}, false},
      {{"--data-dirx", "/d", "list"}, false},
      {{"inspect", "MainUI"}, false},
      {{"Play", "boing"}, false},
      {{"play", "++"}, false},
      {{"--", "list"}, false},
      {{"open"}, false},
      {{"show", "boing"}, false},
      {{"open", "show"}, false},
      {{"sounds"}, false},
  };
  for (const auto& c : cases) {
    const Argv line(c.args);
    std::string shown;
    for (const auto& w : c.args) shown += " [" + w + "]";
    SCOPED_TRACE(shown);
    const auto front = front::ReadControlCommand(line.argc(), line.argv());
    EXPECT_EQ(front.has_value(), c.answered);
    if (!front) continue;
    // What the command answers is what the app would have done with the same line.
    const auto app = ParseCommandLine(line.argc(), line.argv());
    ASSERT_TRUE(app.options) << app.error;
    ASSERT_TRUE(app.options->control);
    EXPECT_EQ(*app.options->control, front->request);
    EXPECT_EQ(app.options->dataDir, front->dataDir);
    EXPECT_FALSE(app.options->inspect);
  }
}

TEST(FrontCommand, FindsTheInstalledAppBeforeTheOneBesideIt) {
  const testsupport::TempDir dir;
  const auto bin = dir.path() / "bin", libexec = dir.path() / "libexec" / "soundboard";
  fs::create_directories(bin);
  fs::create_directories(libexec);
  const auto self = bin / "soundboard";
  const auto make = [](const fs::path& file, fs::perms perms) {
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, perms);
  };
  EXPECT_EQ(front::LocateApp(self, "../libexec/soundboard"), std::nullopt);
  make(libexec / "soundboard-app", fs::perms::owner_read);  // not executable
  EXPECT_EQ(front::LocateApp(self, "../libexec/soundboard"), std::nullopt);
  make(bin / "soundboard-app", fs::perms::owner_all);
  EXPECT_EQ(front::LocateApp(self, "../libexec/soundboard"), bin / "soundboard-app");
  make(libexec / "soundboard-app", fs::perms::owner_all);
  EXPECT_EQ(front::LocateApp(self, "../libexec/soundboard"), libexec / "soundboard-app");
}

// The libraries the command names itself (DT_NEEDED): the C and C++ runtimes, and the sanitizers'
// in a sanitized build; none of the app's (SDL, libcurl, libpulse, SQLite, ...).
TEST(FrontCommand, LinksOnlyTheCAndCxxRuntimes) {
  if (!testsupport::OnPath("readelf")) GTEST_SKIP() << "readelf (binutils) is not installed";
  const testsupport::TempDir dir;
  testsupport::ChildOptions options;
  options.scratch = dir.path();
  options.args = {"-d", SOUNDBOARD_BINARY};
  const auto run = testsupport::RunChild("readelf", options, 60);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  static const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
  static const std::regex allowed(R"(lib(c|m|stdc\+\+|gcc_s|asan|ubsan)\.so\.[0-9]+)");
  int count = 0;
  for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), needed); it != std::sregex_iterator(); ++it) {
    ++count;
    EXPECT_TRUE(std::regex_match((*it)[1].str(), allowed)) << (*it)[1] << " is linked";
  }
  EXPECT_GT(count, 0) << run.out;
}

}  // namespace
}  // namespace soundboard
