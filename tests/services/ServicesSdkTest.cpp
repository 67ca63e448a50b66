// The services layer: remote configuration over file:// and over http against a server of the
// test's own on 127.0.0.1 (a good body, an error status, a body that is no JSON, one too large, a
// server that never answers), the cache and its origins, typed reads, the platform's start and
// sign-in, and analytics' session records with opt-out and opt-in. Only an http address loads
// the network library.
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "services/LocalHttpServer.h"
#include "services/sdk/AnalyticsService.h"
#include "services/sdk/RemoteConfigService.h"
#include "services/sdk/Services.h"
#include "support/EngineFixture.h"
#include "support/TestInChild.h"
#include "support/WaitFor.h"

namespace {

using namespace services::sdk;
using servicestest::LocalHttpServer;

class ServicesSdkTest : public testsupport::EngineFixture {
 protected:
  // The data folder is made here but the cache folder is not, so a test that plants a cache file
  // has to create the cache folder first.
  ServicesSettings Settings(const std::string& url) {
    ServicesSettings s;
    s.remoteConfigUrl = url;
    s.timeoutSeconds = 2.0;
    s.dataDir = Scratch().File("data");
    s.cacheDir = Scratch().File("cache");
    std::filesystem::create_directories(s.dataDir);
    return s;
  }
  // The engine must be up before the platform gets its settings. They are taken by value, so
  // callers keep their own copy for a second Start.
  void Start(ServicesSettings settings) {
    StartEngine();
    ServicesPlatform::Use(std::move(settings));
  }

  // Asks for one fetch and runs frames until its result; framesWhilePending counts the frames that
  // ran before it came.
  ConfigResponse Fetch() {
    std::optional<ConfigResponse> got;
    const auto handle = RemoteConfigService::FetchCompleted().Subscribe([&](const ConfigResponse& r) { got = r; });
    RemoteConfigService::FetchConfigs();
    framesWhilePending = 0;
    testsupport::WaitFor(
        [&] {
          Frame();
          if (!got) ++framesWhilePending;
          return got.has_value();
        },
        30);
    RemoteConfigService::FetchCompleted().Unsubscribe(handle);
    EXPECT_TRUE(got) << "no fetch result";
    return got.value_or(ConfigResponse{});
  }

  // The temporary stream closes at the end of its statement, so the text is on disk before the
  // path is returned. Binary mode keeps the bytes exactly as given.
  static std::string WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  static bool Logged(const std::string& fragment) {
    for (const auto& line : engine::Log::Captured())
      if (line.text.find(fragment) != std::string::npos) return true;
    return false;
  }

  int framesWhilePending = 0;
};

// Label is deliberately a number, so that reading it as text exercises the fallback.
const std::string kGoodBody = R"({"AppVersion": "1.6", "RandomAdsFactor": 7, "Label": 3})";

TEST_F(ServicesSdkTest, FileAddressGivesRemoteResultAndTypedReadsFallBackOnWrongTypes) {
  const auto file = WriteFile(Scratch().File("remote config.json"), kGoodBody);
  Start(Settings(ToConfigUrl(file)));
  EXPECT_TRUE(RemoteConfigService::CheckForInternetConnection());
  const auto r = Fetch();
  EXPECT_EQ(r.requestOrigin, ConfigOrigin::Remote);
  EXPECT_EQ(r.status, ConfigRequestStatus::Success);
  const auto& config = RemoteConfigService::appConfig();
  EXPECT_EQ(config.GetString("AppVersion"), "1.6");
  EXPECT_EQ(config.GetInt("RandomAdsFactor"), 7);
  // Absent keys and values of another type read as the default.
  EXPECT_EQ(config.GetInt("AppVersion", -1), -1);
  EXPECT_EQ(config.GetString("Label", "none"), "none");
  EXPECT_EQ(config.GetString("Missing", "none"), "none");
  EXPECT_FALSE(config.GetBool("RandomAdsFactor"));
  EXPECT_EQ(RemoteConfigService::pendingFetches(), 0);
  // A local file's result comes with the first frame after the request, however long its worker
  // takes: a headless run's game time must not run ahead of it (a script's expectations follow it).
  for (int i = 0; i < 5; ++i) {
    Fetch();
    EXPECT_EQ(framesWhilePending, 0);
  }
}

// True when the process has libcurl mapped.
bool NetworkLibraryLoaded() {
  bool found = false;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name && std::strstr(info->dlpi_name, "libcurl")) *static_cast<bool*>(out) = true;
        return 0;
      },
      &found);
  return found;
}

