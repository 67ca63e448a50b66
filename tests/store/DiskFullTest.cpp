// A store on a full disk: SQLite reports a write that finds no room as an I/O error, and the store
// says that the disk is full, naming the file. The full disk is a small VFS over the default one
// whose every write fails as the kernel's does with no space left (ENOSPC).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <string>

#include "engine/store/PreferenceStore.h"
#include "tests/store/StoreTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

sqlite3_vfs* gReal = nullptr;
sqlite3_io_methods gFullMethods;
const sqlite3_io_methods* gRealMethods = nullptr;

// Every file of the full disk: the real file, with writes that find no room.
struct FullFile {
  sqlite3_file base;  // first: SQLite sees this, with the full methods
  // The real VFS's file follows in the same block (szOsFile covers both).
};

sqlite3_file* Real(sqlite3_file* file) {
  return reinterpret_cast<sqlite3_file*>(reinterpret_cast<FullFile*>(file) + 1);
}

int FullWrite(sqlite3_file*, const void*, int, sqlite3_int64) {
  errno = ENOSPC;
  return SQLITE_IOERR_WRITE;
}

int FullOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  const int rc = gReal->xOpen(gReal, name, Real(file), flags, outFlags);
  if (rc != SQLITE_OK) {
    file->pMethods = nullptr;
    return rc;
  }
  (void)vfs;
  gRealMethods = Real(file)->pMethods;
  gFullMethods = *gRealMethods;
  gFullMethods.xWrite = FullWrite;
  gFullMethods.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
  gFullMethods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    return Real(f)->pMethods->xRead(Real(f), b, n, o);
  };
  gFullMethods.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); };
  gFullMethods.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
  gFullMethods.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); };
  gFullMethods.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
  gFullMethods.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
  gFullMethods.xCheckReservedLock = [](sqlite3_file* f, int* r) {
    return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
  };
  gFullMethods.xFileControl = [](sqlite3_file* f, int op, void* a) {
    return Real(f)->pMethods->xFileControl(Real(f), op, a);
  };
  gFullMethods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
  gFullMethods.xDeviceCharacteristics = [](sqlite3_file* f) {
    return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
  };
  // No shared memory: the store's write-ahead log then cannot be set up in memory either.
  gFullMethods.iVersion = 1;
  file->pMethods = &gFullMethods;
  return SQLITE_OK;
}

// The default VFS while it lives: the disk is full.
class FullDisk {
 public:
  FullDisk() {
    gReal = sqlite3_vfs_find(nullptr);
    vfs_ = *gReal;
    vfs_.zName = "full-disk";
    vfs_.szOsFile = static_cast<int>(sizeof(FullFile)) + gReal->szOsFile;
    vfs_.xOpen = FullOpen;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~FullDisk() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(gReal, 1);
  }

 private:
  sqlite3_vfs vfs_{};
};

TEST(DiskFullTest, AStoreThatFindsNoRoomSaysTheDiskIsFull) {
  const testsupport::TempDir dir;
  const std::string path = dir.File("prefs.db");
  std::string message;
  {
    const FullDisk full;
    try {
      auto store = engine::PreferenceStore::OpenFile(path);
      store->SetInt("FavsCount", 1);
      store->Save();
    } catch (const engine::PreferenceStoreError& e) {
      message = e.what();
    }
  }
  EXPECT_NE(message.find(path), std::string::npos) << message;
  EXPECT_NE(message.find("the disk is full"), std::string::npos) << message;
}

}  // namespace
