// SQLite implementation of the preference backend: validation of the file at open, a full load,
// and one IMMEDIATE transaction per commit through prepared statements.
#include "engine/store/SqliteBackend.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <utility>

#include "engine/core/Log.h"
#include "engine/store/PreferenceStore.h"

namespace engine {
namespace {

// Stored in the `kind` column.
constexpr int kKindInt = 1;
// Written to and read from existing files, and also built into the table's CHECK constraint, so
// changing either number makes stored rows unreadable.
constexpr int kKindString = 2;

// How long opening, an explicit save or the final commit waits for another process's lock.
constexpr int kLockWaitMs = 1000;

// Call this before finalizing, resetting or closing anything: sqlite3_errmsg describes the
// connection's most recent call, and cleanup can replace that message. Without a connection only
// the generic text for `rc` is available.
std::string ErrorText(sqlite3* db, int rc) {
  std::string text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  // Extended result codes keep the basic code in the low byte. SQLITE_BUSY_SNAPSHOT, for example,
  // is 517, and 517 & 0xff gives 5, which is SQLITE_BUSY.
  const int primary = rc & 0xff;
  if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
    text += " (another process holds a lock on it)";
  }
  // A write that finds no room comes back as an I/O error; the system's error tells why.
  if (db != nullptr && primary == SQLITE_IOERR && sqlite3_system_errno(db) == ENOSPC) text += ": the disk is full";
  return text;
}

}  // namespace

// A prepared statement that lives as long as the connection; every run resets it for the next.
class SqliteBackend::Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
      std::string text = ErrorText(db, rc);
      // The destructor does not run for a constructor that throws, so the handle is released here;
      // finalizing null does nothing.
      sqlite3_finalize(stmt_);
      throw PreferenceCommitError(text);
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void BindText(int index, std::string_view text) {
    // SQLITE_STATIC means SQLite keeps the pointer and makes no copy. The bytes must stay alive
    // and unchanged until Run() has cleared the bindings, which holds in ApplyChanges because the
    // change set outlives each run.
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
  }
  void BindInt(int index, std::int64_t value) { Check(sqlite3_bind_int64(stmt_, index, value)); }
  void BindNull(int index) { Check(sqlite3_bind_null(stmt_, index)); }

  // Steps to completion and resets; throws PreferenceCommitError with SQLite's message on failure.
  void Run() {
    const int rc = sqlite3_step(stmt_);
    std::string text;
    // The message is taken before the reset below. An empty `text` marks success for the check at
    // the end, so the cleanup happens on both paths.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) text = ErrorText(db_, rc);
    sqlite3_reset(stmt_);
    // Drops the pointers bound with SQLITE_STATIC, so none of them outlives the caller's text.
    sqlite3_clear_bindings(stmt_);
    if (!text.empty()) throw PreferenceCommitError(text);
  }

 private:
  // A failed bind leaves the statement reset and unbound, just as Run() does, so that the next
  // commit can use it again.
  void Check(int rc) {
    if (rc != SQLITE_OK) {
      std::string text = ErrorText(db_, rc);
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
      throw PreferenceCommitError(text);
    }
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Resolves the path, prepares the folder, opens the connection and then validates the content.
// Once this returns, the rows are already in `loaded_`, and for ReadWrite the three statements are
// prepared. Every failure raised through ThrowOpenError names the path as the caller gave it, not
// the absolute one.
SqliteBackend::SqliteBackend(std::string path, StoreAccess access) : path_(std::move(path)), access_(access) {
  namespace fs = std::filesystem;
  if (path_.empty()) throw PreferenceStoreError("preference store: the file path is empty");

  std::error_code ec;
  // Opened by absolute path so that names SQLite treats specially (":memory:") stay plain files.
  const fs::path file = fs::absolute(fs::path(path_), ec);
  if (ec) ThrowOpenError("cannot resolve the path: " + ec.message());
  if (access_ == StoreAccess::ReadWrite) {
    const fs::path folder = file.parent_path();
    if (!folder.empty() && !fs::is_directory(folder)) {
      fs::create_directories(folder, ec);
      if (ec) ThrowOpenError(fmt::format("cannot create its folder '{}': {}", folder.string(), ec.message()));
    }
  } else if (!fs::exists(file, ec)) {
    ThrowOpenError("the file does not exist");
  }
  if (fs::is_directory(file, ec)) ThrowOpenError("it is a directory, expected a file");

  // With SQLITE_OPEN_EXRESCODE calls return extended codes, which is why ErrorText masks them.
  // ReadOnly leaves out SQLITE_OPEN_CREATE, so it cannot bring a file into being.
  const int flags =
      (access_ == StoreAccess::ReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
      SQLITE_OPEN_EXRESCODE;
  const int rc = sqlite3_open_v2(file.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = ErrorText(db_, rc);
    // SQLite normally hands out a connection even when opening fails, and it has to be closed. The
    // text is copied first because the message belongs to that connection.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    ThrowOpenError(text);
  }

  // ~SqliteBackend does not run when this constructor throws, so the connection must be closed
  // here.
  try {
    SetBusyTimeout(kLockWaitMs);
    ValidateOrCreateSchema();
  } catch (...) {
    // Closing also rolls back a validation transaction left open by the failure.
    upsert_.reset();
    deleteOne_.reset();
    deleteAll_.reset();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    throw;
  }
}

SqliteBackend::~SqliteBackend() {
  try {
    Close();
  } catch (...) {
    // Close only logs; nothing may escape a destructor.
  }
}

void SqliteBackend::ThrowOpenError(const std::string& reason) const {
  throw PreferenceStoreError(fmt::format("preference store '{}' cannot be opened: {}", path_, reason));
}

// Zero removes the wait: a call that meets a foreign lock then fails at once with SQLITE_BUSY. The
// setting stays on the connection until the next call, so Commit and Close each set their own.
void SqliteBackend::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

// For opening only, since it raises PreferenceStoreError. Commit calls sqlite3_exec directly
// because its callers expect PreferenceCommitError.
void SqliteBackend::Exec(const char* sql) {
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) ThrowOpenError(ErrorText(db_, rc));
}

// Reads the first row only. A statement that ends without a row counts as a failure too. `read`
// must return a copy of what it needs, since column pointers die with the finalize that follows
// it.
template <typename Read>
auto SqliteBackend::QueryOne(const char* sql, Read read) {
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW) {
    std::string text = ErrorText(db_, rc);
    sqlite3_finalize(stmt);
    ThrowOpenError(text);
  }
  auto value = read(stmt);
  sqlite3_finalize(stmt);
  return value;
}