// A file:// configuration is read without the network library; the first http fetch loads it and
// works. In a fresh process: the other tests here have loaded it already.
TEST_F(ServicesSdkTest, OnlyAnHttpAddressLoadsTheNetworkLibrary) {
  if (!testsupport::InTestChild()) {
    ASSERT_TRUE(testsupport::RunTestInChild(Scratch().File("child")));
    return;
  }
  EXPECT_FALSE(NetworkLibraryLoaded()) << "libcurl is mapped before any fetch";
  Start(Settings(ToConfigUrl(WriteFile(Scratch().File("config.json"), kGoodBody))));
  EXPECT_EQ(Fetch().requestOrigin, ConfigOrigin::Remote);
  EXPECT_EQ(RemoteConfigService::appConfig().GetInt("RandomAdsFactor"), 7);
  EXPECT_FALSE(NetworkLibraryLoaded()) << "a file:// fetch loaded libcurl";

  LocalHttpServer server(LocalHttpServer::Mode::Reply, 200, R"({"RandomAdsFactor": 9})");
  Start(Settings(server.Url()));
  EXPECT_EQ(Fetch().requestOrigin, ConfigOrigin::Remote);
  EXPECT_EQ(RemoteConfigService::appConfig().GetInt("RandomAdsFactor"), 9);
  EXPECT_TRUE(NetworkLibraryLoaded());
}

