// A control command of the command line (`soundboard play NAME`, `stop NAME`, `stop-all`, `list`,
// `list --keys`, `favourite NAME`, `show`, `open DIR`) from start to end: the board's socket by the data folder and the
// environment, one round trip, the answer printed and mapped to the exit code. Shared by the app and the small
// `soundboard` command that answers these commands without starting the app. Main thread only.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "control/client/ControlProtocol.h"
#include "control/client/ControlSocketPath.h"

namespace control {

// The parts of the environment a control command reads.
struct ClientEnvironment {
  std::optional<std::string> xdgDataHome;    // the default data folder
  std::optional<std::string> home;           // its fallback
  std::optional<std::string> xdgRuntimeDir;  // where the control socket lives
  std::optional<std::string> tmpDir;         // TMPDIR: the control socket's fallback folder

  static ClientEnvironment FromProcess();
};

// The control socket of the board on `dataDir`: in the runtime folder, else in the temporary folder
// (TMPDIR when it is absolute, else /tmp).
SocketLocation ControlSocketFor(const std::string& dataDir, const std::optional<std::string>& runtimeDir,
                                const std::optional<std::string>& tmpDir);

// `open`'s folder made absolute from this process's working folder, which the board does not share;
// every other request as it is.
Request WithAbsoluteFolder(Request request);

// Sends the command to the board on `dataDir` (none: the default data folder) and prints the
// answer: `list` the icons' labels (list-keys their keys) one a line, `favourite` the toggle's
// message ("boing added to favs"), play, stop, stop-all, show and open nothing. Answers the exit code: 0 done,
// 2 an unknown name or a label several icons share (the message lists their keys), 1 no board on
// the folder, no answer, a refused request or no data folder to be found.
int RunControlCommand(const Request& request, const std::optional<std::string>& dataDir, const ClientEnvironment& env,
                      std::ostream& out, std::ostream& err);

}  // namespace control
