// Settings of our services layer, read from a JSON file (resources/services/settings.json by
// default): where the remote configuration comes from and how long a fetch may take, the largest
// body accepted, the analytics and data-privacy addresses, and switches that make the platform's
// start, the consent check or the privacy-address fetch fail (for tests and trials). The folders
// are filled in by the program, not the file. Values only; any thread.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace services::sdk {

// A settings file that cannot be read or holds a wrong value; the message names the file and key.
class ServicesSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ServicesSettings {
  // http://, https:// or file:// address of the remote configuration; empty: no fetch is made
  // and every result is Default (or Cached).
  std::string remoteConfigUrl;
  // Wall-clock seconds a fetch may take, connection included.
  double timeoutSeconds = 5.0;
  // A body larger than this is a failed fetch.
  std::size_t maxBodyBytes = 1 << 20;
  // Shown by the analytics privacy operation and handed out by the data-privacy fetch.
  std::string analyticsPrivacyUrl;
  std::string dataPrivacyUrl;
  bool initialisationFails = false;
  bool consentCheckFails = false;
  bool privacyFetchFails = false;
  // The services' own file (the anonymous id, the opt-out, the analytics events) lives in
  // dataDir and the last good configuration in cacheDir; empty keeps them in memory.
  std::string dataDir;
  std::string cacheDir;

  // Reads a settings file; keys left out keep the defaults above. Throws ServicesSettingsError.
  static ServicesSettings Load(const std::string& file);
  // Parses settings text; `file` names it in errors. Throws ServicesSettingsError.
  static ServicesSettings Parse(const std::string& text, const std::string& file);
};

// A plain path becomes an absolute file:// address; an address with a scheme is kept as it is.
std::string ToConfigUrl(const std::string& pathOrUrl);

}  // namespace services::sdk
