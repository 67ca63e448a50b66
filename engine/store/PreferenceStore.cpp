// The preference store: an in-memory map of every key plus the set of keys changed since the last
// commit, handed to the backend as one change set per commit.
#include "engine/store/PreferenceStore.h"

#include <fmt/format.h>

#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/store/MemoryBackend.h"
#include "engine/store/PreferenceBackend.h"
#include "engine/store/SqliteBackend.h"

namespace engine {
namespace {

// Keys in messages: long ones are cut so that an oversized key does not flood the log.
std::string QuoteKey(std::string_view key) {
  // A key of 64 bytes or fewer is shown whole; one of 65 shows its first 64 and then "... (65
  // bytes)".
  constexpr std::size_t kShown = 64;
  if (key.size() <= kShown) return fmt::format("'{}'", key);
  return fmt::format("'{}...' ({} bytes)", key.substr(0, kShown), key.size());
}

}  // namespace

std::unique_ptr<PreferenceStore> PreferenceStore::OpenFile(const std::string& path, CommitMode mode) {
  auto backend = std::make_unique<SqliteBackend>(path, StoreAccess::ReadWrite);
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(path, std::move(backend), StoreAccess::ReadWrite, mode));
}

std::unique_ptr<PreferenceStore> PreferenceStore::OpenReadOnly(const std::string& path) {
  // The commit mode passed below never matters: CheckWritable refuses each write of a read-only
  // store before AfterWrite looks at it.
  auto backend = std::make_unique<SqliteBackend>(path, StoreAccess::ReadOnly);
  return std::unique_ptr<PreferenceStore>(
      new PreferenceStore(path, std::move(backend), StoreAccess::ReadOnly, CommitMode::PerFrame));
}

// The empty path marks a store without a file for Describe and the constructor's log line. Commits
// still run against MemoryBackend, so pending changes are cleared and subscribers told just as
// with a file.
std::unique_ptr<PreferenceStore> PreferenceStore::InMemory() {
  return std::unique_ptr<PreferenceStore>(new PreferenceStore(std::string(), std::make_unique<MemoryBackend>(),
                                                              StoreAccess::ReadWrite, CommitMode::PerFrame));
}

PreferenceStore::PreferenceStore(std::string path, std::unique_ptr<PreferenceBackend> backend, StoreAccess access,
                                 CommitMode mode)
    : path_(std::move(path)), backend_(std::move(backend)), access_(access), mode_(mode) {
  // Must come before the read-only Close below, since a closed backend takes no more calls. Reads
  // are answered from values_ from here on, even after the store is closed.
  values_ = backend_->LoadAll();
  if (access_ == StoreAccess::ReadOnly) {
    // Everything is in memory now; holding the file open would only hold its locks.
    backend_->Close();
  }
  if (!path_.empty()) {
    Log::Info(fmt::format("Preferences: opened '{}'{} with {} key(s)", path_,
                          access_ == StoreAccess::ReadOnly ? " read-only" : "", values_.size()));
  }
}

PreferenceStore::~PreferenceStore() {
  try {
    Close();
  } catch (...) {
    // Close logs its own failures; nothing may escape a destructor.
  }
}

std::string PreferenceStore::Describe() const {
  return path_.empty() ? std::string("in-memory preference store") : fmt::format("preference store '{}'", path_);
}

// Runs before CheckKey in the setters, so a closed or read-only store is reported first, whatever
// the key. When both reasons hold, "closed" is the one named.
void PreferenceStore::CheckWritable(std::string_view action, std::string_view key) const {
  const char* reason = nullptr;
  if (closed_) reason = "the store is closed";
  else if (access_ == StoreAccess::ReadOnly) reason = "the store was opened read-only";
  if (reason == nullptr) return;
  // Reached by DeleteAll, which has no key to name, and by a setter given an empty key.
  if (key.empty()) throw PreferenceStoreError(fmt::format("{}: cannot {}: {}", Describe(), action, reason));
  throw PreferenceStoreError(fmt::format("{}: cannot {} key {}: {}", Describe(), action, QuoteKey(key), reason));
}