int SqliteBackend::QueryInt(const char* sql) {
  return QueryOne(sql, [](sqlite3_stmt* stmt) { return sqlite3_column_int(stmt, 0); });
}

std::string SqliteBackend::QueryText(const char* sql) {
  return QueryOne(sql, [](sqlite3_stmt* stmt) {
    const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    return std::string(value != nullptr ? value : "");
  });
}

// Reads first and writes later: marker and rows are checked in a read transaction, and only a
// ReadWrite store goes on to the journal mode, the table and the statements. A fresh file skips
// ReadRows because it has no table yet, which leaves `loaded_` empty.
void SqliteBackend::ValidateOrCreateSchema() {
  // One read transaction, so that the marker and the rows come from the same state of the file.
  Exec("BEGIN");
  const bool fresh = CheckMarker() == FileState::Fresh;
  // Every row is read and checked before anything is written, so a file refused for a bad row
  // is left exactly as it was.
  if (!fresh) loaded_ = ReadRows();
  Exec("COMMIT");
  if (access_ == StoreAccess::ReadOnly) return;

  // SQLite can fall back to a read-only connection when the system denies writing, even though
  // ReadWrite was asked for. Checking here reports that at open instead of at the first commit.
  if (sqlite3_db_readonly(db_, "main") == 1) ThrowOpenError("the file is not writable");
  // Must follow the COMMIT above: SQLite cannot switch to or from WAL inside a transaction.
  UseWriteAheadLog();
  Exec("PRAGMA synchronous=NORMAL");
  // The table has to exist before PrepareStatements, since SQLite resolves table and column names
  // while preparing.
  if (fresh) CreateSchema();
  try {
    PrepareStatements();
  } catch (const PreferenceCommitError& e) {
    // Statement reports failures as PreferenceCommitError; this turns them into the open error
    // that callers of the constructor expect.
    ThrowOpenError(fmt::format("its preference table is not valid: {}", e.what()));
  }
}

