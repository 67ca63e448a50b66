// A control command of the app's command line, with the app's view of the environment.
#include "main/ControlCommand.h"

#include "control/client/ControlCommand.h"

namespace soundboard {

control::SocketLocation ControlSocketFor(const std::string& dataDir, const Environment& env) {
  return control::ControlSocketFor(dataDir, env.xdgRuntimeDir, env.tmpDir);
}

int RunControlCommand(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err) {
  const control::ClientEnvironment client{env.xdgDataHome, env.home, env.xdgRuntimeDir, env.tmpDir};
  return control::RunControlCommand(*cmd.control, cmd.dataDir, client, out, err);
}

}  // namespace soundboard
