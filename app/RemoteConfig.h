// The remote settings of the app: at creation it starts the services platform and the anonymous
// sign-in (when connected), subscribes to the fetch-completed event and asks for one fetch; a
// remote result may show the "Update required" pop-up (whose button quits) and overwrites
// GameController's adsRandomFactor. Versions are read as decimal numbers in the user's number
// format. Main thread only.
#pragma once

#include <locale>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace services::sdk {
struct ConfigResponse;
}

class RemoteConfig : public engine::Behaviour {
 public:
  // Passed to the fetch as its attributes; the fetch sends none.
  struct userAttributes {};
  struct appAttributes {};

  // The number format versions are read in; none: the user's (from the environment's locale).
  static inline engine::PerContext<std::optional<std::locale>> numberFormat{std::nullopt};

  // `text` as a decimal number in `format`, the whole text and nothing else; none otherwise.
  static std::optional<float> ParseVersionNumber(const std::string& text, const std::locale& format);

  static void Describe(engine::TypeBuilder<RemoteConfig>& type);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Routine Setup();
  void ApplyRemoteSettings(const services::sdk::ConfigResponse& response);
  // Shows the update pop-up when the remote version is newer. Throws std::invalid_argument when
  // either version is no decimal number in the current format.
  void CheckAppVersion(const std::string& remoteAppVersion);

  std::optional<engine::Event<const services::sdk::ConfigResponse&>::Handle> subscription_;
};
