// Settings of the simulated ad network, read from a JSON file (resources/ads/network.json by
// default): per format the fill (always, never or a probability), the load latency and the error
// message of a load that is not filled; how long the network takes to start, the rewarded ad's
// countdown, the paid value of an app-open showing, and after how long a headless run closes a
// full-screen ad by itself. Values only; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "ads/sdk/AdTypes.h"

namespace ads::sdk {

// A settings file that cannot be read or holds a wrong value; the message names the file and key.
class NetworkSettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FormatSettings {
  // The chance that a load is filled: 1 always, 0 never.
  double fill = 1.0;
  // Seconds of game time from the request to its answer.
  double latency = 0.0;
  // The message of an unfilled load.
  std::string error = "No fill";
};

struct NetworkSettings {
  double initLatency = 0.0;
  std::array<FormatSettings, 4> formats{};  // by AdFormat
  // Seconds of game time before a headless run closes a full-screen ad by itself; 0: never.
  double headlessCloseSeconds = 5.0;
  // Seconds a rewarded ad counts down before it grants the reward.
  double rewardSeconds = 5.0;
  Reward reward{"coins", 10};
  AdValue paid{"USD", 1500};

  FormatSettings& operator[](AdFormat format) { return formats[static_cast<std::size_t>(format)]; }
  const FormatSettings& operator[](AdFormat format) const { return formats[static_cast<std::size_t>(format)]; }

  // Reads a settings file; keys left out keep the defaults above. Throws NetworkSettingsError.
  static NetworkSettings Load(const std::string& file);
  // Parses settings text; `file` names it in errors. Throws NetworkSettingsError.
  static NetworkSettings Parse(const std::string& text, const std::string& file);
  // The built-in "none": the network starts but fills nothing.
  static NetworkSettings None();
};

}  // namespace ads::sdk
