// Where the control socket lives: one per data folder however it is spelled, in the runtime
// folder when that is usable, else in a private folder of the temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "control/client/ControlSocketPath.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

TEST(ControlSocketPath, OneSocketPerDataFolderHoweverItIsWritten) {
  // A socket's path has a small fixed size, so the folder's own name must be short. With a long
  // one the run folder would be turned down as too long and the checks below would see the
  // fallback instead.
  testsupport::TempDir dir(testsupport::TempName::Short);
  fs::create_directories(dir.path() / "data" / "sub");
  fs::create_directory_symlink(dir.path() / "data", dir.path() / "link");
  const fs::path run = dir.path() / "run";
  fs::create_directory(run);
  // The runtime folder counts only with mode 0700, and create_directory leaves the mode to the
  // umask, so it is set outright.
  fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
  const auto at = [&](const fs::path& data) { return control::LocateSocket(data, run.string(), "/tmp").socket; };

  const auto socket = at(dir.path() / "data");
  EXPECT_EQ(socket.parent_path(), run / "soundboard");
  EXPECT_EQ(at(dir.path() / "data" / ""), socket);
  EXPECT_EQ(at(dir.path() / "data" / "sub" / ".."), socket);
  EXPECT_EQ(at(dir.path() / "link"), socket);
  const auto cwd = fs::current_path();
  // The relative spelling means the same folder only while the process stands in its parent. The
  // working directory belongs to the whole process, so it is put back for the tests that follow.
  fs::current_path(dir.path());
  EXPECT_EQ(at("data"), socket);
  fs::current_path(cwd);

  // Other folders get other sockets, even one inside the first. "missing" is never created, so a
  // data folder need not exist to be given a socket.
  EXPECT_NE(at(dir.path() / "data" / "sub"), socket);
  EXPECT_NE(at(dir.path() / "missing"), socket);
  // On Linux sun_path holds 108 bytes with the closing null, which leaves at most 107 for the
  // path.
  EXPECT_LT(socket.string().size(), 108u);
}

TEST(ControlSocketPath, FallsBackToAPrivateTemporaryFolderAndSaysWhy) {
  testsupport::TempDir dir(testsupport::TempName::Short);
  const fs::path open = dir.path() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                  fs::perm_options::replace);
  // A name of 100 bytes is fine for a folder, but with "/soundboard/" after it the path has 112
  // bytes before the rest is counted, more than a socket can take.
  const fs::path deep = dir.path() / std::string(100, 'r');
  fs::create_directory(deep);
  // Private like a usable runtime folder, so that its length is the one thing left to refuse it
  // for.
  fs::permissions(deep, fs::perms::owner_all, fs::perm_options::replace);
  const struct {
    const char* what;
    std::optional<std::string> runtimeDir;
    const char* notice;
  } cases[] = {
      {"unset", std::nullopt, "not set"},           {"empty", std::string(), "not set"},
      {"relative", std::string("run"), "absolute"}, {"missing", (dir.path() / "missing").string(), "cannot be read"},
      {"open to the group", open.string(), "0700"}, {"too long for a socket", deep.string(), "too long"},
  };
  // The temporary folder is shared between users, so the user's id is part of the name and two
  // users do not meet in one folder.
  const fs::path expected = dir.path() / ("soundboard-" + std::to_string(geteuid()));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto location = control::LocateSocket(dir.path() / "data", c.runtimeDir, dir.path());
    EXPECT_EQ(location.folder, expected);
    EXPECT_NE(location.notice.find(c.notice), std::string::npos) << location.notice;
    EXPECT_NE(location.notice.find(expected.string()), std::string::npos) << location.notice;
  }
}

TEST(ControlSocketPath, PreparedFolderIsPrivateAndAForeignOneIsRefused) {
  testsupport::TempDir dir(testsupport::TempName::Short);
  const auto location = control::LocateSocket(dir.path() / "data", std::nullopt, dir.path());
  control::PrepareSocketFolder(location);
  struct stat st {};
  ASSERT_EQ(lstat(location.folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  control::PrepareSocketFolder(location);  // again: it is ours

  // Someone made it open to others (or it is a link to somewhere else): no socket goes there.
  fs::permissions(location.folder, fs::perms::all, fs::perm_options::replace);
  EXPECT_THROW(control::PrepareSocketFolder(location), std::runtime_error);
  // fs::remove takes a folder only when it is empty, as this one is. The name must be free before
  // the link can have it.
  fs::remove(location.folder);
  fs::create_directory(dir.path() / "elsewhere", dir.path());
  // The link's target would pass on its mode alone, so the refusal below can come only from the
  // name being a link.
  fs::permissions(dir.path() / "elsewhere", fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directory_symlink(dir.path() / "elsewhere", location.folder);
  EXPECT_THROW(control::PrepareSocketFolder(location), std::runtime_error);
}

}  // namespace
