// The store this build is made for and, per store, its identifiers and version. A scene singleton:
// the first instance wins and survives scene changes; a later one destroys its own object.
// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/reflect/TypeBuilderFwd.h"

class PlatformHelper : public engine::Behaviour {
 public:
  enum class Platform : std::int32_t {
    GOOGLE = 0,
    AMAZON = 1,
    APPLETV = 2,
    IOS = 3,
    WINDOWS_STORE = 4,
    MAC = 5,
    NOTSPECIFIED = 6
  };

  static PlatformHelper* Instance() { return _instance; }
  // The version name of the selected platform; no string for MAC, NOTSPECIFIED and other values.
  static std::optional<std::string> getVersion();

  int btn1 = 0;
  int btn2 = 0;
  Platform platform = Platform::GOOGLE;
  bool setAndroidTVCompatibility = true;
  bool AndroidTVIsGame = false;
  std::string amazonPackageId;
  std::string amazonVersion;
  int amazonVersionCode = 0;
  std::optional<std::string> amazonNotes;
  std::string googlePackageId;
  std::string googleVersion;
  int googleVersionCode = 0;
  std::optional<std::string> googleNotes;
  std::string tvosBundleId;
  std::string tvosVersion;
  std::optional<std::string> tvosBuild;
  std::optional<std::string> tvosNotes;
  std::string iosBundleId;
  std::string iosVersion;
  std::string iosBuild;
  std::optional<std::string> iosNotes;
  std::string windowsVersion;
  std::string windowsBuild;
  std::optional<std::string> windwsNotes;
  int unusedEnd = 0;

  bool mustUpdatePlayerSettingsForTests() const { return mustUpdatePlayerSettings; }

  // Its fields in declaration order and the editor hooks, which are private.
  static void Describe(engine::TypeBuilder<PlatformHelper>& type);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // Editor hooks: a changed setting marks the player settings for an update.
  void PlatformChanged() { mustUpdatePlayerSettings = true; }
  void SettingsChanged() { mustUpdatePlayerSettings = true; }
  // Applying the store settings to a build is editor tooling; the running app does nothing.
  void UpdatePlayerSettings() {}

  static inline engine::PerContext<PlatformHelper*> _instance{nullptr};
  bool mustUpdatePlayerSettings = false;
};

// The names of the Platform values in scene files.
constexpr auto EnumNames(PlatformHelper::Platform) {
  using P = PlatformHelper::Platform;
  return std::to_array<std::pair<std::string_view, P>>({{"GOOGLE", P::GOOGLE},
                                                        {"AMAZON", P::AMAZON},
                                                        {"APPLETV", P::APPLETV},
                                                        {"IOS", P::IOS},
                                                        {"WINDOWS_STORE", P::WINDOWS_STORE},
                                                        {"MAC", P::MAC},
                                                        {"NOTSPECIFIED", P::NOTSPECIFIED}});
}
