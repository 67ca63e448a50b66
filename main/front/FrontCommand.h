// The small `soundboard` command that desktop key bindings run: it answers the control commands
// (play NAME, stop NAME, stop-all, list [--keys], favourite NAME, with --data-dir DIR before or
// after the verb) itself, in a few milliseconds and with nothing loaded but the C++ runtime, and
// hands every other command line to the app (soundboard-app) with execv, unchanged, so that the
// pid, the signals and the standard streams are the app's. It answers only what it can decide exactly as the app's
// command line would: anything else (help, version, any other option, a doubtful word) goes to the app, which then
// gives the answer and the error messages. Main thread; values only but LocateApp.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "control/client/ControlProtocol.h"

namespace soundboard::front {

struct ControlCommandLine {
  control::Request request;
  std::optional<std::string> dataDir;  // none: the default data folder
  friend bool operator==(const ControlCommandLine&, const ControlCommandLine&) = default;
};

// The control command `argv` asks for, when it is one exactly: the verb and its name once, and
// --data-dir DIR (or --data-dir=DIR) at most once, before or after; the name and the folder not
// empty and not taken for an option or a command. None for every other command line.
std::optional<ControlCommandLine> ReadControlCommand(int argc, const char* const* argv);

// The app beside `self` (this command's own file): `appFromBin`/soundboard-app (the installed
// layout, bin/ to the app's private folder), else soundboard-app in the same folder (the build
// tree). None when neither is an executable file.
std::optional<std::filesystem::path> LocateApp(const std::filesystem::path& self,
                                               const std::filesystem::path& appFromBin);

}  // namespace soundboard::front
