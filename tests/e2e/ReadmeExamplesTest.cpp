// End to end: every script example of the README (a fenced block whose first step is a script
// command) runs exactly as written on the default board, headless with the seed the README names
// (--seed 1), and ends with exit code 0. The
// examples are read from README.md when the test runs, so an edited example is tested as edited.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "E2eSupport.h"

namespace {

struct Example {
  int line = 0;  // of the opening fence in README.md
  std::string text;
};

std::string FirstWord(const std::string& line) {
  const auto begin = line.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  const auto end = line.find_first_of(" \t", begin);
  return line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// A block holds script steps when its first line that is neither blank nor a comment starts with
// a command.
bool HoldsScriptSteps(const std::string& block) {
  static const std::set<std::string> kCommands = {"wait",       "tap",   "hold",       "press",      "release",
                                                  "key",        "clock", "background", "foreground", "expect",
                                                  "expect-not", "dump",  "screenshot", "quit",       "type"};
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    const std::string word = FirstWord(line);
    if (word.empty() || word.front() == '#') continue;
    return kCommands.count(word) > 0;
  }
  return false;
}

// The fenced blocks of the markdown for which `keep` answers true.
template <class Keep>
std::vector<Example> FencedExamples(std::istream& markdown, Keep keep) {
  std::vector<Example> examples;
  std::optional<Example> open;
  std::string fence;
  int number = 0;
  for (std::string line; std::getline(markdown, line);) {
    ++number;
    const auto begin = line.find_first_not_of(' ');
    const std::string trimmed = begin == std::string::npos ? "" : line.substr(begin);
    if (!open) {
      if (trimmed.rfind("```", 0) == 0 || trimmed.rfind("~~~", 0) == 0) {
        fence = trimmed.substr(0, trimmed.find_first_not_of(trimmed[0]));
        open = Example{number, ""};
      }
      continue;
    }
    if (trimmed.rfind(fence, 0) == 0 && trimmed.find_first_not_of(fence[0]) == std::string::npos) {
      if (keep(open->text)) examples.push_back(std::move(*open));
      open.reset();
      continue;
    }
    open->text += line + "\n";
  }
  return examples;
}

TEST(ReadmeExamplesTest, EveryScriptExampleRunsAsWritten) {
  std::ifstream readme(SOUNDBOARD_README);
  ASSERT_TRUE(readme) << SOUNDBOARD_README;
  const auto examples = FencedExamples(readme, HoldsScriptSteps);
  ASSERT_FALSE(examples.empty()) << "no script example found in " << SOUNDBOARD_README;
  for (const auto& example : examples) {
    SCOPED_TRACE("the example at README.md line " + std::to_string(example.line));
    const testsupport::TempDir scratch;
    const auto& dir = scratch.path();
    std::ofstream(dir / "example.txt") << example.text;
    const auto run =
        e2e::Run(dir, "--headless --seed 1 --data-dir " + (dir / "data").string() + " --script example.txt");
    EXPECT_EQ(run.exitCode, 0) << example.text << "---\n" << run.output;
  }
}

// The options of every `make run ARGS="..."` command the README's text shows, in order.
std::vector<std::string> MakeRunArguments(std::istream& markdown) {
  const std::string opening = "make run ARGS=\"";
  std::vector<std::string> arguments;
  std::string text((std::istreambuf_iterator<char>(markdown)), std::istreambuf_iterator<char>());
  for (auto at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
    const auto begin = at + opening.size();
    const auto end = text.find('"', begin);
    if (end == std::string::npos) break;
    const std::string args = text.substr(begin, end - begin);
    if (args != "...") arguments.push_back(args);
  }
  return arguments;
}

// `make run ARGS="X"` builds and runs the app with X from the top of the source tree. Each such
// command of the README runs here with X as written, from a folder laid out like the source tree
// (its scripts and resources), as a fresh user without a display, and ends with exit code 0.
TEST(ReadmeExamplesTest, EveryMakeRunCommandRunsAsWritten) {
  namespace fs = std::filesystem;
  std::ifstream readme(SOUNDBOARD_README);
  ASSERT_TRUE(readme) << SOUNDBOARD_README;
  const auto commands = MakeRunArguments(readme);
  ASSERT_FALSE(commands.empty()) << "no make run command found in " << SOUNDBOARD_README;
  const fs::path source = fs::path(SOUNDBOARD_README).parent_path();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE("make run ARGS=\"" + commands[i] + "\"");
    const testsupport::TempDir scratch;
    const auto dir = scratch.path() / "source";
    fs::create_directories(dir / "docs");
    for (const auto& entry : fs::directory_iterator(source / "docs"))
      if (entry.path().extension() == ".txt") fs::copy_file(entry.path(), dir / "docs" / entry.path().filename());
    fs::create_directory_symlink(source / "resources", dir / "resources");
    // What the build generates (the example board's folder), where `make run` builds it.
    fs::create_directories(dir / "build" / "release");
    fs::create_directory_symlink(SOUNDBOARD_GENERATED_DIR, dir / "build" / "release" / "generated");
    // Without a display, as on a build machine: a window command runs the demo headless, so it ends.
    const auto run = e2e::Run(scratch.path(), commands[i], dir);
    EXPECT_EQ(run.exitCode, 0) << run.output;
  }
}

