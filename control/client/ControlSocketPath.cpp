// The control socket's folder and name.
#include "control/client/ControlSocketPath.h"

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace control {
namespace {

// The array must also hold the terminating zero, so one byte is kept back: with the 108 bytes of
// Linux, the longest path is 107.
constexpr std::size_t kSocketPathMax = sizeof(sockaddr_un{}.sun_path) - 1;

// A folder that is ours, is no link, and that no one else may enter or change.
bool IsPrivateFolder(const std::filesystem::path& folder, std::string* problem) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link to a folder fails the S_ISDIR test below
  // instead of passing as its target.
  if (lstat(folder.c_str(), &st) != 0) {
    if (problem) *problem = folder.string() + " cannot be read: " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    if (problem) *problem = folder.string() + " is not a folder";
    return false;
  }
  if (st.st_uid != geteuid()) {
    if (problem) *problem = folder.string() + " belongs to another user";
    return false;
  }
  // Any permission bit for group or others refuses the folder: 0750 & 077 is 050, while 0700 & 077
  // is 0.
  if ((st.st_mode & 077) != 0) {
    if (problem) *problem = folder.string() + " is open to other users (its mode must be 0700)";
    return false;
  }
  return true;
}

}  // namespace

std::filesystem::path CanonicalDataDir(const std::filesystem::path& dataDir) {
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(std::filesystem::absolute(dataDir, error), error);
  // The fallback works on the text alone: it removes "." and ".." but resolves no links.
  if (error) return std::filesystem::absolute(dataDir).lexically_normal();
  // "DIR/" and "DIR" are one folder.
  if (!canonical.has_filename() && canonical.has_parent_path() && canonical != canonical.root_path())
    canonical = canonical.parent_path();
  return canonical;
}

std::string DataDirHash(const std::filesystem::path& canonicalDataDir) {
  // The board and the command each compute this hash for themselves, so a change here parts them.
  // The multiplication wraps modulo 2^64 by design.
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : canonicalDataDir.string()) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  // Fills from the right, lowest four bits first: 0x1f puts "f" at 15 and "1" at 14, and the rest
  // stay "0".
  for (int i = 15; i >= 0; --i, hash >>= 4) text[static_cast<std::size_t>(i)] = kHex[hash & 0xf];
  return text;
}

SocketLocation LocateSocket(const std::filesystem::path& dataDir, const std::optional<std::string>& runtimeDir,
                            const std::filesystem::path& tempDir) {
  const std::string name = "board-" + DataDirHash(CanonicalDataDir(dataDir)) + ".sock";
  SocketLocation location;
  std::string problem;
  if (!runtimeDir || runtimeDir->empty()) {
    problem = "XDG_RUNTIME_DIR is not set";
  } else if (std::filesystem::path(*runtimeDir).is_relative()) {
    problem = "XDG_RUNTIME_DIR is not an absolute path";
  } else if (!IsPrivateFolder(*runtimeDir, &problem)) {
    problem = "XDG_RUNTIME_DIR " + problem;
  } else {
    location.folder = std::filesystem::path(*runtimeDir) / "soundboard";
    if ((location.folder / name).string().size() > kSocketPathMax) problem = "XDG_RUNTIME_DIR is too long a path";
  }
  // Catches both kinds of failure: no folder chosen, or one chosen whose full socket path was too
  // long. The temporary folder then replaces it.
  if (location.folder.empty() || !problem.empty()) {
    location.folder = tempDir / ("soundboard-" + std::to_string(geteuid()));
    location.notice = problem + ": the control socket is in " + location.folder.string();
  }
  location.socket = location.folder / name;
  return location;
}

void PrepareSocketFolder(const SocketLocation& location) {
  if (location.socket.string().size() > kSocketPathMax)
    throw std::runtime_error("control socket " + location.socket.string() + ": the path is too long for a socket");
  // A folder that exists already is no error here; whether it may be used is decided by the check
  // below, which runs in both cases.
  if (mkdir(location.folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("control socket folder " + location.folder.string() +
                             " cannot be made: " + std::strerror(errno));
  std::string problem;
  if (!IsPrivateFolder(location.folder, &problem)) throw std::runtime_error("control socket folder " + problem);
}

}  // namespace control
