// RemoteConfig: the creation routine, the fetch-completed handler and the version check.
#include "app/RemoteConfig.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

#include "app/GameController.h"
#include "app/PlatformHelper.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "popup/Bramble.h"
#include "services/sdk/RemoteConfigService.h"
#include "services/sdk/Services.h"

namespace {

using services::sdk::ConfigOrigin;
using services::sdk::RemoteConfigService;

std::locale UserNumberFormat() {
  try {
    return std::locale("");
  } catch (const std::runtime_error&) {
    return std::locale::classic();  // an environment naming a locale that is not installed
  }
}

// Fills numberFormat on first use, so the environment is asked once per context; a format set
// beforehand is used as it is.
const std::locale& CurrentNumberFormat() {
  auto& format = RemoteConfig::numberFormat.get();
  if (!format) format = UserNumberFormat();
  return *format;
}

}  // namespace

std::optional<float> RemoteConfig::ParseVersionNumber(const std::string& text, const std::locale& format) {
  // The stream extraction below would skip leading white space, so it is refused here to hold the
  // text to the number alone.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  std::istringstream in(text);
  // The format decides the decimal separator: where that is a comma, "1,5" reads as 1.5.
  in.imbue(format);
  float value = 0;
  in >> value;
  if (in.fail()) return std::nullopt;
  if (in.peek() != std::char_traits<char>::eof()) return std::nullopt;  // "1.5.1", "1.5 beta"
  return value;
}

void RemoteConfig::Awake() { StartRoutine(Setup()); }

// The handler captures this, so it must be unsubscribed before the object goes. There is no
// subscription yet if the object goes while Setup still waits for the sign-in.
void RemoteConfig::OnDestroy() {
  if (subscription_) RemoteConfigService::FetchCompleted().Unsubscribe(*subscription_);
  subscription_.reset();
}

// Without a connection the platform start and the sign-in are skipped, but the fetch is still
// asked for. The handler is subscribed before the fetch, so a result cannot come before anyone
// listens.
engine::Routine RemoteConfig::Setup() {
  if (RemoteConfigService::CheckForInternetConnection()) {
    // A failure here escapes the routine (logged by the engine) before the fetch is asked for.
    co_await services::sdk::ServicesPlatform::InitializeAsync();
    if (!services::sdk::AuthenticationService::IsSignedIn())
      co_await services::sdk::AuthenticationService::SignInAnonymouslyAsync();
  }
  subscription_ = RemoteConfigService::FetchCompleted().Subscribe(
      [this](const services::sdk::ConfigResponse& response) { ApplyRemoteSettings(response); });
  RemoteConfigService::FetchConfigs(userAttributes{}, appAttributes{});
}

// Only a remote result changes anything; default and cached ones are just logged.
void RemoteConfig::ApplyRemoteSettings(const services::sdk::ConfigResponse& response) {
  switch (response.requestOrigin) {
    case ConfigOrigin::Default: engine::Log::Info("No settings loaded this session; using default values."); break;
    case ConfigOrigin::Cached:
      engine::Log::Info("No settings loaded this session; using cached values from a previous session.");
      break;
    case ConfigOrigin::Remote: {
      const auto& config = RemoteConfigService::appConfig();
      try {
        // The version check comes first because its exception must leave adsRandomFactor
        // untouched. A result without "AppVersion" gives "", which is no number, so it stops here
        // too.
        CheckAppVersion(config.GetString("AppVersion", ""));
      } catch (const std::invalid_argument& e) {
        // The rest of this result is not applied either.
        engine::Log::Info(std::string("Remote config: ") + e.what() + "; the remote settings are not applied");
        return;
      }
      GameController::adsRandomFactor = config.GetInt("RandomAdsFactor", 0);
      break;
    }
  }
}

// An unknown app version becomes "" and throws like any other text that is no number. The app's
// own version is parsed first, so when both are bad the message names that one.
void RemoteConfig::CheckAppVersion(const std::string& remoteAppVersion) {
  const std::locale& format = CurrentNumberFormat();
  const std::string appVersion = PlatformHelper::getVersion().value_or("");
  const auto app = ParseVersionNumber(appVersion, format);
  if (!app) throw std::invalid_argument("the app version \"" + appVersion + "\" is not a number");
  const auto remote = ParseVersionNumber(remoteAppVersion, format);
  if (!remote) throw std::invalid_argument("the remote version \"" + remoteAppVersion + "\" is not a number");
  // Strictly newer only: remote 1.6 against app 1.5 shows the pop-up, 1.5 against 1.5 does not.
  if (*remote > *app)
    Vintrel::Bramble::Bramble::Show("Update required", "Update to latest version from the App Store", "OK",
                                    [] { engine::Application::Quit(); });
}

void RemoteConfig::Describe(engine::TypeBuilder<RemoteConfig>&) {}
