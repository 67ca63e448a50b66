// The per-icon settings of the board shown: what a tap does while the icon's sound plays, the
// icon's volume and its label. The desktop settings file keeps them per board (the app's main hands
// them in with Load, and writes them back through the save hook on every change); an icon at its
// defaults is kept out of the map. Keys are icon keys (object names), so a file renamed on disk
// keeps nothing and a file added again under the same name gets its settings back. One per
// context; main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"

// What a tap does while the icon's sound still plays.
enum class RetapMode {
  PlayOver,  // another play over the ones sounding (a tap at default settings)
  Restart,   // the sounding plays stop, one starts from the beginning
  Stop,      // the sounding plays stop, nothing starts
  Loop,      // a tap starts a loop; the next tap stops it
};

// "play-over", "restart", "stop", "loop": the names the settings file and scripts use.
std::string_view RetapModeName(RetapMode mode);
std::optional<RetapMode> RetapModeFromName(std::string_view name);

inline constexpr int kMinIconVolumeDb = -30;
inline constexpr int kMaxIconVolumeDb = 12;

struct IconSetting {
  RetapMode mode = RetapMode::PlayOver;
  // A gain of the icon's plays, in dB (kMinIconVolumeDb..kMaxIconVolumeDb), outside their 0..1
  // volume, on top of the effects level and a folder board's levelling.
  int volumeDb = 0;
  // Drawn, listed and matched by name in place of the icon's own label; none: its own.
  std::optional<std::string> label;

  bool IsDefault() const { return mode == RetapMode::PlayOver && volumeDb == 0 && !label; }
  friend bool operator==(const IconSetting&, const IconSetting&) = default;
};

class IconSettings {
 public:
  using Map = std::map<std::string, IconSetting>;  // icon key -> its settings, none at defaults
  using Save = std::function<void(const Map&)>;

  // The current context's settings (empty, saving nowhere, until Load).
  static IconSettings& Current();

  // Takes the board's settings and the hook that writes them back (may be empty: nothing is
  // written; nothing is written by Load itself). Raises `changed` for each icon whose settings
  // differ from those it had, so that what is shown follows; at a run's start there are none.
  void Load(Map settings, Save save);
  // The icon's settings; the defaults for an icon that has none.
  const IconSetting& Of(const std::string& icon) const;
  const Map& all() const { return settings_; }

  void SetMode(const std::string& icon, RetapMode mode);
  // Clamped to kMinIconVolumeDb..kMaxIconVolumeDb.
  void SetVolumeDb(const std::string& icon, int volumeDb);
  // An empty or absent label gives the icon its own label back.
  void SetLabel(const std::string& icon, std::optional<std::string> label);

  // Raised with the icon's key after a change of its settings has been saved.
  engine::Event<const std::string&> changed;

 private:
  void Set(const std::string& icon, IconSetting setting);

  Map settings_;
  Save save_;
};
