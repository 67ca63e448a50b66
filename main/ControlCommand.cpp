// A control command: find the board's socket by the data folder, send, print, map to an exit code.
#include "main/ControlCommand.h"

#include <filesystem>
#include <ostream>

#include "control/ControlClient.h"

namespace soundboard {

control::SocketLocation ControlSocketFor(const std::string& dataDir, const Environment& env) {
  const std::filesystem::path temp =
      env.tmpDir && !env.tmpDir->empty() && std::filesystem::path(*env.tmpDir).is_absolute()
          ? std::filesystem::path(*env.tmpDir)
          : std::filesystem::path("/tmp");
  return control::LocateSocket(dataDir, env.xdgRuntimeDir, temp);
}

int RunControlCommand(const CommandLine& cmd, const Environment& env, std::ostream& out, std::ostream& err) {
  std::string dataDir;
  try {
    dataDir = cmd.dataDir ? *cmd.dataDir : DefaultDataDir(env);
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
  const auto location = ControlSocketFor(dataDir, env);
  const auto result = control::SendRequest(location.socket, *cmd.control);
  const std::string folder = control::CanonicalDataDir(dataDir).string();
  using Kind = control::ClientResult::Kind;
  if (result.kind == Kind::NoBoard) {
    err << "no soundboard is running on the data folder " << folder << " (" << result.problem << ")\n";
    return 1;
  }
  if (result.kind == Kind::Failed) {
    err << "the soundboard on the data folder " << folder << " did not answer: " << result.problem << '\n';
    return 1;
  }
  const auto& reply = result.reply;
  switch (reply.status) {
    case control::ReplyStatus::Ok:
      for (const auto& field : reply.fields) out << field << '\n';
      return 0;
    case control::ReplyStatus::Unknown:
      err << "the board has no icon named '" << reply.fields.front() << "' (soundboard list prints the names)\n";
      return 2;
    case control::ReplyStatus::Error:
      err << "the board refused the command: " << reply.fields.front() << '\n';
      return 1;
  }
  return 1;
}

}  // namespace soundboard