void PreferenceStore::CheckKey(std::string_view key) const {
  if (key.empty()) throw PreferenceStoreError(fmt::format("{}: a key must not be empty", Describe()));
  // The limit is inclusive and counts bytes, not characters.
  if (key.size() > kMaxKeyBytes) {
    throw PreferenceStoreError(
        fmt::format("{}: key {} is too long: keys are limited to {} bytes", Describe(), QuoteKey(key), kMaxKeyBytes));
  }
}

bool PreferenceStore::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

std::vector<std::string> PreferenceStore::KeysStartingWith(std::string_view prefix) const {
  std::vector<std::string> keys;
  // The map is ordered, so keys sharing a prefix lie side by side: with "a", "a.x", "a.y" and "b",
  // the prefix "a." starts at "a.x" and stops at "b". An empty prefix matches every key.
  for (auto it = values_.lower_bound(prefix); it != values_.end() && it->first.starts_with(prefix); ++it)
    keys.push_back(it->first);
  return keys;
}

void PreferenceStore::ReportTypeMismatch(std::string_view key, std::string_view held, std::string_view asked,
                                         std::string_view defaultShown) const {
  Log::Error(fmt::format("{}: key {} holds {}, not {}; reading the default {}", Describe(), QuoteKey(key), held, asked,
                         defaultShown));
}

// A missing key gives the default silently; a key of the other type gives it with a logged error.
// Nothing is converted: the text "5" does not read as 5.
std::int32_t PreferenceStore::GetInt(std::string_view key, std::int32_t defaultValue) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return defaultValue;
  const auto* value = std::get_if<std::int32_t>(&it->second);
  if (value == nullptr) {
    ReportTypeMismatch(key, "a text", "an integer", std::to_string(defaultValue));
    return defaultValue;
  }
  return *value;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view defaultValue) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::string(defaultValue);
  const auto* value = std::get_if<std::string>(&it->second);
  if (value == nullptr) {
    ReportTypeMismatch(key, "an integer", "a text", fmt::format("\"{}\"", defaultValue));
    return std::string(defaultValue);
  }
  return *value;
}

void PreferenceStore::SetInt(std::string_view key, std::int32_t value) {
  CheckWritable("set", key);
  CheckKey(key);
  const auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    const auto* current = std::get_if<std::int32_t>(&it->second);
    // An equal value of the same type costs no commit. The comparison is with the value in memory,
    // not the stored one, so going from 1 to 2 and back to 1 before a commit still leaves the key
    // pending.
    if (current != nullptr && *current == value) return;
    it->second = value;
  }
  MarkDirty(key);
  AfterWrite();
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  CheckWritable("set", key);
  CheckKey(key);
  // Checked before values_ is touched, so a refused text leaves the old value in place.
  if (value.size() > kMaxStringBytes) {
    throw PreferenceStoreError(fmt::format("{}: cannot set key {}: a text of {} bytes is over the limit of {} bytes",
                                           Describe(), QuoteKey(key), value.size(), kMaxStringBytes));
  }
  const auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::string(value));
  } else {
    const auto* current = std::get_if<std::string>(&it->second);
    if (current != nullptr && *current == value) return;
    it->second = std::string(value);
  }
  MarkDirty(key);
  AfterWrite();
}

void PreferenceStore::DeleteKey(std::string_view key) {
  CheckWritable("delete", key);
  CheckKey(key);
  const auto it = values_.find(key);
  // Deleting a key that is not there marks nothing and commits nothing.
  if (it == values_.end()) return;
  values_.erase(it);
  // The key is now in dirty_ but not in values_, which is how Commit recognises a deletion.
  MarkDirty(key);
  AfterWrite();
}

void PreferenceStore::DeleteAll() {
  CheckWritable("delete all keys", {});
  // An empty map with dirty keys means deletions not yet committed, so the wipe still goes ahead
  // then.
  if (values_.empty() && dirty_.empty()) return;
  values_.clear();
  // The wipe covers every earlier change; only writes made after it need rows of their own.
  dirty_.clear();
  clearAll_ = ClearFirst::Yes;
  AfterWrite();
}

