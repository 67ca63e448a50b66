// The storage behind a PreferenceStore: loads every row once at open and applies change sets
// atomically. Owned by one store and used from that store's thread only.
#pragma once

#include <stdexcept>

#include "engine/store/PreferenceTypes.h"

namespace engine {

// Raised by a backend when a commit could not be applied; nothing of that commit was written.
// The message is the storage layer's own description (e.g. "database is locked").
class PreferenceCommitError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

class PreferenceBackend {
 public:
  virtual ~PreferenceBackend() = default;

  // Every stored key and value. Called once, right after the backend is opened.
  virtual PreferenceMap LoadAll() = 0;

  // Applies the whole change set in one transaction, or nothing of it (throws PreferenceCommitError).
  virtual void Commit(const PreferenceChangeSet& changes, CommitWait wait) = 0;

  // Releases the storage (for a file: checkpoint and close). Later calls are not allowed.
  virtual void Close() = 0;
};

}  // namespace engine
