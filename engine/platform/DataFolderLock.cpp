// The data-folder lock with flock(2). The descriptor is opened close-on-exec: a child the app
// starts (the desktop's URL handler, and the browser it starts) must not keep the lock alive.
#include "engine/platform/DataFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"

namespace engine {
namespace {

// The process id the holder wrote into the lock file, or "" when there is none to read.
std::string HolderOf(int fd) {
  std::array<char, 32> buffer{};
  const ssize_t n = pread(fd, buffer.data(), buffer.size() - 1, 0);
  if (n <= 0) return "";
  std::string text(buffer.data(), static_cast<std::size_t>(n));
  text.erase(text.find_last_not_of(" \n") + 1);
  return text.find_first_not_of("0123456789") == std::string::npos ? text : "";
}

}  // namespace

DataFolderLock::DataFolderLock(const std::string& folder) {
  const std::string file = (std::filesystem::path(folder) / kFileName).string();
  fd_ = open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw std::runtime_error("lock file " + file + " of the data folder cannot be opened: " + std::strerror(errno));
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    const std::string holder = error == EWOULDBLOCK ? HolderOf(fd_) : "";
    close(fd_);
    fd_ = -1;
    if (error == EWOULDBLOCK)
      throw DataFolderInUse("data folder " + folder + " is in use by another running soundboard" +
                            (holder.empty() ? std::string() : " (process " + holder + ")") +
                            "; only one may use a data folder at a time");
    throw std::runtime_error("lock file " + file + " of the data folder cannot be locked: " + std::strerror(error));
  }
  // The lock holds whether or not the id can be written; a refused start then names the folder only.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
    Log::Debug("lock file " + file + ": the process id could not be written");
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace engine