void PreferenceStore::MarkDirty(std::string_view key) {
  // The lookup first avoids building a string for a key that is already pending.
  if (dirty_.find(key) == dirty_.end()) dirty_.emplace(key);
}

void PreferenceStore::AfterWrite() {
  // The result is dropped on purpose: after a failure the change stays pending, and the next
  // commit carries it along.
  if (mode_ == CommitMode::PerWrite) Commit(CommitWait::NoWait);
}

bool PreferenceStore::Commit(CommitWait wait) {
  if (!HasPendingChanges()) return true;

  PreferenceChangeSet changes;
  changes.clearFirst = clearAll_;
  changes.changes.reserve(dirty_.size());
  for (const std::string& key : dirty_) {
    const auto it = values_.find(key);
    // Holds a pointer into values_, null for a deleted key, so values_ must not change until the
    // backend returns. A key written three times since the last commit is sent once, with its
    // latest value.
    changes.changes.push_back({key, it != values_.end() ? &it->second : nullptr});
  }

  try {
    backend_->Commit(changes, wait);
  } catch (const PreferenceCommitError& e) {
    const std::string text =
        fmt::format("Preferences: could not save {} change(s){} to '{}': {}; they stay pending and are retried",
                    dirty_.size(), clearAll_ == ClearFirst::Yes ? " and a wipe" : "", path_, e.what());
    // A lock held for a while would fail every frame: report it once, then quietly until it clears.
    if (!commitFailing_ || lastCommitError_ != e.what()) Log::Error(text);
    else Log::Debug(text);
    commitFailing_ = true;
    lastCommitError_ = e.what();
    // Not at Close(): what is lost there is reported above, when no one is left to tell.
    if (!closed_ && commitFailed_.HasSubscribers()) commitFailed_.Raise(*this, PreferenceCommit{clearAll_, dirty_});
    // dirty_ and clearAll_ are left as they were, so the next attempt rebuilds the same changes
    // plus any made since.
    return false;
  }

  if (commitFailing_) {
    Log::Info(fmt::format("Preferences: '{}' saved again after a failed attempt", path_));
    commitFailing_ = false;
    lastCommitError_.clear();
  }
  // The pending state is taken out and reset before subscribers are called, so a write made from a
  // handler counts as a new change and is not cleared with the old ones.
  const auto written = std::move(dirty_);
  const ClearFirst wiped = clearAll_;
  // A moved-from container is valid but its contents are unspecified; clearing makes it surely
  // empty.
  dirty_.clear();
  clearAll_ = ClearFirst::No;
  ++transactionCount_;
  if (committed_.HasSubscribers()) committed_.Raise(*this, PreferenceCommit{wiped, written});
  return true;
}

void PreferenceStore::Save() {
  // After a failed Close the lost changes are still in dirty_; without this check they would be
  // sent to a closed backend.
  if (closed_ || access_ == StoreAccess::ReadOnly) return;
  Commit(CommitWait::WaitForLock);
}

void PreferenceStore::CommitPending() {
  if (closed_ || access_ == StoreAccess::ReadOnly) return;
  Commit(CommitWait::NoWait);
}

void PreferenceStore::Close() {
  if (closed_) return;
  // Set before the last commit, so that handlers of that commit can no longer write and a second
  // Close does nothing.
  closed_ = true;
  // The constructor has already closed a read-only store's backend.
  if (access_ == StoreAccess::ReadOnly) return;
  if (!Commit(CommitWait::WaitForLock)) {
    // A pending wipe counts as one change: three dirty keys and a wipe make 4.
    lostChanges_ = dirty_.size() + (clearAll_ == ClearFirst::Yes ? 1 : 0);
    Log::Error(fmt::format("Preferences: closing '{}' with {} unsaved change(s); they are lost", path_, lostChanges_));
  }
  // Also reached when the last commit failed, so the storage is released either way.
  backend_->Close();
}

bool PreferenceStore::HasPendingChanges() const { return clearAll_ == ClearFirst::Yes || !dirty_.empty(); }

std::int64_t PreferenceStore::transactionCount() const { return transactionCount_; }

const std::string& PreferenceStore::path() const { return path_; }

}  // namespace engine
