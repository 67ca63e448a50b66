// Reading the services settings with nlohmann-json; each wrong value names its file and key.
#include "services/sdk/ServicesSettings.h"

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"

namespace services::sdk {
namespace {

using nlohmann::json;

// Turns settings text into a ServicesSettings and a path into a file address. Load reads the file
// and passes its text to Parse, which starts from the struct's defaults and overwrites the keys it
// finds. Text, Flag and the range checks end in Bad on a wrong value, and Bad throws, so the
// caller gets an exception and no half-filled settings.
[[noreturn]] void Bad(const std::string& file, const std::string& key, const std::string& expected) {
  throw ServicesSettingsError("services settings " + file + ": \"" + key + "\": expected " + expected);
}

std::string Text(const json& value, const std::string& file, const std::string& key) {
  if (!value.is_string()) Bad(file, key, "a text");
  return value.get<std::string>();
}

bool Flag(const json& value, const std::string& file, const std::string& key) {
  if (!value.is_boolean()) Bad(file, key, "true or false");
  return value.get<bool>();
}

}  // namespace

ServicesSettings ServicesSettings::Parse(const std::string& text, const std::string& file) {
  json root;
  try {
    root = engine::ParseBoundedJson(text, "services settings " + file);
  } catch (const engine::BoundedJsonError& e) {  // a syntax error, a number no double holds, too deep
    // Rethrown as the layer's own type, so callers catch one exception for syntax and value errors
    // alike.
    throw ServicesSettingsError(e.what());
  }
  if (!root.is_object()) throw ServicesSettingsError("services settings " + file + ": expected an object");
  ServicesSettings s;
  // An unknown key is an error, so a misspelt one cannot quietly leave its default in force;
  // dataDir and cacheDir are refused here too.
  for (const auto& [key, value] : root.items()) {
    if (key == "remoteConfigUrl") s.remoteConfigUrl = Text(value, file, key);
    else if (key == "timeoutSeconds") {
      // is_number comes first because get would throw its own exception on a text; 0 fails and 600
      // passes.
      if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() <= 0 ||
          value.get<double>() > 600)
        Bad(file, key, "a number of seconds above 0 and at most 600");
      s.timeoutSeconds = value.get<double>();
    } else if (key == "maxBodyBytes") {
      // The JSON reader stores whole numbers without a minus sign as unsigned, so -1 and 1.5 both
      // fail the type test; 64u << 20 is 67108864, which itself passes.
      if (!value.is_number_unsigned() || value.get<std::uint64_t>() == 0 || value.get<std::uint64_t>() > (64u << 20))
        Bad(file, key, "a whole number of bytes from 1 to 67108864");
      s.maxBodyBytes = value.get<std::size_t>();
    } else if (key == "analyticsPrivacyUrl") s.analyticsPrivacyUrl = Text(value, file, key);
    else if (key == "dataPrivacyUrl") s.dataPrivacyUrl = Text(value, file, key);
    else if (key == "initialisationFails") s.initialisationFails = Flag(value, file, key);
    else if (key == "consentCheckFails") s.consentCheckFails = Flag(value, file, key);
    else if (key == "privacyFetchFails") s.privacyFetchFails = Flag(value, file, key);
    else
      Bad(file, key,
          "one of remoteConfigUrl, timeoutSeconds, maxBodyBytes, analyticsPrivacyUrl, dataPrivacyUrl, "
          "initialisationFails, consentCheckFails, privacyFetchFails");
  }
  return s;
}

ServicesSettings ServicesSettings::Load(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ServicesSettingsError("services settings " + file + ": cannot be read");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file);
}

std::string ToConfigUrl(const std::string& pathOrUrl) {
  if (pathOrUrl.find("://") != std::string::npos) return pathOrUrl;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(pathOrUrl, ec);
  const std::string path = ec ? pathOrUrl : absolute.lexically_normal().string();
  // Every byte outside the unreserved set and the slash is percent-encoded (spaces, '#', '?').
  std::string url = "file://";
  // Unsigned, because a negative char is not a valid argument to isalnum and would give a wrong
  // index below.
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url += static_cast<char>(c);
    } else {
      static const char* kHex = "0123456789ABCDEF";
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

}  // namespace services::sdk
