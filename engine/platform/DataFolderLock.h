// One running instance per data folder: an exclusive, non-waiting flock on the folder's lock file,
// held for as long as the object lives. The system drops the lock when its holder dies, so a crash
// or a SIGKILL never blocks the next start; the lock file itself stays in the folder. The holder's
// process id is written into the file so that a refused start can name it. Main thread only.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

// The folder is locked by another process; the message names the folder and, when known, the
// holder's process id.
class DataFolderInUse : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class DataFolderLock {
 public:
  static constexpr const char* kFileName = "soundboard.lock";

  // Locks `folder`, which must exist. Throws DataFolderInUse when another process holds the lock,
  // std::runtime_error naming the lock file when it cannot be opened or locked.
  explicit DataFolderLock(const std::string& folder);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace engine
