// Quit and OpenURL.
#include "engine/platform/Application.h"

#include <spawn.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/IoLoop.h"

// Passes quit requests to the engine and addresses to the current context's opener. OpenURL checks
// the address before it looks up the opener, so a refused address reaches no opener. Its true
// means the address was handed over: a desktop handler that fails to start shows only in the log.
extern char** environ;

namespace engine {
namespace {

// The schemes the app opens: web pages and the store links of the platforms it targets.
constexpr std::array<std::string_view, 6> kAllowedSchemes = {"http",      "https", "market",
                                                             "itms-apps", "amzn",  "ms-windows-store"};

}  // namespace

void Application::Quit() {
  if (auto* engine = Service<Engine>()) engine->RequestQuit();
}

// "HTTPS:a b" passes the scheme check as "https", then fails on its space.
bool Application::IsAllowedUrl(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string scheme(url.substr(0, colon));
  // The unsigned char parameter matters, since std::tolower is undefined for negative values other
  // than EOF.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  if (std::find(kAllowedSchemes.begin(), kAllowedSchemes.end(), scheme) == kAllowedSchemes.end()) return false;
  // Control characters and spaces never belong in an address handed to another program.
  return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool Application::OpenURL(const std::string& url) {
  if (!IsAllowedUrl(url)) {
    Log::Error("OpenURL refused: \"" + url + "\" is not an address the app opens");
    return false;
  }
  auto* opener = Service<UrlOpener>();
  if (!opener) {
    Log::Error("OpenURL: no handler to open \"" + url + "\"");
    return false;
  }
  opener->Open(url);
  return true;
}

void DesktopUrlOpener::Open(const std::string& url) {
  std::string program = "xdg-open";
  std::array<char*, 3> argv = {program.data(), const_cast<char*>(url.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    Log::Error("OpenURL: xdg-open could not be started for \"" + url + "\"");
    return;
  }
  Log::Info("Opening " + url);
  // The handler is reaped by the I/O loop when it ends, so that no finished one lingers.
  auto* loop = Service<IoLoop>();
  if (!loop) return;  // no loop to reap it: it stays a zombie until the run ends
  try {
    loop->AddChild(pid, [](int) {});
  } catch (const IoLoopError& e) {
    Log::Error(std::string("OpenURL: the handler is left to the end of the run: ") + e.what());
  }
}

void RecordingUrlOpener::Open(const std::string& url) {
  opened.push_back(url);
  Log::Info("OpenURL " + url);
}

}  // namespace engine