// Every way a fetch can fail answers Default without a cache, Cached with the body a good fetch
// kept, and is logged.
TEST_F(ServicesSdkTest, FailedHttpFetchesFallBackToCacheOrDefault) {
  struct Case {
    const char* what;
    LocalHttpServer::Mode mode;
    int status;
    std::string body;
    const char* logged;
  };
  const Case cases[] = {
      {"error status", LocalHttpServer::Mode::Reply, 500, "{}", "HTTP status 500"},
      {"not JSON", LocalHttpServer::Mode::Reply, 200, "<html>down</html>", "not a JSON object"},
      {"JSON but no object", LocalHttpServer::Mode::Reply, 200, "[1, 2]", "not a JSON object"},
      {"too large", LocalHttpServer::Mode::Reply, 200, "{\"k\": \"" + std::string(2000, 'x') + "\"}", "larger than"},
      {"never answers", LocalHttpServer::Mode::Silent, 0, "", "timed out"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both passes share one scratch folder with the cases before them.
    for (const bool cached : {false, true}) {
      SCOPED_TRACE(cached ? "with a cached body" : "without a cache");
      auto settings = Settings("");
      // The oversized body is 2009 bytes, about twice this limit, while the good body stays far
      // below it.
      settings.maxBodyBytes = 1000;
      settings.timeoutSeconds = 0.5;
      // The cached pass of the previous case leaves a body behind. Without this removal the next
      // uncached pass would answer Cached.
      std::filesystem::remove_all(settings.cacheDir);
      if (cached) {
        // This server lives only to the end of the block. The second Start below then has just the
        // cache on disk to fall back on.
        LocalHttpServer good(LocalHttpServer::Mode::Reply, 200, kGoodBody);
        settings.remoteConfigUrl = good.Url();
        Start(settings);
        ASSERT_EQ(Fetch().requestOrigin, ConfigOrigin::Remote);
      }
      LocalHttpServer bad(c.mode, c.status, c.body);
      settings.remoteConfigUrl = bad.Url();
      Start(settings);
      // Two cases expect the same fragment, so lines of earlier fetches must not count for this
      // one.
      engine::Log::ClearCaptured();
      const auto r = Fetch();
      // Exactly one request: a failed fetch is not tried again by itself.
      EXPECT_EQ(bad.requests(), 1);
      EXPECT_EQ(r.status, ConfigRequestStatus::Failed);
      EXPECT_EQ(r.requestOrigin, cached ? ConfigOrigin::Cached : ConfigOrigin::Default);
      EXPECT_EQ(RemoteConfigService::appConfig().GetInt("RandomAdsFactor", -1), cached ? 7 : -1);
      EXPECT_TRUE(Logged(c.logged));
      // Frames went on while the server held the connection.
      if (c.mode == LocalHttpServer::Mode::Silent) {
        // Half a second of waiting at about 1 ms a turn allows hundreds of frames. The low bound
        // leaves room for a slow machine and still fails if the fetch blocks the frame.
        EXPECT_GT(framesWhilePending, 5);
        EXPECT_FALSE(RemoteConfigService::CheckForInternetConnection());
      }
    }
  }
}

TEST_F(ServicesSdkTest, DamagedCacheIsDiscardedNotTrusted) {
  auto settings = Settings("http://127.0.0.1:1/config");  // nothing listens on port 1
  std::filesystem::create_directories(settings.cacheDir);
  // The closing brace is missing, so the text does not parse even though the key and its 3 are
  // readable. The test expects Default, not a value rescued from it.
  const auto cache = WriteFile(settings.cacheDir + "/remote-config.json", R"({"RandomAdsFactor": 3)");
  Start(settings);
  const auto r = Fetch();
  EXPECT_EQ(r.requestOrigin, ConfigOrigin::Default);
  EXPECT_FALSE(std::filesystem::exists(cache));
  EXPECT_TRUE(Logged("damaged"));
  EXPECT_FALSE(RemoteConfigService::CheckForInternetConnection());
}

// What is no regular file would block its reader (a FIFO until a writer comes, a folder never
// ends): it is refused without being opened, and the frames go on.
TEST_F(ServicesSdkTest, FileAddressOfAFifoOrFolderIsRefusedWithoutBlocking) {
  const auto fifo = Scratch().File("config.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const auto& path : {fifo, Scratch().path().string()}) {
    SCOPED_TRACE(path);
    Start(Settings(ToConfigUrl(path)));
    engine::Log::ClearCaptured();
    const auto r = Fetch();
    EXPECT_EQ(r.requestOrigin, ConfigOrigin::Default);
    EXPECT_TRUE(Logged(path + " is not a regular file"));
  }
}

TEST_F(ServicesSdkTest, ACacheThatCannotBeWrittenIsLogged) {
  const auto file = WriteFile(Scratch().File("remote.json"), kGoodBody);
  auto settings = Settings(ToConfigUrl(file));
  settings.cacheDir = WriteFile(Scratch().File("plain-file"), "not a folder");
  Start(settings);
  EXPECT_EQ(Fetch().requestOrigin, ConfigOrigin::Remote);
  EXPECT_TRUE(Logged("Remote config: " + settings.cacheDir + "/remote-config.json.tmp cannot be written"));
}

// The platform's own start makes the id, whatever the remote configuration: no sign-in is needed
// for the first session to name its installation.
TEST_F(ServicesSdkTest, TheFirstSessionRecordsTheInstallationIdWithoutASignIn) {
  const auto settings = Settings("");
  Start(settings);
  auto init = ServicesPlatform::InitializeAsync();
  Frame();
  std::ifstream events(settings.dataDir + "/analytics-events.jsonl");
  std::string line;
  ASSERT_TRUE(std::getline(events, line));
  const auto record = nlohmann::json::parse(line);
  const std::string id = record.value("installationId", "");
  EXPECT_EQ(id.size(), 32u) << line;
  std::ifstream file(settings.dataDir + "/services.json");
  ASSERT_TRUE(file) << "services.json is written";
  EXPECT_EQ(nlohmann::json::parse(file).value("installationId", ""), id);
  auto signIn = AuthenticationService::SignInAnonymouslyAsync();
  Frame();
  EXPECT_EQ(AuthenticationService::PlayerId(), id);
}

TEST_F(ServicesSdkTest, NoAddressAnswersDefaultOnALaterFrame) {
  Start(Settings(""));
  EXPECT_FALSE(RemoteConfigService::CheckForInternetConnection());
  // With nothing to fetch, subscribers still get an answer, so code waiting for FetchCompleted
  // does not wait for good.
  EXPECT_EQ(Fetch().requestOrigin, ConfigOrigin::Default);
}

TEST_F(ServicesSdkTest, ShutdownWithAFetchHangingEndsTheWorker) {
  LocalHttpServer silent(LocalHttpServer::Mode::Silent);
  auto settings = Settings(silent.Url());
  // Ten minutes: a shutdown that waited for the timeout would show as a hanging test.
  settings.timeoutSeconds = 600;
  Start(settings);
  // Called directly because the Fetch helper would wait for a result that is not coming.
  RemoteConfigService::FetchConfigs();
  Frames(3);
  rt.reset();  // joins the worker without waiting out the timeout; must not post to a dead engine
  SUCCEED();
}

TEST_F(ServicesSdkTest, InitialisationAndSignInKeepTheIdInTheServicesFile) {
  const auto settings = Settings("");
  Start(settings);
  // Signing in before initialisation is accepted as a call, and the error shows in the task a
  // frame later.
  auto signInEarly = AuthenticationService::SignInAnonymouslyAsync();
  auto first = ServicesPlatform::InitializeAsync();
  auto second = ServicesPlatform::InitializeAsync();
  EXPECT_FALSE(first.IsDone());  // asynchronous: done on a later frame
  Frame();
  EXPECT_TRUE(signInEarly.IsFaulted());
  EXPECT_TRUE(first.IsDone() && !first.IsFaulted());
  EXPECT_TRUE(second.IsDone() && !second.IsFaulted());
  auto signIn = AuthenticationService::SignInAnonymouslyAsync();
  Frame();
  ASSERT_TRUE(AuthenticationService::IsSignedIn());
  const std::string id = AuthenticationService::PlayerId();
  EXPECT_EQ(id.size(), 32u);
  // The game's own store must stay free of the id, which belongs to the services' data folder.
  EXPECT_FALSE(rt->store().HasKey("installationId"));

  Start(settings);  // the next run signs in with the same id
  auto init = ServicesPlatform::InitializeAsync();
  Frame();
  // Initialisation needed the frame above to finish. Signing in earlier would fault like
  // signInEarly.
  auto again = AuthenticationService::SignInAnonymouslyAsync();
  Frame();
  EXPECT_EQ(AuthenticationService::PlayerId(), id);
}

TEST_F(ServicesSdkTest, InitialisationCanBeSetToFail) {
  auto settings = Settings("");
  settings.initialisationFails = true;
  Start(settings);
  auto init = ServicesPlatform::InitializeAsync();
  Frame();
  EXPECT_TRUE(init.IsFaulted());
  EXPECT_THROW(init.Result(), ServicesInitializationException);
  EXPECT_FALSE(ServicesPlatform::IsInitialized());
}

// Counts in the file itself, which gathers records across runs. A missing file gives 0, because
// the first getline fails.
int SessionStarts(const std::string& dataDir) {
  std::ifstream in(dataDir + "/analytics-events.jsonl");
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.find("sessionStart") != std::string::npos;
  return n;
}

TEST_F(ServicesSdkTest, OptingOutStopsSessionRecordsAndOptingInResumesThem) {
  const auto settings = Settings("");
  auto run = [&] {
    Start(settings);
    auto init = ServicesPlatform::InitializeAsync();
    Frame();
  };
  run();
  EXPECT_EQ(SessionStarts(settings.dataDir), 1);
  AnalyticsService::OptOut();
  run();  // a later run of an opted-out user records nothing
  EXPECT_TRUE(AnalyticsService::OptedOut());
  EXPECT_EQ(SessionStarts(settings.dataDir), 1);
  EXPECT_TRUE(AnalyticsService::RecordedEvents().empty());
  AnalyticsService::ProvideOptInConsent("analytics", true);
  // Consent writes a record at once, taking the count from 1 to 2 without a new run. The run below
  // adds the third.
  EXPECT_EQ(SessionStarts(settings.dataDir), 2);
  run();
  EXPECT_EQ(SessionStarts(settings.dataDir), 3);
}

TEST_F(ServicesSdkTest, ConsentCheckFailureAndPrivacyFetch) {
  auto settings = Settings("");
  settings.consentCheckFails = true;
  settings.dataPrivacyUrl = "https://privacy.example.org/me";
  Start(settings);
  auto check = AnalyticsService::CheckForRequiredConsentsAsync();
  EXPECT_THROW(AnalyticsService::OptOut(), ConsentCheckException);
  EXPECT_THROW(AnalyticsService::ProvideOptInConsent("x", true), ConsentCheckException);
  std::string success, failure;
  DataPrivacy::FetchPrivacyUrl([&](const std::string& url) { success = url; },
                               [&](const std::string& e) { failure = e; });
  Frame();
  EXPECT_THROW(check.Result(), ConsentCheckException);
  EXPECT_EQ(success, "https://privacy.example.org/me");
  EXPECT_TRUE(failure.empty());

  settings.privacyFetchFails = true;
  Start(settings);
  success.clear();
  DataPrivacy::FetchPrivacyUrl([&](const std::string& url) { success = url; },
                               [&](const std::string& e) { failure = e; });
  Frame();
  EXPECT_TRUE(success.empty());
  EXPECT_FALSE(failure.empty());
}

TEST(ServicesSettingsTest, ParsesKnownKeysAndNamesBadOnes) {
  const auto s = ServicesSettings::Parse(R"({"remoteConfigUrl": "https://a/b", "timeoutSeconds": 1.5})", "f.json");
  EXPECT_EQ(s.remoteConfigUrl, "https://a/b");
  EXPECT_DOUBLE_EQ(s.timeoutSeconds, 1.5);
  // In turn: a negative time, an unknown key, text for a boolean, broken JSON, JSON that is no
  // object, and a number beyond the range of a double.
  for (const char* bad : {R"({"timeoutSeconds": -1})", R"({"nope": 1})", R"({"consentCheckFails": "yes"})", "[", "3",
                          R"({"timeoutSeconds": 1e999})"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ServicesSettings::Parse(bad, "f.json"), ServicesSettingsError);
  }
  EXPECT_EQ(ToConfigUrl("http://x/y"), "http://x/y");
  EXPECT_EQ(ToConfigUrl("/tmp/a/../b.json"), "file:///tmp/b.json");
  // An unescaped # would start a URL fragment and cut the path short at "my config".
  EXPECT_EQ(ToConfigUrl("/tmp/my config#1.json"), "file:///tmp/my%20config%231.json");
}

}  // namespace
