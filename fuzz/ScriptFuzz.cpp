// Feeds arbitrary text to the script parser. A script is either read whole or refused with one
// ScriptError whose message stays short whatever the line holds; a script that was read reads the
// same again from the sources of its steps, and each step's target writes out as text that parses
// back to the same target.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "main/Script.h"

using soundboard::ParseScript;
using soundboard::Script;
using soundboard::ScriptCommand;
using soundboard::ScriptError;

namespace {

// "script fuzz.txt line N: " and a problem that quotes at most a few excerpts.
constexpr std::size_t kLongestMessage = 512;

bool SameSteps(const Script& a, const Script& b) {
  if (a.steps.size() != b.steps.size()) return false;
  for (std::size_t i = 0; i < a.steps.size(); ++i) {
    const auto &x = a.steps[i], &y = b.steps[i];
    if (x.command != y.command || x.target != y.target || x.seconds != y.seconds || x.key != y.key || x.text != y.text)
      return false;
  }
  return true;
}

bool HasTarget(ScriptCommand c) {
  return c == ScriptCommand::Tap || c == ScriptCommand::Hold || c == ScriptCommand::Press;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Script script;
  try {
    script = ParseScript(text, "fuzz.txt");
  } catch (const ScriptError& e) {
    fuzz::Check(std::string_view(e.what()).size() <= kLongestMessage);
    return 0;
  }

  // Written back with CRLF endings: a line's last CR is its line ending, so a source that ends in a
  // CR of its own keeps it.
  std::string again;
  for (const auto& step : script.steps) again += step.source + "\r\n";
  fuzz::Check(SameSteps(script, ParseScript(again, "again.txt")));

  for (const auto& step : script.steps) {
    if (!HasTarget(step.command)) continue;
    const auto tap = ParseScript("tap " + step.target.ToString() + "\r\n", "target.txt");
    fuzz::Check(tap.steps.size() == 1 && tap.steps[0].target == step.target);
  }
  return 0;
}