// A fenced block that opens with `$ make run ARGS="X"` shows what the app prints for X: the rest of
// the block is compared with its output, run as above.
TEST(ReadmeExamplesTest, EveryShownOutputIsWhatTheCommandPrints) {
  namespace fs = std::filesystem;
  std::ifstream readme(SOUNDBOARD_README);
  ASSERT_TRUE(readme) << SOUNDBOARD_README;
  const std::string opening = "$ make run ARGS=\"";
  int shown = 0;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("```", 0) != 0) continue;
    std::string first;
    std::getline(readme, first);
    std::string block;
    for (std::string inner; std::getline(readme, inner) && inner.rfind("```", 0) != 0;) block += inner + "\n";
    if (first.rfind(opening, 0) != 0) continue;
    const std::string args = first.substr(opening.size(), first.rfind('"') - opening.size());
    SCOPED_TRACE("make run ARGS=\"" + args + "\"");
    ++shown;
    const testsupport::TempDir scratch;
    const auto dir = scratch.path() / "source";
    fs::create_directories(dir);
    fs::create_directory_symlink(fs::path(SOUNDBOARD_README).parent_path() / "resources", dir / "resources");
    const auto run = e2e::Run(scratch.path(), args, dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, block);
  }
  EXPECT_GT(shown, 0) << "no shown output in " << SOUNDBOARD_README;
}

// `make install PREFIX=P` installs the release build into P. Each such command of the README runs
// here with P as written, expanded by the shell for a fresh user's home, as `cmake --install` of
// this build; the program installed there answers --version.
TEST(ReadmeExamplesTest, EveryMakeInstallCommandInstallsAsWritten) {
  namespace fs = std::filesystem;
  std::ifstream readme(SOUNDBOARD_README);
  ASSERT_TRUE(readme) << SOUNDBOARD_README;
  const std::string opening = "make install PREFIX=";
  const std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
  int shown = 0;
  for (auto at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
    const auto begin = at + opening.size();
    const std::string prefix = text.substr(begin, text.find_first_of(" \t\n`", begin) - begin);
    if (prefix == "...") continue;
    SCOPED_TRACE(opening + prefix);
    ++shown;
    const testsupport::TempDir home;
    const std::string script = "P=" + prefix +
                               "; '" SOUNDBOARD_CMAKE "' --install '" SOUNDBOARD_BUILD_DIR
                               "' --prefix \"$P\" && \"$P/bin/soundboard\" --version";
    const auto install = e2e::RunShell(home.path(), script);
    EXPECT_EQ(install.exitCode, 0) << install.output;
    EXPECT_NE(install.output.find("soundboard " SOUNDBOARD_PROJECT_VERSION), std::string::npos) << install.output;
  }
  EXPECT_GT(shown, 0) << "no make install command in " << SOUNDBOARD_README;
}

// A block of control commands: every line (comments and blank lines aside) is a `soundboard` command.
bool HoldsControlCommands(const std::string& block) {
  bool commands = false;
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    const std::string word = FirstWord(line);
    if (word.empty() || word.front() == '#') continue;
    if (word != "soundboard") return false;
    commands = true;
  }
  return commands;
}

// Each control command of the README runs as written (the shell reads the line, comment and all)
// against a headless board on the default data folder of a fresh user (the board and the commands
// one made-up user, on a short scratch folder for the socket's sake), and ends with exit code 0.
TEST(ReadmeExamplesTest, EveryControlCommandRunsAsWrittenAgainstARunningBoard) {
  namespace fs = std::filesystem;
  std::ifstream readme(SOUNDBOARD_README);
  ASSERT_TRUE(readme) << SOUNDBOARD_README;
  const auto examples = FencedExamples(readme, HoldsControlCommands);
  ASSERT_FALSE(examples.empty()) << "no control commands found in " << SOUNDBOARD_README;
  for (const auto& example : examples) {
    SCOPED_TRACE("the commands at README.md line " + std::to_string(example.line));
    const testsupport::TempDir scratch(testsupport::TempName::Short);
    const auto& dir = scratch.path();
    std::vector<std::string> commands;
    std::string script = "wait 0.2\ntap \"Continue\"\n";
    std::istringstream lines(example.text);
    for (std::string line; std::getline(lines, line);) {
      if (FirstWord(line) != "soundboard") continue;
      const std::string rest = line.substr(line.find("soundboard") + std::string("soundboard").size());
      commands.push_back(rest);
      // Every command but list acts on the board and ends one wait.
      if (FirstWord(rest) != "list") script += "await-command 60\n";
    }
    std::ofstream(dir / "board.txt") << script << "quit\n";
    const auto board =
        e2e::Start(dir, "--headless --seed 1 --ads-config none --script " + (dir / "board.txt").string(), "board");
    ASSERT_TRUE(e2e::WaitFor([&] { return e2e::Run(dir, "list").exitCode == 0; }, 30)) << board->out();
    for (const auto& command : commands) {
      const auto run = e2e::Run(dir, command);
      EXPECT_EQ(run.exitCode, 0) << "soundboard" << command << "\n" << run.output;
    }
    EXPECT_EQ(board->Wait(60), 0) << board->out();
  }
}

}  // namespace
