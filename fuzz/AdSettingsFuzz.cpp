// Feeds arbitrary text to the reader of the simulated ad network's settings. Text is either read
// or refused with a NetworkSettingsError; settings that were read hold only values the network
// can use (fills from 0 to 1, latencies and countdowns from 0 to a day).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/sdk/NetworkSettings.h"
#include "fuzz/FuzzSupport.h"

using ads::sdk::NetworkSettings;
using ads::sdk::NetworkSettingsError;

namespace {

bool Seconds(double s) { return std::isfinite(s) && s >= 0 && s <= 86400; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  NetworkSettings settings;
  try {
    settings = NetworkSettings::Parse(text, "network.json");
  } catch (const NetworkSettingsError&) {
    return 0;
  }
  fuzz::Check(Seconds(settings.initLatency) && Seconds(settings.headlessCloseSeconds) &&
              Seconds(settings.rewardSeconds));
  for (const auto& format : settings.formats)
    fuzz::Check(format.fill >= 0 && format.fill <= 1 && Seconds(format.latency));
  fuzz::Check(std::isfinite(settings.reward.amount));
  return 0;
}
