// Where the resources are found: the installed folder beside an executable, and which folders can
// be a resource folder at all.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/resources/ResourceFolders.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

class ResourceFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "installed" / "bin");
    fs::create_directories(root_ / "installed" / "share" / "soundboard" / "scenes");
    fs::create_directories(root_ / "bare" / "bin");
    fs::create_directories(root_ / "bare" / "share" / "soundboard" / "pictures");
    fs::create_directories(root_ / "build" / "main");
    std::ofstream(root_ / "file") << "not a folder";
  }
  testsupport::TempDir scratch_;
  fs::path root_ = scratch_.path();
};

TEST_F(ResourceFoldersTest, InstalledFolderIsFoundFromTheExecutablesFolder) {
  struct Case {
    const char* executable;
    const char* found;  // empty: none
  };
  const Case cases[] = {
      {"installed/bin/soundboard", "installed/share/soundboard"},
      {"installed/bin/../bin/soundboard", "installed/share/soundboard"},  // normalised
      {"bare/bin/soundboard", ""},                                        // share/soundboard without scenes/
      {"build/main/soundboard", ""},                                      // a build tree: nothing beside it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.executable);
    const auto found = engine::InstalledResourceFolder(root_ / c.executable, "../share/soundboard");
    if (*c.found) {
      ASSERT_TRUE(found);
      EXPECT_EQ(*found, (root_ / c.found).lexically_normal());
    } else {
      EXPECT_FALSE(found) << *found;
    }
  }
  EXPECT_FALSE(engine::InstalledResourceFolder("", "../share/soundboard"));
}

TEST_F(ResourceFoldersTest, ProblemsNameTheFolderAndWhatIsWrong) {
  EXPECT_FALSE(engine::ResourceFolderProblem(root_ / "installed" / "share" / "soundboard"));
  const auto missing = engine::ResourceFolderProblem(root_ / "missing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, (root_ / "missing").string() + " is not a folder");
  const auto file = engine::ResourceFolderProblem(root_ / "file");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, (root_ / "file").string() + " is not a folder");
  const auto bare = engine::ResourceFolderProblem(root_ / "bare" / "share" / "soundboard");
  ASSERT_TRUE(bare);
  EXPECT_NE(bare->find("holds no scenes/ folder"), std::string::npos) << *bare;
}

// A test executable lives in the build tree, with no installed folder beside it: the build-tree
// folders are the answer.
TEST_F(ResourceFoldersTest, BuildTreeFoldersWithoutAnInstalledOne) {
  const std::vector<std::string> buildTree = {"/src/resources", "/build/generated"};
  EXPECT_EQ(engine::LocateResourceRoots("../share/soundboard", buildTree), buildTree);
}

}  // namespace
