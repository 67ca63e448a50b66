// The services layer's state, the platform's start and the anonymous sign-in.
#include "services/sdk/Services.h"

#include <filesystem>
#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

#include "engine/core/BoundedJson.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "services/sdk/ServicesState.h"

namespace services::sdk {
namespace detail {
namespace {

// Keeps one State per engine context and runs the platform's start and the sign-in on top of it.
// Both hand their work to Deliver, so the state is looked at when the callback runs, not when it
// was queued. The start must come first: it ensures an installation id and records the session,
// and the sign-in then takes that id as the player id. File and SaveFile carry the id between runs
// through services.json when a data folder is set.
const engine::PerContext<std::shared_ptr<State>> gState;

// Joins four random_device draws, each as eight zero-padded hex digits, into 32 characters. The
// width holds for one output alone, so it is set in each round; unpadded, 0x2a would give 2a
// instead of 0000002a.
std::string NewPlayerId() {
  std::random_device device;
  std::ostringstream id;
  for (int i = 0; i < 4; ++i) id << std::hex << std::setfill('0') << std::setw(8) << device();
  return id.str();
}

}  // namespace

State::~State() {
  if (workers) {
    workers->Stop();
    // The current engine is compared before the stored pointer is followed, so an engine that has
    // gone or been replaced is not touched.
    if (workersEngine && engine::Service<engine::Engine>() == workersEngine) workersEngine->RemoveModule(workers.get());
  }
}

State& Get() {
  auto& state = gState.get();
  if (!state) state = std::make_shared<State>();
  return *state;
}

// Without an engine the callback runs inside this call, so a task built on it is already settled
// when its method returns.
void Deliver(std::function<void()> callback) {
  if (auto* engine = engine::Service<engine::Engine>()) engine->Post(std::move(callback));
  else callback();
}

namespace {

// The keys the layer reads, with the type each must hold; a value of another type is dropped, so
// that it reads as the key's default and is not written back.
struct KnownKey {
  const char* key;
  bool (nlohmann::json::*holds)() const noexcept;
  const char* expected;
};
const KnownKey kKnownKeys[] = {
    {"analyticsOptOut", &nlohmann::json::is_boolean, "true or false; reading the default false"},
    {"installationId", &nlohmann::json::is_string, "a text; a new id is made"},
    {"consents", &nlohmann::json::is_object, "an object of consents; reading none"},
};

void DropWrongTypes(nlohmann::json& file, const std::filesystem::path& path) {
  for (const auto& known : kKnownKeys) {
    const auto it = file.find(known.key);
    if (it == file.end() || ((*it).*known.holds)()) continue;
    // Invalid UTF-8 is replaced here, since dump would otherwise throw while the error message is
    // being built.
    std::string held = it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (held.size() > 80) held = held.substr(0, 80) + "...";
    engine::Log::Error("Services: " + path.string() + ": \"" + known.key + "\" holds " + held + ", not " +
                       known.expected);
    file.erase(it);
  }
}

}  // namespace

nlohmann::json& File() {
  State& s = Get();
  if (s.fileRead) return s.file;
  // Set before the read, so a missing or broken file is tried once and later calls go on with the
  // object in memory until Use clears the flag.
  s.fileRead = true;
  if (s.settings.dataDir.empty()) return s.file;
  const auto path = std::filesystem::path(s.settings.dataDir) / "services.json";
  std::ifstream in(path, std::ios::binary);
  if (!in) return s.file;
  std::ostringstream text;
  text << in.rdbuf();
  try {
    auto read = engine::ParseBoundedJson(text.str(), path.string());
    if (!read.is_object()) {
      engine::Log::Error("Services: " + path.string() + " is not an object; starting afresh");
      return s.file;
    }
    DropWrongTypes(read, path);
    s.file = std::move(read);
  } catch (const engine::BoundedJsonError& e) {
    engine::Log::Error(std::string("Services: ") + e.what() + "; starting afresh");
  }
  return s.file;
}

void SaveFile() {
  State& s = Get();
  if (s.settings.dataDir.empty()) return;
  const auto path = std::filesystem::path(s.settings.dataDir) / "services.json";
  // The text goes to services.json.tmp in the same folder and is then renamed over the real file,
  // whose old contents stay until the rename.
  const auto temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << s.file.dump(2) << '\n';
    if (!out) {
      engine::Log::Error("Services: " + temp + " cannot be written");
      return;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) engine::Log::Error("Services: " + path.string() + " cannot be written: " + ec.message());
}

void EnsureInstallationId() {
  auto& file = File();
  const auto it = file.find("installationId");
  if (it != file.end() && it->is_string() && !it->get<std::string>().empty()) return;
  file["installationId"] = NewPlayerId();
  SaveFile();
}

void StartSession() {
  State& s = Get();
  if (File().value("analyticsOptOut", false)) return;
  s.sessionStarted = true;
  s.events.push_back("sessionStart");
  if (s.settings.dataDir.empty()) return;
  const auto path = std::filesystem::path(s.settings.dataDir) / "analytics-events.jsonl";
  std::ofstream out(path, std::ios::app);
  out << nlohmann::json{{"event", "sessionStart"}, {"installationId", File().value("installationId", "")}}.dump()
      << '\n';
  if (!out) engine::Log::Error("Analytics: " + path.string() + " cannot be written");
}

}  // namespace detail

void ServicesPlatform::Use(ServicesSettings settings) {
  detail::State& s = detail::Get();
  s.settings = std::move(settings);
  // Makes the next File call read from the new folder; the start and sign-in flags and the player
  // id stay as they were.
  s.fileRead = false;
  s.file = nlohmann::json::object();
}

const ServicesSettings& ServicesPlatform::Settings() { return detail::Get().settings; }

engine::Task<void> ServicesPlatform::InitializeAsync() {
  engine::TaskSource<void> source;
  detail::Deliver([source]() mutable {
    detail::State& s = detail::Get();
    // Tested before the initialized flag, so with the switch on a call fails even after an earlier
    // one succeeded.
    if (s.settings.initialisationFails) {
      source.SetException(
          std::make_exception_ptr(ServicesInitializationException("services platform failed to start")));
      return;
    }
    // Repeated calls still complete, but the id and session steps run once per state.
    if (!s.initialized) {
      s.initialized = true;
      // Before the first record, so that every session names its installation.
      detail::EnsureInstallationId();
      detail::StartSession();
    }
    source.SetResult();
  });
  return source.task();
}

bool ServicesPlatform::IsInitialized() { return detail::Get().initialized; }

bool AuthenticationService::IsSignedIn() { return detail::Get().signedIn; }

engine::Task<void> AuthenticationService::SignInAnonymouslyAsync() {
  engine::TaskSource<void> source;
  detail::Deliver([source]() mutable {
    detail::State& s = detail::Get();
    if (!s.initialized) {
      source.SetException(std::make_exception_ptr(AuthenticationException("the services platform has not started")));
      return;
    }
    // Use may have dropped the file object since the start; without this step the lookup below
    // could add a null, and get would throw.
    detail::EnsureInstallationId();
    s.playerId = detail::File()["installationId"].get<std::string>();
    s.signedIn = true;
    source.SetResult();
  });
  return source.task();
}

std::string AuthenticationService::PlayerId() { return detail::Get().playerId; }

}  // namespace services::sdk
