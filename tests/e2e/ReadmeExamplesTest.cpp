// End to end: every script example of the README (a fenced block whose first step is a script
// command) runs exactly as written on the default board, headless with the seed the README names
// (--seed 1), and ends with exit code 0. The
// examples are read from README.md when the test runs, so an edited example is tested as edited.
#include <gtest/gtest.h>

#include <cstdlib>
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
  static const std::set<std::string> kCommands = {"wait",   "tap",        "hold", "press",      "release", "key", "clock", "background", "foreground",
                                                  "expect", "expect-not", "dump", "screenshot", "quit"};
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    const std::string word = FirstWord(line);
    if (word.empty() || word.front() == '#') continue;
    return kCommands.count(word) > 0;
  }
  return false;
}

std::vector<Example> ScriptExamples(std::istream& markdown) {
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
      if (HoldsScriptSteps(open->text)) examples.push_back(std::move(*open));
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
  const auto examples = ScriptExamples(readme);
  ASSERT_FALSE(examples.empty()) << "no script example found in " << SOUNDBOARD_README;
  for (const auto& example : examples) {
    SCOPED_TRACE("the example at README.md line " + std::to_string(example.line));
    const auto dir = e2e::TempDir("readme-" + std::to_string(example.line));
    std::ofstream(dir / "example.txt") << example.text;
    const auto run = e2e::Run("--headless --seed 1 --data-dir " + (dir / "data").string() + " --script example.txt", dir);
    EXPECT_EQ(run.exitCode, 0) << example.text << "---\n" << run.output;
    std::filesystem::remove_all(dir);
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
// (its scripts and resources), with the data and cache folders of a fresh user, and ends with exit
// code 0.
TEST(ReadmeExamplesTest, EveryMakeRunCommandRunsAsWritten) {
  namespace fs = std::filesystem;
  std::ifstream readme(SOUNDBOARD_README);
  ASSERT_TRUE(readme) << SOUNDBOARD_README;
  const auto commands = MakeRunArguments(readme);
  ASSERT_FALSE(commands.empty()) << "no make run command found in " << SOUNDBOARD_README;
  const fs::path source = fs::path(SOUNDBOARD_README).parent_path();
  for (std::size_t i = 0; i < commands.size(); ++i) {
    SCOPED_TRACE("make run ARGS=\"" + commands[i] + "\"");
    const auto dir = e2e::TempDir("readme-make-run-" + std::to_string(i));
    fs::create_directories(dir / "docs");
    for (const auto& entry : fs::directory_iterator(source / "docs"))
      if (entry.path().extension() == ".txt") fs::copy_file(entry.path(), dir / "docs" / entry.path().filename());
    fs::create_directory_symlink(source / "resources", dir / "resources");
    setenv("XDG_DATA_HOME", (dir / "data-home").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache-home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config-home").c_str(), 1);
    // Without a display, as on a build machine: a window command runs the demo headless, so it ends.
    std::vector<std::pair<std::string, std::string>> displays;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
      if (const char* value = std::getenv(name)) displays.emplace_back(name, value);
      unsetenv(name);
    }
    const auto run = e2e::Run(commands[i], dir);
    for (const auto& [name, value] : displays) setenv(name.c_str(), value.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    fs::remove_all(dir);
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
    const auto dir = e2e::TempDir("readme-output-" + std::to_string(shown));
    fs::create_directory_symlink(fs::path(SOUNDBOARD_README).parent_path() / "resources", dir / "resources");
    const auto run = e2e::Run(args, dir);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, block);
    fs::remove_all(dir);
  }
  EXPECT_GT(shown, 0) << "no shown output in " << SOUNDBOARD_README;
}

}  // namespace
