#include "main/Settings.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"

namespace soundboard {
namespace {

constexpr const char* kAudioDevice = "audio_device";
constexpr const char* kHotkeys = "hotkeys";
constexpr const char* kAds = "ads";

void LogBad(const std::filesystem::path& file, const std::string& what) {
  engine::Log::Error("settings file " + file.string() + ": " + what + "; using the default");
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
  nlohmann::json root = nlohmann::json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (!root.is_object()) {
    LogBad(file, "is not a JSON object");
    return settings;
  }
  for (auto& [key, value] : root.items()) {
    if (key == kAudioDevice) {
      if (value.is_string()) settings.audioDevice = value.get<std::string>();
      else if (!value.is_null()) LogBad(file, std::string("\"") + kAudioDevice + "\" is not a text");
    } else if (key == kHotkeys) {
      if (!value.is_object()) {
        LogBad(file, std::string("\"") + kHotkeys + "\" is not an object of icon names to key names");
        continue;
      }
      for (auto& [icon, keyName] : value.items()) {
        if (keyName.is_string()) settings.hotkeys[icon] = keyName.get<std::string>();
        else LogBad(file, std::string("\"") + kHotkeys + "\"." + icon + " is not a key name");
      }
    } else {
      if (key == kAds) {
        if (value.is_boolean()) settings.ads = value.get<bool>();
        else LogBad(file, std::string("\"") + kAds + "\" is not true or false");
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
  for (const auto& [icon, key] : settings.hotkeys) root[kHotkeys][icon] = key;

  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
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
