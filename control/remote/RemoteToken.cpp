/*
 * Makes, stores, loads and compares the token that the remote page's links carry. Loading returns
 * the stored token only if its form and its file's mode and owner pass; otherwise a fresh one is
 * written to disk before it is returned. Failures leave as std::runtime_error, which RemotePage
 * catches. Nothing is cached here between calls.
 */
#include "control/remote/RemoteToken.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "engine/core/Log.h"

namespace control {
namespace {

// Reads errno, so callers build the error before any clean-up call such as unlink can overwrite
// it.
std::runtime_error FileError(const std::filesystem::path& file, const std::string& what) {
  return std::runtime_error("remote page: the token file " + file.string() + " " + what + ": " + std::strerror(errno));
}

}  // namespace

std::string MakeRemoteToken() {
  std::array<unsigned char, 16> bits{};
  std::size_t got = 0;
  while (got < bits.size()) {
    // May deliver fewer bytes than asked or be interrupted by a signal, hence the loop.
    const ssize_t n = getrandom(bits.data() + got, bits.size() - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw std::runtime_error(std::string("remote page: no random bits for a token: ") + std::strerror(errno));
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const unsigned char byte : bits) {
    // High half first: 0xa7 becomes "a7", so 16 bytes give the 32 characters IsRemoteToken
    // expects.
    token += kHex[byte >> 4];
    token += kHex[byte & 0xf];
  }
  return token;
}

bool IsRemoteToken(std::string_view text) {
  if (text.size() != 32) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string LoadOrMakeRemoteToken(const std::filesystem::path& dataFolder) {
  const auto file = dataFolder / kRemoteTokenFile;
  std::string text;
  if (std::ifstream in(file); in) std::getline(in, text);
  // A token that others could read (or a file of another user's) may be known to them: it is
  // replaced, so that its links stop working.
  struct stat status {};
  // No group or other bits may be set: 0600 passes, while 0640 leaves 040 and fails.
  const bool private_ =
      ::stat(file.c_str(), &status) == 0 && (status.st_mode & 077) == 0 && status.st_uid == ::getuid();
  // A missing or empty file leaves `text` empty, which fails here and leads to a new token.
  if (IsRemoteToken(text) && private_) return text;
  if (IsRemoteToken(text))
    engine::Log::Info("remote page: the token file could be read by others; the page gets a new address");
  auto token = MakeRemoteToken();
  KeepRemoteToken(dataFolder, token);
  return token;
}

void KeepRemoteToken(const std::filesystem::path& dataFolder, const std::string& token) {
  const auto file = dataFolder / kRemoteTokenFile;
  // A new file of our own, never one someone put in the way, then renamed over the old token.
  const auto fresh = dataFolder / (std::string(kRemoteTokenFile) + ".new." + std::to_string(getpid()));
  ::unlink(fresh.c_str());
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw FileError(fresh, "cannot be created");
  const std::string line = token + "\n";
  bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  written = ::fchmod(fd, 0600) == 0 && written;
  // Flushed before the rename, so that a crash does not leave the final name on unwritten data.
  written = ::fsync(fd) == 0 && written;
  if (::close(fd) != 0) written = false;
  if (!written) {
    const auto error = FileError(fresh, "cannot be written");
    ::unlink(fresh.c_str());
    throw error;
  }
  // Replaces the old file in one step: a reader finds either the old token or the new one, whole.
  if (::rename(fresh.c_str(), file.c_str()) != 0) {
    const auto error = FileError(file, "cannot be replaced");
    ::unlink(fresh.c_str());
    throw error;
  }
}

bool SameToken(std::string_view given, std::string_view token) {
  if (given.size() != token.size()) return false;
  unsigned char differ = 0;
  // Gathers differences without an early exit, so the time taken does not tell where the first
  // mismatch is.
  for (std::size_t i = 0; i < token.size(); ++i) differ |= static_cast<unsigned char>(given[i] ^ token[i]);
  return differ == 0;
}

}  // namespace control
