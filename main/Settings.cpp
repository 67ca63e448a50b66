#include "main/Settings.h"

#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"

namespace soundboard {
namespace {

constexpr const char* kAudioDevice = "audio_device";
constexpr const char* kHotkeys = "hotkeys";
constexpr const char* kAds = "ads";
constexpr const char* kClipCacheMB = "clipCacheMB";

void LogBad(const std::filesystem::path& file, const std::string& what) {
  engine::Log::Error("settings file " + file.string() + ": " + what + "; using the default");
}

// A file read at several places in a run is reported once.
void LogOnce(const std::string& text) {
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  if (logged.insert(text).second) engine::Log::Error(text);
}

// The whole text as one JSON object; `problem` says why not (the file, line and column).
std::optional<nlohmann::json> ParseRoot(const std::filesystem::path& file, const std::string& text,
                                        std::string& problem) {
  try {
    auto root = engine::ParseBoundedJson(text, "settings file " + file.string());
    if (root.is_object()) return root;
    problem = "settings file " + file.string() + ": is not a JSON object";
  } catch (const engine::BoundedJsonError& e) {
    problem = e.what();
  }
  return std::nullopt;
}

// Why the file there cannot be read as a whole; none when it can, or is missing.
std::optional<std::string> ProblemOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  std::string problem;
  if (ParseRoot(file, text.str(), problem)) return std::nullopt;
  return problem;
}

void MoveAsideIfUnreadable(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return;
  const auto problem = ProblemOf(file);
  if (!problem) return;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  auto aside = file;
  aside += std::string(".broken-") + stamp;
  for (int n = 2; std::filesystem::exists(aside, error); ++n) {
    aside = file;
    aside += std::string(".broken-") + stamp + "-" + std::to_string(n);
  }
  std::filesystem::rename(file, aside, error);
  if (error) {
    throw std::runtime_error("cannot move the unreadable settings file " + file.string() +
                             " aside: " + error.message() + "; it is left as it is");
  }
  engine::Log::Error(*problem + "; it is moved aside to " + aside.string() + " and new settings are written");
}

}  // namespace

DesktopSettings LoadSettings(const std::filesystem::path& file) {
  DesktopSettings settings;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return settings;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) {
    LogBad(file, "cannot be read");
    return settings;
  }
  std::string problem;
  auto parsed = ParseRoot(file, text.str(), problem);
  if (!parsed) {
    LogOnce(problem + "; using the defaults");
    settings.unreadable = problem;
    return settings;
  }
  nlohmann::json& root = *parsed;
  for (auto& [key, value] : root.items()) {
    if (key == kAudioDevice) {
      if (value.is_string()) settings.audioDevice = value.get<std::string>();
      else if (!value.is_null()) LogBad(file, std::string("\"") + kAudioDevice + "\" is not a text");
    } else if (key == kHotkeys) {
      if (!value.is_object()) {
        LogBad(file, std::string("\"") + kHotkeys + "\" is not an object of boards' hotkeys");
        continue;
      }
      // A text under "hotkeys" is the older flat shape: the built-in board's. A board's own
      // entries win over those.
      std::map<std::string, std::string> flat;
      for (auto& [name, entry] : value.items()) {
        if (entry.is_string()) {
          flat[name] = entry.get<std::string>();
          continue;
        }
        if (!entry.is_object()) {
          LogBad(file, std::string("\"") + kHotkeys + "\"." + name + " is neither a key name nor a board's hotkeys");
          continue;
        }
        auto& board = settings.hotkeys[name];
        for (auto& [icon, keyName] : entry.items()) {
          if (keyName.is_string()) board[icon] = keyName.get<std::string>();
          else LogBad(file, std::string("\"") + kHotkeys + "\"." + name + "." + icon + " is not a key name");
        }
      }
      if (!flat.empty()) settings.hotkeys[kBuiltInBoard].insert(flat.begin(), flat.end());
    } else {
      if (key == kAds) {
        if (value.is_boolean()) settings.ads = value.get<bool>();
        else LogBad(file, std::string("\"") + kAds + "\" is not true or false");
      } else if (key == kClipCacheMB) {
        if (value.is_number_integer() && value.get<std::int64_t>() >= kMinClipCacheMB &&
            value.get<std::int64_t>() <= kMaxClipCacheMB)
          settings.clipCacheMB = value.get<int>();
        else
          LogBad(file, std::string("\"") + kClipCacheMB + "\" is not a whole number of MiB from " +
                           std::to_string(kMinClipCacheMB) + " to " + std::to_string(kMaxClipCacheMB));
      }
      settings.other[key] = value;
    }
  }
  return settings;
}

void SaveSettings(const std::filesystem::path& file, const DesktopSettings& settings) {
  nlohmann::json root = settings.other.is_object() ? settings.other : nlohmann::json::object();
  if (settings.audioDevice) root[kAudioDevice] = *settings.audioDevice;
  else root.erase(kAudioDevice);
  root[kHotkeys] = nlohmann::json::object();
  for (const auto& [board, icons] : settings.hotkeys) {
    if (icons.empty()) continue;
    auto& entry = root[kHotkeys][board] = nlohmann::json::object();
    for (const auto& [icon, key] : icons) entry[icon] = key;
  }

  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  MoveAsideIfUnreadable(file);
  auto temporary = file;
  temporary += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << root.dump(2) << '\n';
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, error);
      throw std::runtime_error("cannot write the settings file " + file.string());
    }
  }
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw std::runtime_error("cannot replace the settings file " + file.string() + ": " + error.message());
  }
}

std::filesystem::path DefaultSettingsPath(const Environment& env) {
  return std::filesystem::path(DefaultConfigDir(env)) / "settings.json";
}

}  // namespace soundboard
