// A control command: find the board's socket by the data folder, send, print, map to an exit code.
#include "control/client/ControlCommand.h"

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "control/client/ControlClient.h"
#include "control/client/DataFolder.h"

namespace control {
namespace {

// Keeps an unset variable (none) apart from one set to an empty text, and copies the value, as
// getenv's pointer may not outlast a later change of the environment.
std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

// From /srv/music, "../sounds/./new" becomes "/srv/sounds/new". The tidying works on the text
// alone: it follows no symbolic links. When the absolute path cannot be formed, the name is sent
// as given.
Request WithAbsoluteFolder(Request request) {
  if (request.verb != Verb::Open) return request;
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(request.name, ec);
  if (!ec) request.name = absolute.lexically_normal().string();
  return request;
}

ClientEnvironment ClientEnvironment::FromProcess() {
  ClientEnvironment env;
  env.xdgDataHome = GetEnv("XDG_DATA_HOME");
  env.home = GetEnv("HOME");
  env.xdgRuntimeDir = GetEnv("XDG_RUNTIME_DIR");
  env.tmpDir = GetEnv("TMPDIR");
  return env;
}

SocketLocation ControlSocketFor(const std::string& dataDir, const std::optional<std::string>& runtimeDir,
                                const std::optional<std::string>& tmpDir) {
  // A relative TMPDIR would mean a different folder in each process, depending on where it was
  // started, so it counts as unset, as an empty one does.
  const std::filesystem::path temp = tmpDir && !tmpDir->empty() && std::filesystem::path(*tmpDir).is_absolute()
                                         ? std::filesystem::path(*tmpDir)
                                         : std::filesystem::path("/tmp");
  return LocateSocket(dataDir, runtimeDir, temp);
}

int RunControlCommand(const Request& request, const std::optional<std::string>& dataDirGiven,
                      const ClientEnvironment& env, std::ostream& out, std::ostream& err) {
  std::string dataDir;
  try {
    // The default folder is worked out only when none was given; if that throws, its message is
    // printed and nothing is sent.
    dataDir = dataDirGiven ? *dataDirGiven : DefaultDataDir(env.xdgDataHome, env.home);
  } catch (const std::exception& e) {
    err << e.what() << '\n';
    return 1;
  }
  const auto location = ControlSocketFor(dataDir, env.xdgRuntimeDir, env.tmpDir);
  const auto result = SendRequest(location.socket, WithAbsoluteFolder(request));
  // Only for the messages below; the socket was located from `dataDir` as it was given.
  const std::string folder = CanonicalDataDir(dataDir).string();
  using Kind = ClientResult::Kind;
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
    case ReplyStatus::Ok:
      for (const auto& field : reply.fields) out << field << '\n';
      return 0;
    case ReplyStatus::Unknown:
      // front() relies on ParseReply, which accepts an "unknown" or "error" answer only with
      // exactly one field.
      err << "the board has no icon named '" << reply.fields.front()
          << "' (soundboard list prints the labels, list --keys the keys)\n";
      return 2;
    case ReplyStatus::Ambiguous: {
      err << "several icons are labelled '" << reply.fields.front() << "'; name one by its key:";
      // Field 0 is the label and the keys start at 1; ParseReply makes sure there is at least one.
      // The fields "Bell", "bell1", "bell2" print as "'Bell'; name one by its key: bell1, bell2".
      for (std::size_t i = 1; i < reply.fields.size(); ++i) err << (i == 1 ? " " : ", ") << reply.fields[i];
      err << " (soundboard list --keys prints the keys)\n";
      return 2;
    }
    case ReplyStatus::Error: err << "the board refused the command: " << reply.fields.front() << '\n'; return 1;
  }
  // A status that no case above handles counts as a failure.
  return 1;
}

}  // namespace control
