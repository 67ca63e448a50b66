// The control commands of the command line (`soundboard play NAME`, `stop-all`, `list`,
// `favourite NAME`): the socket of the board on the command's data folder, and one round trip to
// it. Main thread only.
#pragma once

#include <iosfwd>

#include "control/ControlSocketPath.h"
#include "main/CommandLine.h"

namespace soundboard {

// The control socket of the board on `dataDir`, from the environment's runtime and temporary folders.
control::SocketLocation ControlSocketFor(const std::string& dataDir, const Environment& env);

// Sends the command and prints the answer: `list` the icon names one a line, `favourite` the
// toggle's message ("boing added to favs"), play and stop-all nothing. Answers the exit code: 0
// done, 2 an unknown name, 1 no board on the folder, no answer or a refused request.
int RunControlCommand(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err);

}  // namespace soundboard
