// Reading a control command line word by word; anything unexpected leaves it to the app.
#include "main/front/FrontCommand.h"

#include <unistd.h>

#include <string_view>

namespace soundboard::front {
namespace {

constexpr std::string_view kDataDir = "--data-dir";
constexpr std::string_view kKeys = "--keys";

// The verb of a command word: the protocol's verbs but list-keys, which the command line spells
// `list --keys`.
std::optional<control::Verb> CommandVerb(std::string_view word) {
  const auto verb = control::VerbNamed(word);
  if (verb == control::Verb::ListKeys) return std::nullopt;
  return verb;
}

// A word the app's parser takes as a plain value wherever it stands: not empty, no option ("-x",
// "--x", "--"), not the end of a command's options ("++"), and not the name of one of its commands.
bool PlainWord(std::string_view word) {
  if (word.empty() || word.front() == '-' || word.front() == '+') return false;
  return word != "inspect" && !CommandVerb(word);
}

}  // namespace

std::optional<ControlCommandLine> ReadControlCommand(int argc, const char* const* argv) {
  std::optional<control::Verb> verb;
  std::optional<std::string> name, dataDir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    std::optional<std::string_view> folder;
    if (word == kDataDir) {
      if (i + 1 == argc) return std::nullopt;
      folder = argv[++i];
    } else if (word.starts_with(kDataDir) && word.size() > kDataDir.size() && word[kDataDir.size()] == '=') {
      folder = word.substr(kDataDir.size() + 1);
    }
    if (folder) {
      if (dataDir || !PlainWord(*folder)) return std::nullopt;
      dataDir = std::string(*folder);
      continue;
    }
    // `--keys` is the list command's own option: taken right after it, once.
    if (word == kKeys && verb == control::Verb::List && std::string_view(argv[i - 1]) == "list") {
      verb = control::Verb::ListKeys;
      continue;
    }
    const auto named = CommandVerb(word);
    if (!named || verb) return std::nullopt;
    verb = named;
    if (control::TakesName(*named)) {
      if (i + 1 == argc || !PlainWord(argv[i + 1])) return std::nullopt;
      name = argv[++i];
    }
  }
  if (!verb) return std::nullopt;
  return ControlCommandLine{control::Request{*verb, name.value_or("")}, dataDir};
}

std::optional<std::filesystem::path> LocateApp(const std::filesystem::path& self,
                                               const std::filesystem::path& appFromBin) {
  const auto folder = self.parent_path();
  for (const auto& candidate : {(folder / appFromBin / "soundboard-app").lexically_normal(), folder / "soundboard-app"})
    if (std::filesystem::is_regular_file(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
  return std::nullopt;
}

}  // namespace soundboard::front