// Sorts the file by three numbers. A new, empty file reads 0, 0, 0 and is Fresh; our application
// id with version 1 is a Store. Our id with version 2 or 0 is refused, and so is a database with
// tables but no id, so foreign data is never written to.
SqliteBackend::FileState SqliteBackend::CheckMarker() {
  // The first read is also where a non-SQLite file or a foreign lock shows up.
  const int applicationId = QueryInt("PRAGMA application_id");
  const int version = QueryInt("PRAGMA user_version");
  const int objects = QueryInt("SELECT count(*) FROM sqlite_schema");

  if (applicationId == kApplicationId) {
    if (version > kSchemaVersion) {
      ThrowOpenError(fmt::format("it was written in format {} by a newer version; this build reads format {}", version,
                                 kSchemaVersion));
    }
    if (version < 1) ThrowOpenError(fmt::format("it has an unknown format version {}", version));
    return FileState::Store;
  }
  if (applicationId == 0 && version == 0 && objects == 0) return FileState::Fresh;
  if (applicationId != 0) {
    ThrowOpenError(fmt::format("it is an SQLite database of another application (application id 0x{:08x})",
                               static_cast<unsigned>(applicationId)));
  }
  ThrowOpenError("it is an SQLite database without the preference-store marker");
}

void SqliteBackend::UseWriteAheadLog() {
  const std::string journal = QueryText("PRAGMA journal_mode=WAL");
  if (journal != "wal") {
    // Still crash-safe with a rollback journal, only slower; keep going.
    Log::Error(fmt::format("Preferences: '{}' cannot use a write-ahead log (journal mode '{}')", path_, journal));
  }
}

// Table and marker go in together because a crash between them would leave a file with one object
// and application id 0, which CheckMarker refuses. IF NOT EXISTS covers another process that set
// up the same file after our check.
void SqliteBackend::CreateSchema() {
  Exec("BEGIN IMMEDIATE");
  const std::string create = fmt::format(
      "CREATE TABLE IF NOT EXISTS prefs("
      "key TEXT PRIMARY KEY NOT NULL, "
      "kind INTEGER NOT NULL CHECK(kind IN ({}, {})), "
      "ivalue INTEGER, "
      "svalue TEXT);"
      "PRAGMA application_id={};"
      "PRAGMA user_version={};"
      "COMMIT",
      kKindInt, kKindString, kApplicationId, kSchemaVersion);
  const int rc = sqlite3_exec(db_, create.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = ErrorText(db_, rc);
    // Autocommit is off while a transaction is open. Some errors make SQLite roll back by itself,
    // and then there is nothing left to undo.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    ThrowOpenError(text);
  }
}

// The upsert overwrites every value column, so a key that changes from text to integer keeps no
// old text. The numbered parameters must match the indexes used in ApplyChanges.
void SqliteBackend::PrepareStatements() {
  upsert_ = std::make_unique<Statement>(
      db_,
      "INSERT INTO prefs(key, kind, ivalue, svalue) VALUES(?1, ?2, ?3, ?4) "
      "ON CONFLICT(key) DO UPDATE SET kind=excluded.kind, ivalue=excluded.ivalue, svalue=excluded.svalue");
  deleteOne_ = std::make_unique<Statement>(db_, "DELETE FROM prefs WHERE key=?1");
  deleteAll_ = std::make_unique<Statement>(db_, "DELETE FROM prefs");
}

// Moves the rows out without reading the file again, so only the first call delivers them.
PreferenceMap SqliteBackend::LoadAll() { return std::move(loaded_); }

