// The data-folder lock: a second claim on a folder in use is refused, naming the folder and the
// holder, and the folder is free again once the holder lets go. (The binary's refusal, and a start
// after the holder was killed, are in tests/main/ProgramTest.cpp.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/platform/DataFolderLock.h"
#include "support/TempDir.h"

namespace engine {
namespace {

using ::testing::HasSubstr;

TEST(DataFolderLockTest, ASecondClaimIsRefusedUntilTheFirstLetsGo) {
  testsupport::TempDir dir;
  const std::string folder = dir.path().string();
  auto first = std::make_unique<DataFolderLock>(folder);
  // flock conflicts between two open descriptions even in one process.
  try {
    DataFolderLock second(folder);
    FAIL() << "two locks on " << folder;
  } catch (const DataFolderInUse& e) {
    EXPECT_THAT(e.what(), HasSubstr("data folder " + folder + " is in use"));
    EXPECT_THAT(e.what(), HasSubstr("(process " + std::to_string(getpid()) + ")"));
  }
  first.reset();
  EXPECT_NO_THROW(DataFolderLock again(folder));
}

TEST(DataFolderLockTest, AFolderThatIsNotThereNamesTheLockFile) {
  testsupport::TempDir dir;
  const std::string file = dir.File("missing/") + DataFolderLock::kFileName;
  try {
    DataFolderLock lock(dir.File("missing"));
    FAIL() << "locked a folder that does not exist";
  } catch (const DataFolderInUse&) {
    FAIL() << "a missing folder is not in use";
  } catch (const std::runtime_error& e) {
    EXPECT_THAT(e.what(), HasSubstr("lock file " + file + " of the data folder cannot be opened"));
  }
}

}  // namespace
}  // namespace engine
