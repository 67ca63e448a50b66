// The storage-less backend: the store's in-memory map is the only copy of the data.
#include "engine/store/MemoryBackend.h"

namespace engine {

PreferenceMap MemoryBackend::LoadAll() { return {}; }

void MemoryBackend::Commit(const PreferenceChangeSet&, CommitWait) {}

void MemoryBackend::Close() {}

}  // namespace engine
