// The engine's preference store: typed settings (32-bit integers and texts) served from memory and
// written back in one transaction per frame, so a crash loses at most the current frame. A store is
// owned by whoever opened it and used from one thread (the main thread); it is not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/store/PreferenceTypes.h"

namespace engine {

class PreferenceBackend;

// What one successful commit wrote: the keys it set or deleted, in key order, and whether it
// began by wiping every row (DeleteAll). Valid for the duration of the event call only.
struct PreferenceCommit {
  ClearFirst wiped = ClearFirst::No;
  const std::set<std::string, std::less<>>& keys;
  bool Touches(std::string_view key) const { return wiped == ClearFirst::Yes || keys.find(key) != keys.end(); }
  // True when the wipe or any key written starts with `prefix`.
  bool TouchesPrefix(std::string_view prefix) const {
    if (wiped == ClearFirst::Yes) return true;
    const auto it = keys.lower_bound(prefix);
    return it != keys.end() && it->starts_with(prefix);
  }
};

// A store that cannot be opened, or a write that cannot be taken. The message names the file or
// the key and what was expected.
class PreferenceStoreError : public std::runtime_error {
 public:
  using runtime_error::runtime_error;
};

enum class CommitMode {
  PerFrame,  // changes collect in memory until CommitPending(), Save() or Close()
  PerWrite,  // every Set/Delete commits on its own (a baseline for benchmarks)
};

class PreferenceStore {
 public:
  // Limits of one write; larger ones throw PreferenceStoreError at the call.
  static constexpr std::size_t kMaxKeyBytes = 1024;
  static constexpr std::size_t kMaxStringBytes = 16u * 1024u * 1024u;

  // Opens the store file, creating it and its folder if missing, and loads every key. A file that
  // cannot be opened or is not a preference store (not SQLite, foreign tables, newer format,
  // locked by another process) throws PreferenceStoreError naming the path; it is never reset.
  static std::unique_ptr<PreferenceStore> OpenFile(const std::string& path, CommitMode mode = CommitMode::PerFrame);
  // Loads an existing store file without keeping it open; every write throws.
  static std::unique_ptr<PreferenceStore> OpenReadOnly(const std::string& path);
  // A store without a file: commits only clear the pending changes.
  static std::unique_ptr<PreferenceStore> InMemory();

  // Commits what is pending and closes; never throws.
  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  bool HasKey(std::string_view key) const;
  // The value of an int key; `defaultValue` when the key is missing or holds a text (logged as an
  // error naming the key, since the next write would replace a value of another kind unseen).
  std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0) const;
  // The value of a text key; `defaultValue` when the key is missing or holds an int (logged as
  // an error, as above).
  std::string GetString(std::string_view key, std::string_view defaultValue = "") const;

  // Every key that starts with `prefix`, in key order (bytewise).
  std::vector<std::string> KeysStartingWith(std::string_view prefix) const;

  // Writes replace whatever the key held, of either type. Writing the value a key already holds
  // changes nothing. They throw PreferenceStoreError for an empty key, a key over kMaxKeyBytes, a
  // text over kMaxStringBytes, and on a store that is closed or read-only.
  void SetInt(std::string_view key, std::int32_t value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Commits now, waiting a bounded time if another process holds the file's lock.
  void Save();
  // The end-of-frame commit: one transaction for everything changed since the last commit,
  // nothing when nothing changed. Never waits for a lock.
  void CommitPending();
  // Neither commit throws: a failure is logged with the file and the reason, the changes stay
  // pending (and readable) and the next commit retries them. Both do nothing once closed.

  // Commits, checkpoints and closes the file; later writes throw. Reads keep answering from
  // memory. Changes that still cannot be committed are logged as lost. A second call does nothing.
  void Close();

  bool HasPendingChanges() const;
  // Changes that Close() could not commit and that are therefore lost; 0 before Close().
  std::size_t lostChanges() const { return lostChanges_; }
  // Successful commits so far (for an in-memory store: commits of pending changes).
  std::int64_t transactionCount() const;

  // Raised after each successful commit, once its changes are in the file, with the store (which
  // then reads exactly what was committed) and what the commit wrote. Lets a layer above name its
  // own durable writes (the favourites' debug line) without the store knowing them.
  Event<const PreferenceStore&, const PreferenceCommit&>& committed() { return committed_; }
  // Raised after each commit that failed before Close(), with what it tried to write (still
  // pending), so that a layer above can tell the user that a change of theirs is not saved yet.
  Event<const PreferenceStore&, const PreferenceCommit&>& commitFailed() { return commitFailed_; }

  // The path the store was opened with; empty for an in-memory store.
  const std::string& path() const;

 private:
  PreferenceStore(std::string path, std::unique_ptr<PreferenceBackend> backend, StoreAccess access, CommitMode mode);

  std::string Describe() const;
  void ReportTypeMismatch(std::string_view key, std::string_view held, std::string_view asked,
                          std::string_view defaultShown) const;
  void CheckWritable(std::string_view action, std::string_view key) const;
  void CheckKey(std::string_view key) const;
  void MarkDirty(std::string_view key);
  void AfterWrite();
  bool Commit(CommitWait wait);

  std::string path_;
  std::unique_ptr<PreferenceBackend> backend_;
  StoreAccess access_;
  CommitMode mode_;
  PreferenceMap values_;
  std::set<std::string, std::less<>> dirty_;  // keys whose row must be written or deleted
  ClearFirst clearAll_ = ClearFirst::No;      // DeleteAll() since the last commit
  bool closed_ = false;
  bool commitFailing_ = false;  // the last commit failed; repeats of its message log at debug level
  std::string lastCommitError_;
  std::int64_t transactionCount_ = 0;
  Event<const PreferenceStore&, const PreferenceCommit&> committed_;
  Event<const PreferenceStore&, const PreferenceCommit&> commitFailed_;
  std::size_t lostChanges_ = 0;
};

}  // namespace engine
