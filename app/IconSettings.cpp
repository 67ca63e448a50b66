// IconSettings: the board's per-icon settings and their names.
#include "app/IconSettings.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Context.h"

namespace {

// Keeps a map from icon key to settings, in which an icon at its defaults has no entry, and turns
// retap modes into stored names and back. Each setter copies what Of returns, changes one field
// and hands the copy to Set, which alone writes through the save hook. Load replaces map and hook
// together and saves nothing. Both raise the event last, so a listener that calls Of reads the new
// values.
constexpr std::array<std::pair<RetapMode, std::string_view>, 4> kModeNames{{
    {RetapMode::PlayOver, "play-over"},
    {RetapMode::Restart, "restart"},
    {RetapMode::Stop, "stop"},
    {RetapMode::Loop, "loop"},
}};

// The key of the context's settings.
const char gCurrentKey = 0;

}  // namespace

std::string_view RetapModeName(RetapMode mode) {
  for (const auto& [value, name] : kModeNames)
    if (value == mode) return name;
  return "play-over";
}

std::optional<RetapMode> RetapModeFromName(std::string_view name) {
  for (const auto& [value, modeName] : kModeNames)
    if (modeName == name) return value;
  return std::nullopt;
}

IconSettings& IconSettings::Current() {
  // Owned by the context, so that every test's context starts empty.
  auto& owned = engine::Context::Require().Value<std::unique_ptr<IconSettings>>(
      &gCurrentKey, [] { return std::make_unique<IconSettings>(); });
  return *owned;
}

void IconSettings::Load(Map settings, Save save) {
  // Dropped before the comparison, so an entry spelled out at its defaults counts as absent and
  // raises nothing for an icon that had none.
  std::erase_if(settings, [](const auto& entry) { return entry.second.IsDefault(); });
  std::vector<std::string> differ;
  // Icons changed or gone are found here, new ones in the second loop, so no key is listed twice.
  for (const auto& [icon, setting] : settings_)
    if (const auto it = settings.find(icon); it == settings.end() || !(it->second == setting)) differ.push_back(icon);
  for (const auto& [icon, setting] : settings)
    if (!settings_.contains(icon)) differ.push_back(icon);
  settings_ = std::move(settings);
  save_ = std::move(save);
  for (const auto& icon : differ) changed.Raise(icon);
}

const IconSetting& IconSettings::Of(const std::string& icon) const {
  static const IconSetting kDefaults;
  const auto it = settings_.find(icon);
  return it == settings_.end() ? kDefaults : it->second;
}

void IconSettings::SetMode(const std::string& icon, RetapMode mode) {
  auto setting = Of(icon);
  setting.mode = mode;
  Set(icon, std::move(setting));
}

void IconSettings::SetVolumeDb(const std::string& icon, int volumeDb) {
  auto setting = Of(icon);
  setting.volumeDb = std::clamp(volumeDb, kMinIconVolumeDb, kMaxIconVolumeDb);
  Set(icon, std::move(setting));
}

void IconSettings::SetLabel(const std::string& icon, std::optional<std::string> label) {
  auto setting = Of(icon);
  setting.label = label && !label->empty() ? std::move(label) : std::nullopt;
  Set(icon, std::move(setting));
}

void IconSettings::Set(const std::string& icon, IconSetting setting) {
  // An icon without an entry compares as the defaults, so setting those on it neither saves nor
  // raises.
  if (setting == Of(icon)) return;
  if (setting.IsDefault()) settings_.erase(icon);
  else settings_[icon] = std::move(setting);
  if (save_) save_(settings_);
  changed.Raise(icon);
}
