// The SQLite file behind a PreferenceStore: one table of typed rows in WAL mode with
// synchronous=NORMAL, so a crash loses at most the last uncommitted changes and never corrupts the
// file. Owned by one store; not thread-safe. The only place that talks to SQLite.
#pragma once

#include <memory>
#include <string>

#include "engine/store/PreferenceBackend.h"

struct sqlite3;

namespace engine {

class SqliteBackend final : public PreferenceBackend {
 public:
  // Opens (ReadWrite: creates if missing, together with its folder) and validates the file.
  // Throws PreferenceStoreError naming the path when it cannot be opened, is not a preference
  // store (not SQLite, foreign tables, newer format), or is locked by another process.
  SqliteBackend(std::string path, StoreAccess access);
  ~SqliteBackend() override;

  SqliteBackend(const SqliteBackend&) = delete;
  SqliteBackend& operator=(const SqliteBackend&) = delete;

  PreferenceMap LoadAll() override;
  void Commit(const PreferenceChangeSet& changes, CommitWait wait) override;
  // Checkpoints the WAL into the main file (truncating it) and closes the connection.
  void Close() override;

  // Marker in the SQLite header that tells our files from any other SQLite database.
  static constexpr int kApplicationId = 0x53425046;  // "SBPF"
  static constexpr int kSchemaVersion = 1;

 private:
  class Statement;

  enum class FileState { Fresh, Store };  // an empty file to set up, or one of our stores

  [[noreturn]] void ThrowOpenError(const std::string& reason) const;
  // Open-time statements; each throws PreferenceStoreError naming the path.
  void Exec(const char* sql);
  // Runs a statement that yields one row and reads it with read(stmt); an error is an open error.
  template <typename Read>
  auto QueryOne(const char* sql, Read read);
  int QueryInt(const char* sql);
  std::string QueryText(const char* sql);

  // The open-time checks, in order: the marker, the rows, the journal, the table, the statements.
  void ValidateOrCreateSchema();
  FileState CheckMarker();   // throws for a file that is not a store of ours or of a newer format
  PreferenceMap ReadRows();  // every row, checked; throws PreferenceStoreError on a bad one
  void UseWriteAheadLog();   // falls back to a rollback journal with an error in the log
  void CreateSchema();       // the table and the marker of a fresh file, in one transaction
  void PrepareStatements();
  void ApplyChanges(const PreferenceChangeSet& changes);
  void SetBusyTimeout(int milliseconds);

  std::string path_;
  StoreAccess access_;
  sqlite3* db_ = nullptr;
  PreferenceMap loaded_;  // rows read while validating, handed out once by LoadAll()
  std::unique_ptr<Statement> upsert_;
  std::unique_ptr<Statement> deleteOne_;
  std::unique_ptr<Statement> deleteAll_;
};

}  // namespace engine
