// Types shared by the preference store and its backends: a stored value is a 32-bit integer or a
// text, a change set lists what one commit must write. Plain data, no thread affinity.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

using PreferenceValue = std::variant<std::int32_t, std::string>;

// Ordered with a transparent comparator so lookups take a std::string_view without a copy.
using PreferenceMap = std::map<std::string, PreferenceValue, std::less<>>;

// One key to write: `value` points at the new value held by the store, or is null for a delete.
// The pointers stay valid only for the duration of the commit call.
struct PreferenceChange {
  std::string_view key;
  const PreferenceValue* value = nullptr;
};

enum class ClearFirst { No, Yes };

enum class StoreAccess { ReadWrite, ReadOnly };

// How long a commit may wait for another process that holds the write lock.
enum class CommitWait {
  NoWait,       // end-of-frame commits: never stall a frame, retry next frame instead
  WaitForLock,  // explicit saves and the final commit on close: wait a bounded time
};

// Everything one commit writes, applied in order after an optional wipe of all rows.
struct PreferenceChangeSet {
  ClearFirst clearFirst = ClearFirst::No;
  std::vector<PreferenceChange> changes;
};

}  // namespace engine