PreferenceMap SqliteBackend::ReadRows() {
  PreferenceMap values;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, ivalue, svalue FROM prefs", -1, &stmt, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = ErrorText(db_, rc);
    sqlite3_finalize(stmt);
    ThrowOpenError(fmt::format("its preference table is not valid: {}", text));
  }

  // Never returns, because ThrowOpenError throws. The code after each call relies on that.
  auto fail = [&](const std::string& reason) {
    sqlite3_finalize(stmt);
    ThrowOpenError(reason);
  };
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    const int kind = sqlite3_column_int(stmt, 1);
    if (kind == kKindInt) {
      // Read as 64 bits so that an oversized value is noticed: 2147483648 cut to 32 bits would
      // silently become -2147483648.
      const std::int64_t value = sqlite3_column_int64(stmt, 2);
      if (sqlite3_column_type(stmt, 2) != SQLITE_INTEGER || value < std::numeric_limits<std::int32_t>::min() ||
          value > std::numeric_limits<std::int32_t>::max()) {
        fail(fmt::format("key '{}' does not hold a 32-bit integer", key));
      }
      values.insert_or_assign(std::move(key), static_cast<std::int32_t>(value));
    } else if (kind == kKindString) {
      // The type is checked before sqlite3_column_text, which may convert the value and so blur
      // what was stored.
      if (sqlite3_column_type(stmt, 3) != SQLITE_TEXT) fail(fmt::format("key '{}' does not hold a text", key));
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
      std::string value(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 3)));
      values.insert_or_assign(std::move(key), std::move(value));
    } else {
      fail(fmt::format("key '{}' has an unknown kind {}", key, kind));
    }
  }
  // The loop also ends on a read error; without this check a partly read file would pass as
  // complete.
  if (rc != SQLITE_DONE) fail(ErrorText(db_, rc));
  sqlite3_finalize(stmt);
  return values;
}

// Must run inside the transaction opened by Commit. The wipe comes first so that keys set after a
// DeleteAll survive it. Deleting a key that has no row simply affects nothing.
void SqliteBackend::ApplyChanges(const PreferenceChangeSet& changes) {
  if (changes.clearFirst == ClearFirst::Yes) deleteAll_->Run();
  for (const PreferenceChange& change : changes.changes) {
    if (change.value == nullptr) {
      deleteOne_->BindText(1, change.key);
      deleteOne_->Run();
      continue;
    }
    upsert_->BindText(1, change.key);
    // Exactly one value column is filled and the other set to NULL, matching what ReadRows expects
    // for each kind.
    if (const auto* number = std::get_if<std::int32_t>(change.value)) {
      upsert_->BindInt(2, kKindInt);
      upsert_->BindInt(3, *number);
      upsert_->BindNull(4);
    } else {
      upsert_->BindInt(2, kKindString);
      upsert_->BindNull(3);
      upsert_->BindText(4, std::get<std::string>(*change.value));
    }
    upsert_->Run();
  }
}

// All or nothing: either every change is in the file, or PreferenceCommitError is thrown and the
// file keeps its previous state, so the same change set can be tried again.
void SqliteBackend::Commit(const PreferenceChangeSet& changes, CommitWait wait) {
  if (db_ == nullptr || access_ == StoreAccess::ReadOnly)
    throw PreferenceCommitError("the file is not open for writing");
  SetBusyTimeout(wait == CommitWait::NoWait ? 0 : kLockWaitMs);
  // IMMEDIATE takes the write lock up front, so a conflict with another writer shows here, before
  // any row has been touched.
  int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw PreferenceCommitError(ErrorText(db_, rc));
  try {
    ApplyChanges(changes);
    rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw PreferenceCommitError(ErrorText(db_, rc));
  } catch (...) {
    // A transaction left open would make the next BEGIN fail, and with it every later commit.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Can be called again, as the destructor does: a null `db_` marks the closed state, which also
// makes Commit throw.
void SqliteBackend::Close() {
  if (db_ == nullptr) return;
  // Finalized before the connection, because sqlite3_close_v2 keeps a connection alive while
  // statements on it remain.
  upsert_.reset();
  deleteOne_.reset();
  deleteAll_.reset();
  if (access_ == StoreAccess::ReadWrite) {
    // Fold the log back into the main file now; when another process is busy with the file,
    // leave it to the last connection that closes.
    SetBusyTimeout(0);
    // Skipping this loses nothing: committed changes remain in the log, and SQLite reads them from
    // there at the next open.
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Log::Debug(fmt::format("Preferences: checkpoint of '{}' skipped: {}", path_, ErrorText(db_, rc)));
    }
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

}  // namespace engine
