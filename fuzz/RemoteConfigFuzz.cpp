// Feeds arbitrary bodies to the remote configuration, fetched from a file:// address in the
// target's scratch folder. A body that is one JSON object is the remote result and is kept as the
// cached one; any other body fails the fetch, which answers with the body cached last (or none).
// Typed reads answer their default for a value of another type, and a remote version is read as a
// number or refused, never more.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <locale>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/RemoteConfig.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "fuzz/FuzzSupport.h"
#include "services/sdk/RemoteConfigService.h"
#include "services/sdk/Services.h"

using namespace services::sdk;

namespace {

struct World {
  fuzz::Scratch scratch{"remote-config"};
  engine::Context context;
  std::string body = (scratch.path() / "body.json").string();
  std::string cache = (scratch.path() / "cache" / "remote-config.json").string();
  World() {
    engine::Log::SetLevel(engine::LogLevel::Off);
    ServicesSettings settings;
    settings.remoteConfigUrl = ToConfigUrl(body);
    settings.cacheDir = (scratch.path() / "cache").string();
    ServicesPlatform::Use(settings);
  }
};

std::optional<std::string> Cached(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsObject(const std::string& body) {
  const auto j = nlohmann::json::parse(body, nullptr, false);
  return !j.is_discarded() && j.is_object();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  const std::string body(reinterpret_cast<const char*>(data), size);
  world.scratch.Write("body.json", body);
  const auto cachedBefore = Cached(world.cache);

  // Without an engine the result is delivered at once.
  std::optional<ConfigResponse> got;
  const auto handle = RemoteConfigService::FetchCompleted().Subscribe([&](const ConfigResponse& r) { got = r; });
  RemoteConfigService::FetchConfigs();
  RemoteConfigService::FetchCompleted().Unsubscribe(handle);
  fuzz::Check(got.has_value());

  if (IsObject(body)) {
    fuzz::Check(got->requestOrigin == ConfigOrigin::Remote && got->status == ConfigRequestStatus::Success);
    fuzz::Check(got->body == body && Cached(world.cache) == body);
  } else {
    fuzz::Check(got->status == ConfigRequestStatus::Failed);
    fuzz::Check(got->requestOrigin == (cachedBefore ? ConfigOrigin::Cached : ConfigOrigin::Default));
    fuzz::Check(got->body == cachedBefore.value_or(""));
  }

  const auto& config = RemoteConfigService::appConfig();
  const auto version = config.GetString("AppVersion", "");
  config.GetInt("RandomAdsFactor", 20);
  config.GetFloat("RandomAdsFactor", 1.0f);
  config.GetBool("AppVersion", false);
  RemoteConfig::ParseVersionNumber(version, std::locale::classic());
  return 0;
}
