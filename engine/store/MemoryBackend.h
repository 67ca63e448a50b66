// A backend with no storage at all: starts empty and accepts every commit. Used by
// PreferenceStore::InMemory() for tests and for runs that must not touch the disk.
#pragma once

#include "engine/store/PreferenceBackend.h"

namespace engine {

class MemoryBackend final : public PreferenceBackend {
 public:
  PreferenceMap LoadAll() override;
  void Commit(const PreferenceChangeSet& changes, CommitWait wait) override;
  void Close() override;
};

}  // namespace engine
