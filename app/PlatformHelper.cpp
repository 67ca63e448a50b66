// PlatformHelper: the singleton and the version of the selected store.
#include "app/PlatformHelper.h"

#include <memory>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/reflect/FieldAttributes.h"
#include "engine/reflect/TypeRegistry.h"
#include "inspector/FennickAttributes.h"

// Keeps one helper as the record of the chosen store and answers version queries from its fields.
// Awake claims the shared _instance pointer, OnDestroy gives it up, and getVersion reads it in
// between, so a caller that asks before Awake or after the helper is gone gets no version.
// Describe registers the fields with inspector attributes that refer to the private hooks by name.
// The two change hooks raise mustUpdatePlayerSettings, and that flag decides which of the two
// buttons is shown.
void PlatformHelper::Awake() {
  if (!_instance) {
    _instance = this;
  } else if (_instance != this) {
    // Destroys the whole object, not just this component, and returns before DontDestroyOnLoad so
    // that the duplicate is not kept across scenes.
    engine::Destroy(gameObject());
    return;
  }
  engine::DontDestroyOnLoad(gameObject());
}

void PlatformHelper::OnDestroy() {
  // The test matters for duplicates: one that Awake rejected also ends here, and without it would
  // clear the pointer to the helper still in use. Once the owner has cleared it, the next helper
  // to wake can take the place.
  if (_instance == this) _instance = nullptr;
}

// Only the field of the selected platform is read: with platform AMAZON, amazonVersion "1.4" and
// googleVersion "1.5", the result is "1.4". A selected store whose version was never filled in
// gives an empty string, which is not the same as no value.
std::optional<std::string> PlatformHelper::getVersion() {
  const PlatformHelper* p = _instance;
  if (!p) return std::nullopt;
  switch (p->platform) {
    case Platform::GOOGLE: return p->googleVersion;
    case Platform::AMAZON: return p->amazonVersion;
    case Platform::APPLETV: return p->tvosVersion;
    case Platform::IOS: return p->iosVersion;
    case Platform::WINDOWS_STORE: return p->windowsVersion;
    default: return std::nullopt;
  }
}

// The fields with their editor decorations: the two buttons that follow
// mustUpdatePlayerSettings, a titled group per store whose notes sit in a
// fold-out that the next store's first field closes, and the hooks that mark
// the settings changed.
void PlatformHelper::Describe(engine::TypeBuilder<PlatformHelper>& type) {
  using P = PlatformHelper;
  using namespace Vintrel::Fennick::FennickAttributes;
  using engine::AttributePtr;
  using Vintrel::Fennick::FennickEnums::Color;
  using Vintrel::Fennick::FennickEnums::TitleSize;
  // The name must match the one given to Method at the end of Describe; rename both together.
  const auto settingsChanged = [] { return std::make_shared<OnInspectorChangeAttribute>("SettingsChanged"); };
  // The first field of a store: it closes the previous store's notes and opens
  // with its title.
  const auto storeTitle = [&](const char* title) {
    // The fold-out end has to come first, or this store's title would land inside the previous
    // store's notes. Amazon, the first group, has no fold-out to close and so spells out its title
    // attribute itself.
    return std::vector<AttributePtr>{std::make_shared<LayoutFoldOutEndAttribute>(),
                                     std::make_shared<DrawTitleAttribute>(title, Color::white, TitleSize::small, true),
                                     settingsChanged()};
  };
  // Notes carry no change hook, so editing them does not mark the player settings for an update.
  const auto notes = [](const char* title) {
    return std::vector<AttributePtr>{std::make_shared<engine::MultiLineAttribute>(),
                                     std::make_shared<LayoutFoldOutBeginAttribute>(title)};
  };
  // The flag is hidden but still registered, because the button conditions below look it up by
  // name. Exactly one button shows at a time: btn1 while the flag is true, btn2 while it is false,
  // both bound to UpdatePlayerSettings. The order of the calls is the layout: each notes field
  // opens a fold-out that the next group's first field closes, and the hidden unusedEnd exists to
  // close the last one, after the Windows notes.
  type.Field("mustUpdatePlayerSettings", &P::mustUpdatePlayerSettings,
             {std::make_shared<engine::HideInInspectorAttribute>()})
      .Field("btn1", &P::btn1,
             {std::make_shared<MakeFieldButtonAttribute>("Must Update Player Settings", "UpdatePlayerSettings",
                                                         Color::red),
              std::make_shared<ShowFieldIfAttribute>("mustUpdatePlayerSettings", true)})
      .Field(
          "btn2", &P::btn2,
          {std::make_shared<MakeFieldButtonAttribute>("Update Player Settings", "UpdatePlayerSettings", Color::green),
           std::make_shared<HideFieldIfAttribute>("mustUpdatePlayerSettings", true)})
      .Field("platform", &P::platform,
             {std::make_shared<DrawTitleAttribute>("Platform Selection", Color::white, TitleSize::medium, true),
              std::make_shared<OnInspectorChangeAttribute>("PlatformChanged")})
      .Field("setAndroidTVCompatibility", &P::setAndroidTVCompatibility,
             {std::make_shared<ShowFieldIfAttribute>("platform", Platform::GOOGLE), settingsChanged()})
      .Field("AndroidTVIsGame", &P::AndroidTVIsGame,
             {std::make_shared<ShowFieldIfAttribute>("platform", Platform::GOOGLE), settingsChanged()})
      .Field("amazonPackageId", &P::amazonPackageId,
             {std::make_shared<DrawTitleAttribute>("Amazon specs", Color::white, TitleSize::small, true),
              settingsChanged()})
      .Field("amazonVersion", &P::amazonVersion, {settingsChanged()})
      .Field("amazonVersionCode", &P::amazonVersionCode, {settingsChanged()})
      .Field("amazonNotes", &P::amazonNotes, notes("Amazon notes"))
      .Field("googlePackageId", &P::googlePackageId, storeTitle("Google Specs"))
      .Field("googleVersion", &P::googleVersion, {settingsChanged()})
      .Field("googleVersionCode", &P::googleVersionCode, {settingsChanged()})
      .Field("googleNotes", &P::googleNotes, notes("Google notes"))
      .Field("tvosBundleId", &P::tvosBundleId, storeTitle("TVOS Specs"))
      .Field("tvosVersion", &P::tvosVersion, {settingsChanged()})
      .Field("tvosBuild", &P::tvosBuild, {settingsChanged()})
      .Field("tvosNotes", &P::tvosNotes, notes("TVOS notes"))
      .Field("iosBundleId", &P::iosBundleId, storeTitle("IOS specs"))
      .Field("iosVersion", &P::iosVersion, {settingsChanged()})
      .Field("iosBuild", &P::iosBuild, {settingsChanged()})
      .Field("iosNotes", &P::iosNotes, notes("IOS notes"))
      .Field("windowsVersion", &P::windowsVersion, storeTitle("Windows Store specs"))
      .Field("windowsBuild", &P::windowsBuild, {settingsChanged()})
      .Field("windwsNotes", &P::windwsNotes, notes("Windows notes"))
      .Field("unusedEnd", &P::unusedEnd,
             {std::make_shared<engine::HideInInspectorAttribute>(), std::make_shared<LayoutFoldOutEndAttribute>()})
      .Method("PlatformChanged", &P::PlatformChanged)
      .Method("SettingsChanged", &P::SettingsChanged)
      .Method("UpdatePlayerSettings", &P::UpdatePlayerSettings);
}
