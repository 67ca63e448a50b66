// End to end: every script example of the README (a fenced block whose first step is a script
// command) runs exactly as written on the default board, headless, and ends with exit code 0. The
// examples are read from README.md when the test runs, so an edited example is tested as edited.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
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
  static const std::set<std::string> kCommands = {"wait",   "tap",        "hold", "press",      "release", "key",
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
    const auto run = e2e::Run("--headless --data-dir " + (dir / "data").string() + " --script example.txt", dir);
    EXPECT_EQ(run.exitCode, 0) << example.text << "---\n" << run.output;
    std::filesystem::remove_all(dir);
  }
}

}  // namespace
