// The XDG base directory rule.
#include "control/client/DataFolder.h"

#include <stdexcept>

namespace control {

std::filesystem::path XdgAppFolder(const std::optional<std::string>& xdgValue, const std::optional<std::string>& home,
                                   const char* variable, const std::filesystem::path& underHome) {
  // An empty value counts as unset, and a relative one is passed over without an error.
  if (xdgValue && !xdgValue->empty() && std::filesystem::path(*xdgValue).is_absolute())
    return std::filesystem::path(*xdgValue) / "soundboard";
  if (!home || home->empty())
    throw std::runtime_error(std::string("no home folder: set HOME or ") + variable +
                             ", or pass --data-dir / --audio-out");
  // With a home of /home/u and ".local/share" this gives /home/u/.local/share/soundboard. HOME is
  // needed only on this path, so a usable variable works without it.
  return std::filesystem::path(*home) / underHome / "soundboard";
}

std::string DefaultDataDir(const std::optional<std::string>& xdgDataHome, const std::optional<std::string>& home) {
  return XdgAppFolder(xdgDataHome, home, "XDG_DATA_HOME", std::filesystem::path(".local") / "share").string();
}

}  // namespace control
