// The app as the platform sees it: quitting, opening addresses with the desktop's handler.
// OpenURL passes the address as one argument to the handler (no shell) and only for the schemes
// the app uses; headless runs record and log the address instead. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void Open(const std::string& url) = 0;
};

// Starts `xdg-open URL` without a shell and does not wait for it; the I/O loop of the context reaps it.
class DesktopUrlOpener : public UrlOpener {
 public:
  void Open(const std::string& url) override;
};

// Keeps every address it is asked to open and logs it (headless runs, tests).
class RecordingUrlOpener : public UrlOpener {
 public:
  void Open(const std::string& url) override;
  std::vector<std::string> opened;
};

class Application {
 public:
  // Ends the loop after the current frame (after the preference store's commit).
  static void Quit();
  // Opens `url` with the current context's UrlOpener when its scheme is allowed; false (and an error in the
  // log) for any other scheme or a malformed address.
  static bool OpenURL(const std::string& url);
  static bool IsAllowedUrl(std::string_view url);
};

}  // namespace engine
