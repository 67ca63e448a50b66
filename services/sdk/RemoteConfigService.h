// The remote configuration of our services layer: the connection check, the fetch-completed
// event, the fetch itself (with libcurl, from the settings' address, within the settings' timeout
// and body limit, on a worker thread; a file:// address only when it names a regular file), and typed reads of the
// configuration the last fetch gave. A fetch that fails for any reason (no answer, an HTTP error, a body that is too
// large or is no JSON object) is logged and answers Cached with the last good body when one was kept under the cache
// folder, else Default; a damaged cached body is thrown away. Main thread only; results arrive at the posted-callback
// step of a later frame, so no frame waits for the network.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/core/Event.h"

namespace services::sdk {

enum class ConfigOrigin : std::int32_t { Default = 0, Cached = 1, Remote = 2 };
enum class ConfigRequestStatus : std::int32_t { None = 0, Failed = 1, Success = 2, Pending = 3 };

struct ConfigResponse {
  ConfigOrigin requestOrigin = ConfigOrigin::Default;
  ConfigRequestStatus status = ConfigRequestStatus::None;
  std::string body;
  std::map<std::string, std::string> headers;
};

// Typed reads of a configuration: a key that is absent or holds a value of another type reads as
// the default; a value of another type (or an integer out of range) is logged as an error naming
// the key and what it held.
class RuntimeConfig {
 public:
  bool HasKey(const std::string& key) const;
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  std::int32_t GetInt(const std::string& key, std::int32_t defaultValue = 0) const;
  float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
  bool GetBool(const std::string& key, bool defaultValue = false) const;
};

class RemoteConfigService {
 public:
  // Answers at once from what the fetches have seen: a file:// address is always connected, an
  // http(s) one until a fetch could not reach it (and again once one does).
  static bool CheckForInternetConnection();
  static engine::Event<const ConfigResponse&>& FetchCompleted();
  // Starts a fetch; its result raises FetchCompleted. Attributes are not sent.
  template <class UserAttributes, class AppAttributes>
  static void FetchConfigs(const UserAttributes&, const AppAttributes&) {
    FetchConfigs();
  }
  static void FetchConfigs();
  // Fetches still running.
  static int pendingFetches();
  // The configuration of the last completed fetch (empty before one).
  static const RuntimeConfig& appConfig();
};

}  // namespace services::sdk
