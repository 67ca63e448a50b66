// The default folders of the XDG base directories, by one rule: the variable's value when it is an
// absolute path (relative values are ignored), else a folder under HOME. The app's command line
// and the `soundboard` command both take the data folder from here, so a control command finds the
// board started without --data-dir. Any thread; values only.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace control {

// `xdgValue`/soundboard when `xdgValue` is absolute, else `home`/`underHome`/soundboard. Throws
// std::runtime_error naming `variable` when neither is usable.
std::filesystem::path XdgAppFolder(const std::optional<std::string>& xdgValue, const std::optional<std::string>& home,
                                   const char* variable, const std::filesystem::path& underHome);

// $XDG_DATA_HOME/soundboard, else ~/.local/share/soundboard (same rule).
std::string DefaultDataDir(const std::optional<std::string>& xdgDataHome, const std::optional<std::string>& home);

}  // namespace control
