// The remote configuration: a fetch runs FetchUrl on a worker (a file:// address only when it names
// a regular file), checks the body there, keeps a good one in the cache folder or falls back to the
// cached one, and hands the result to the main thread (a local file's at the next frame, waiting at
// most the timeout for it).
#include "services/sdk/RemoteConfigService.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>

#include "engine/core/BoundedJson.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "services/sdk/HttpFetch.h"
#include "services/sdk/ServicesState.h"

namespace services::sdk {
namespace {

using nlohmann::json;

struct FetchResult {
  ConfigResponse response;
  json config = json::object();
  std::string failure;  // empty for a remote result
};

std::filesystem::path CacheFile(const ServicesSettings& settings) {
  return std::filesystem::path(settings.cacheDir) / "remote-config.json";
}

// A body is good when it is one JSON object, nested no deeper than outside JSON may be.
std::optional<json> ParseBody(const std::string& body, const std::string& name) {
  try {
    auto j = engine::ParseBoundedJson(body, name);
    if (j.is_object()) return j;
  } catch (const engine::BoundedJsonError&) {
  }
  return std::nullopt;
}

bool IsFileUrl(const std::string& url) { return url.rfind("file:", 0) == 0; }

// Why a file:// address is not read: a FIFO, a device or a folder would block the reader or never
// end; empty when it names a regular file.
std::string RefuseLocal(const std::string& url) {
  const auto path = FileUrlPath(url);
  if (!path) return "the address names another host";
  struct stat info {};
  if (stat(path->c_str(), &info) != 0) return "the file " + *path + " cannot be read";
  if (!S_ISREG(info.st_mode)) return *path + " is not a regular file";
  return {};
}

// The cached body, or none; a damaged one is removed so that it is never trusted again.
std::optional<std::pair<std::string, json>> ReadCache(const ServicesSettings& settings, std::string& note) {
  if (settings.cacheDir.empty()) return std::nullopt;
  const auto path = CacheFile(settings);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  in.close();
  const std::string body = text.str();
  if (body.size() <= settings.maxBodyBytes)
    if (auto j = ParseBody(body, path.string())) return std::make_pair(body, std::move(*j));
  std::error_code ec;
  std::filesystem::remove(path, ec);
  note = "; the cached configuration " + path.string() + " was damaged and is discarded";
  return std::nullopt;
}

void WriteCache(const ServicesSettings& settings, const std::string& body) {
  if (settings.cacheDir.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(settings.cacheDir, ec);
  const auto path = CacheFile(settings);
  const auto temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << body;
    out.flush();
    if (!out) {
      engine::Log::Error("Remote config: " + temp + " cannot be written; the cached configuration is not updated");
      std::filesystem::remove(temp, ec);
      return;
    }
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    engine::Log::Error("Remote config: " + path.string() + " cannot be written: " + ec.message());
    std::filesystem::remove(temp, ec);
  }
}

// Cached when a good body was kept, else Default; `failure` says why the fetch failed.
FetchResult Fallback(const ServicesSettings& settings, std::string failure, ConfigResponse response) {
  FetchResult result;
  std::string note;
  response.status = ConfigRequestStatus::Failed;
  if (auto cached = ReadCache(settings, note)) {
    response.requestOrigin = ConfigOrigin::Cached;
    response.body = std::move(cached->first);
    result.config = std::move(cached->second);
  } else {
    response.requestOrigin = ConfigOrigin::Default;
    response.body.clear();
  }
  result.response = std::move(response);
  result.failure = std::move(failure) + note;
  return result;
}

// On a worker: the fetch and everything that touches files.
FetchResult RunFetch(const ServicesSettings& settings, const std::atomic<bool>& cancel, std::atomic<bool>& reachable) {
  const bool isFile = IsFileUrl(settings.remoteConfigUrl);
  if (isFile)
    if (auto refused = RefuseLocal(settings.remoteConfigUrl); !refused.empty())
      return Fallback(settings, refused, ConfigResponse{});
  FetchOutcome out = FetchUrl(settings.remoteConfigUrl, settings.timeoutSeconds, settings.maxBodyBytes, cancel);
  using K = FetchOutcome::Kind;
  if (!isFile && out.kind != K::Cancelled) reachable = out.kind != K::Unreachable && out.kind != K::TimedOut;
  ConfigResponse response;
  response.headers = std::move(out.headers);
  if (out.kind != K::Ok) return Fallback(settings, out.error, std::move(response));
  auto config = ParseBody(out.body, settings.remoteConfigUrl);
  if (!config) return Fallback(settings, "the body is not a JSON object", std::move(response));
  WriteCache(settings, out.body);
  FetchResult result;
  response.requestOrigin = ConfigOrigin::Remote;
  response.status = ConfigRequestStatus::Success;
  response.body = std::move(out.body);
  result.response = std::move(response);
  result.config = std::move(*config);
  return result;
}

void Complete(FetchResult result) {
  auto& s = detail::Get();
  --s.pending;
  if (!result.failure.empty())
    engine::Log::Error("Remote config: the fetch from " + s.settings.remoteConfigUrl + " failed: " + result.failure);
  s.config = std::move(result.config);
  s.fetchCompleted.Raise(result.response);
}

// A local file is no network: it is read on a worker, and its result is taken at the
// posted-callback step of the next frame, every time, whatever the machine's load (a headless run's
// game time never runs ahead of it); a file that does not answer within the timeout (a stalled
// mount) gives the fallback instead, and its late result is dropped.
void FetchLocalFile(const ServicesSettings& settings, detail::Workers& workers,
                    const std::shared_ptr<std::atomic<bool>>& reachable) {
  auto read = std::make_shared<std::promise<FetchResult>>();
  std::shared_future<FetchResult> result = read->get_future().share();
  workers.Start([settings, read, reachable](const std::atomic<bool>& cancel) {
    read->set_value(RunFetch(settings, cancel, *reachable));
  });
  detail::Deliver([settings, result] {
    const auto timeout = std::chrono::duration<double>(std::max(0.0, settings.timeoutSeconds));
    if (result.wait_for(timeout) != std::future_status::ready) {
      Complete(Fallback(settings, "the file did not answer within the timeout", {}));
      return;
    }
    try {
      Complete(result.get());
    } catch (const std::future_error&) {
      Complete(Fallback(settings, "the read was stopped", {}));  // the workers stopped before it ran
    }
  });
}

const json* Find(const std::string& key) {
  const auto& config = detail::Get().config;
  const auto it = config.find(key);
  return it == config.end() ? nullptr : &*it;
}

}  // namespace

bool RemoteConfigService::CheckForInternetConnection() {
  const auto& s = detail::Get();
  if (s.settings.remoteConfigUrl.empty()) return false;
  if (IsFileUrl(s.settings.remoteConfigUrl)) return true;
  return s.reachable->load();
}

engine::Event<const ConfigResponse&>& RemoteConfigService::FetchCompleted() { return detail::Get().fetchCompleted; }

void RemoteConfigService::FetchConfigs() {
  auto& s = detail::Get();
  ++s.pending;
  const ServicesSettings settings = s.settings;
  if (settings.remoteConfigUrl.empty()) {
    // Nothing to fetch: the cache still answers, on the main thread like any result.
    detail::Deliver([settings] {
      FetchResult result = Fallback(settings, "", {});
      Complete(std::move(result));
    });
    return;
  }
  auto* engine = engine::Service<engine::Engine>();
  if (!engine) {
    // No frames to keep going: the fetch runs here and now.
    detail::Deliver([settings, reachable = s.reachable] {
      const std::atomic<bool> never{false};
      Complete(RunFetch(settings, never, *reachable));
    });
    return;
  }
  if (!s.workers || s.workersEngine != engine) {
    s.workers = std::make_unique<detail::Workers>();
    s.workersEngine = engine;
    engine->AddModule(s.workers.get());
  }
  if (IsFileUrl(settings.remoteConfigUrl)) {
    FetchLocalFile(settings, *s.workers, s.reachable);
    return;
  }
  s.workers->Start([settings, engine, reachable = s.reachable](const std::atomic<bool>& cancel) {
    FetchResult result = RunFetch(settings, cancel, *reachable);
    if (cancel.load()) return;
    engine->Post([result = std::move(result)]() mutable {
      if (engine::Context::Current()) Complete(std::move(result));
    });
  });
}

int RemoteConfigService::pendingFetches() { return detail::Get().pending; }

const RuntimeConfig& RemoteConfigService::appConfig() {
  static const RuntimeConfig reader;
  return reader;
}

bool RuntimeConfig::HasKey(const std::string& key) const { return Find(key) != nullptr; }

namespace {

// A key that is there with a value of another type (or out of range) reads as the caller's
// default; the log names the key and what it held, or a wrong type in the remote file would go
// unseen.
template <class T>
T ReportWrongType(const std::string& key, const json& value, const char* expected, T defaultValue) {
  constexpr std::size_t kShown = 80;
  std::string held = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (held.size() > kShown) held = held.substr(0, kShown) + "...";
  engine::Log::Error("Remote config: \"" + key + "\" holds " + held + ", not " + expected + "; using the default " +
                     json(defaultValue).dump());
  return defaultValue;
}

}  // namespace

std::string RuntimeConfig::GetString(const std::string& key, const std::string& defaultValue) const {
  const json* v = Find(key);
  if (!v) return defaultValue;
  return v->is_string() ? v->get<std::string>() : ReportWrongType(key, *v, "a text", defaultValue);
}

std::int32_t RuntimeConfig::GetInt(const std::string& key, std::int32_t defaultValue) const {
  const json* v = Find(key);
  if (!v) return defaultValue;
  constexpr const char* kExpected = "a 32-bit integer";
  if (!v->is_number_integer()) return ReportWrongType(key, *v, kExpected, defaultValue);
  if (v->is_number_unsigned()) {
    const auto u = v->get<std::uint64_t>();
    return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
               ? static_cast<std::int32_t>(u)
               : ReportWrongType(key, *v, kExpected, defaultValue);
  }
  const auto i = v->get<std::int64_t>();
  return i >= std::numeric_limits<std::int32_t>::min() && i <= std::numeric_limits<std::int32_t>::max()
             ? static_cast<std::int32_t>(i)
             : ReportWrongType(key, *v, kExpected, defaultValue);
}

float RuntimeConfig::GetFloat(const std::string& key, float defaultValue) const {
  const json* v = Find(key);
  if (!v) return defaultValue;
  return v->is_number() ? v->get<float>() : ReportWrongType(key, *v, "a number", defaultValue);
}

bool RuntimeConfig::GetBool(const std::string& key, bool defaultValue) const {
  const json* v = Find(key);
  if (!v) return defaultValue;
  return v->is_boolean() ? v->get<bool>() : ReportWrongType(key, *v, "true or false", defaultValue);
}

}  // namespace services::sdk
