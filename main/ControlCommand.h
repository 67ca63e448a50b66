// The control commands of the app's command line (`soundboard play NAME`, `stop NAME`, `stop-all`,
// `list [--keys]`, `favourite NAME`), carried out by control/client/ControlCommand with the app's environment; the
// board's own control socket is found the same way. Main thread only.
#pragma once

#include <iosfwd>

#include "control/client/ControlSocketPath.h"
#include "main/CommandLine.h"

namespace soundboard {

// The control socket of the board on `dataDir`, from the environment's runtime and temporary folders.
control::SocketLocation ControlSocketFor(const std::string& dataDir, const Environment& env);

// Sends the command and prints the answer (control::RunControlCommand); answers the exit code: 0
// done, 2 an unknown name, 1 no board on the folder, no answer or a refused request.
int RunControlCommand(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err);

}  // namespace soundboard
