// Reading the network settings with nlohmann-json; each wrong value names its file and key.
#include "ads/sdk/NetworkSettings.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/BoundedJson.h"

namespace ads::sdk {
namespace {

using nlohmann::json;

// The longest latency or countdown a setting may ask for: a day of game time.
constexpr double kMaxSeconds = 86400;

// Marked noreturn because Seconds, Text and Fill call it on the failing path and then have nothing
// to return. The key arrives already joined to its parents, so a wrong fill of the banner is
// reported as "formats.banner.fill".
[[noreturn]] void Bad(const std::string& file, const std::string& key, const std::string& expected) {
  throw NetworkSettingsError("ad network settings " + file + ": \"" + key + "\": expected " + expected);
}

double Seconds(const json& value, const std::string& file, const std::string& key) {
  // Both ends are allowed: 0 and 86400 pass, -1 and 86401 do not. The type is tested first because
  // reading a double out of a text or an object would throw the JSON library's own exception. A
  // NaN passes both comparisons, so isfinite is what turns it away.
  if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > kMaxSeconds ||
      !std::isfinite(value.get<double>()))
    Bad(file, key, "a number of seconds from 0 to 86400");
  return value.get<double>();
}

std::string Text(const json& value, const std::string& file, const std::string& key) {
  if (!value.is_string()) Bad(file, key, "a text");
  return value.get<std::string>();
}

// Maps the words onto the ends of the probability range, so "always" and 1 give the same setting.
// Any other text fails the number test and ends in Bad.
double Fill(const json& value, const std::string& file, const std::string& key) {
  if (value == "always") return 1.0;
  if (value == "never") return 0.0;
  if (value.is_number() && value.get<double>() >= 0 && value.get<double>() <= 1) return value.get<double>();
  Bad(file, key, "\"always\", \"never\" or a probability from 0 to 1");
}

// Writes into `out` key by key, so a format that gives only its latency keeps the fill and error
// it came with. A misspelt key is an error rather than ignored.
void ReadFormat(const json& j, const std::string& file, const std::string& key, FormatSettings& out) {
  if (!j.is_object()) Bad(file, key, "an object with fill, latency and error");
  for (const auto& [name, value] : j.items()) {
    const std::string at = key + "." + name;
    if (name == "fill") out.fill = Fill(value, file, at);
    else if (name == "latency") out.latency = Seconds(value, file, at);
    else if (name == "error") out.error = Text(value, file, at);
    else Bad(file, at, "one of fill, latency, error");
  }
}

}  // namespace

NetworkSettings NetworkSettings::Parse(const std::string& text, const std::string& file) {
  json root;
  try {
    root = engine::ParseBoundedJson(text, "ad network settings " + file);
  } catch (const engine::BoundedJsonError& e) {  // a syntax error, a number no double holds, too deep
    // Rethrown as the settings' own type, so callers have a single exception to catch for both bad
    // syntax and bad values.
    throw NetworkSettingsError(e.what());
  }
  if (!root.is_object()) throw NetworkSettingsError("ad network settings " + file + ": expected a JSON object");
  // Filled locally and returned only at the end: a wrong value throws, and no half-read settings
  // reach the caller.
  NetworkSettings settings;
  for (const auto& [name, value] : root.items()) {
    if (name == "description") continue;
    if (name == "initialisationLatency") settings.initLatency = Seconds(value, file, name);
    else if (name == "headlessCloseSeconds") settings.headlessCloseSeconds = Seconds(value, file, name);
    else if (name == "rewardSeconds") settings.rewardSeconds = Seconds(value, file, name);
    else if (name == "paid") {
      // A missing key yields a null here, which fails the type test just as a wrong type does. The
      // value must be written as a whole number: 1500 passes, 1500.0 does not.
      if (!value.is_object() || !value.value("currency", json()).is_string() ||
          !value.value("value", json()).is_number_integer())
        Bad(file, name, "an object with a \"currency\" text and a whole \"value\"");
      settings.paid = {value["currency"].get<std::string>(), value["value"].get<std::int64_t>()};
    } else if (name == "reward") {
      if (!value.is_object() || !value.value("type", json()).is_string() || !value.value("amount", json()).is_number())
        Bad(file, name, "an object with a \"type\" text and an \"amount\"");
      settings.reward = {value["type"].get<std::string>(), value["amount"].get<double>()};
    } else if (name == "formats") {
      if (!value.is_object()) Bad(file, name, "an object keyed by format");
      for (const auto& [formatName, format] : value.items()) {
        bool known = false;
        // Matching through FormatKey keeps one spelling of the format names; a format added to
        // AdFormat must also join this list to be configurable.
        for (AdFormat f : {AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded, AdFormat::AppOpen})
          if (FormatKey(f) == formatName) {
            ReadFormat(format, file, "formats." + formatName, settings[f]);
            known = true;
          }
        if (!known) Bad(file, "formats." + formatName, "one of banner, interstitial, rewarded, appOpen");
      }
    } else {
      Bad(file, name,
          "one of description, initialisationLatency, headlessCloseSeconds, rewardSeconds, paid, reward, formats");
    }
  }
  return settings;
}

NetworkSettings NetworkSettings::Load(const std::string& file) {
  // Only keeps is_directory from throwing. For a missing file the answer is false, and the failed
  // open below reports it.
  std::error_code ec;
  // Tested before opening, since on Linux a stream can open a folder and fails only when read.
  if (std::filesystem::is_directory(file, ec))
    throw NetworkSettingsError("ad network settings " + file + ": is a folder, not a file");
  std::ifstream in(file, std::ios::binary);
  if (!in)
    throw NetworkSettingsError("ad network settings " + file + ": cannot be read (no such file, or no permission)");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file);
}

// Changes only fill and error. Latencies stay at 0, so each load still gets its answer through the
// failed callback, with this message.
NetworkSettings NetworkSettings::None() {
  NetworkSettings settings;
  for (auto& format : settings.formats) {
    format.fill = 0.0;
    format.error = "No fill (ads are off in this run)";
  }
  return settings;
}

}  // namespace ads::sdk
