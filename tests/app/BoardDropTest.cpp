// Files and folders dropped on the window: the name a copy takes, a copy that cannot be made
// leaving nothing behind, and what each board takes of a drop (the copies shown by the live folder,
// the rest named in one pop-up, a folder opening its board). Changes of the folder are awaited with
// a generous bound of real time, never timed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/BoardDrop.h"
#include "app/BoardTabs.h"
#include "engine/ui/Text.h"
#include "support/FolderBoardFixture.h"
#include "support/WaitFor.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

TEST(BoardDropNames, CopiesCountUpBeforeTheExtension) {
  struct Case {
    const char* name;
    int n;
    const char* copy;
  };
  const Case kCases[] = {
      {"boing.ogg", 1, "boing.ogg"},
      {"boing.ogg", 2, "boing (2).ogg"},
      {"boing.ogg", 3, "boing (3).ogg"},
      {"air horn.tar.ogg", 2, "air horn.tar (2).ogg"},
      {"no extension", 2, "no extension (2)"},
      {".hidden", 2, ".hidden (2)"},
      {"boing (2).ogg", 2, "boing (2) (2).ogg"},
  };
  for (const auto& c : kCases) EXPECT_EQ(board::CopyName(c.name, c.n), c.copy) << c.name << " " << c.n;
}

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void Write(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
Names Entries(const fs::path& folder) {
  Names names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BoardDropCopy, NeverOverAFile) {
  const testsupport::TempDir scratch;
  const fs::path from = scratch.path() / "from", into = scratch.path() / "into";
  fs::create_directories(from);
  fs::create_directories(into);
  Write(from / "boing.ogg", "new");
  Write(into / "boing.ogg", "first");
  Write(into / "boing (2).ogg", "second");

  EXPECT_EQ(board::CopyIntoFolder(from / "boing.ogg", into), into / "boing (3).ogg");
  EXPECT_EQ(Entries(into), (Names{"boing (2).ogg", "boing (3).ogg", "boing.ogg"}));
  EXPECT_EQ(Bytes(into / "boing.ogg"), "first");
  EXPECT_EQ(Bytes(into / "boing (2).ogg"), "second");
  EXPECT_EQ(Bytes(into / "boing (3).ogg"), "new");
}

// A copy that runs out of room half-way (the file size limit stands in for a full disk, which
// root, too, cannot write past) fails naming the file, and leaves the folder as it was.
TEST(BoardDropCopy, ACopyThatFailsHalfWayLeavesNothing) {
  const testsupport::TempDir scratch;
  const fs::path from = scratch.path() / "big.wav", into = scratch.path() / "into";
  fs::create_directories(into);
  Write(from, std::string(256 * 1024, 'x'));
  Write(into / "big.wav", "kept");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{16 * 1024, 16 * 1024};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      board::CopyIntoFolder(from, into);
    } catch (const std::runtime_error& e) {
      _exit(std::string(e.what()).starts_with("cannot copy big.wav: ") ? 0 : 2);
    }
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: it copied, 2: its message names no file";
  EXPECT_EQ(Entries(into), Names{"big.wav"});
  EXPECT_EQ(Bytes(into / "big.wav"), "kept");
}

class BoardDropTest : public FolderBoardFixture {
 protected:
  void SetUp() override {
    FolderBoardFixture::SetUp();
    outside_ = Scratch().path() / "Downloads";
    fs::create_directories(outside_);
    testsupport::WriteTone(outside_ / "air horn.ogg", testsupport::kOgg);
    testsupport::WriteTone(outside_ / "clap.wav", testsupport::kWav);
    testsupport::WriteTone(outside_ / ".quiet.wav", testsupport::kWav);
    Write(outside_ / "notes.txt", "not a sound");
  }

  void Drop(const Names& paths) {
    rt->input().DropPaths(paths);
    Frame();
  }
  std::string Path(const char* name) const { return (outside_ / name).string(); }

  // The texts of the pop-ups showing.
  static std::string PopUpText() {
    std::string all;
    const std::function<void(const engine::SceneObject&)> visit = [&](const engine::SceneObject& o) {
      if (const auto* text = o.GetComponent<engine::Text>()) all += text->text + "\n";
      for (const auto& child : o.children()) visit(*child);
    };
    if (const auto* bramble = Find("Bramble")) visit(*bramble);
    return all;
  }
  static Names Icons() {
    Names names;
    for (const auto& row : Shown()) names.insert(names.end(), row.begin(), row.end());
    return names;
  }

  fs::path outside_;
  std::vector<fs::path> opened_;
};

TEST_F(BoardDropTest, SoundsGoIntoTheTabShownAndTheRestIsNamed) {
  StartBoard();
  const BoardDrop drops(rt->input(), folder_, [&](const fs::path& f) { opened_.push_back(f); });
  // Onto the top-level tab, which has an "air horn.ogg" already.
  Drop({Path("air horn.ogg"), Path("notes.txt"), Path("gone.wav"), Path(".quiet.wav")});
  const std::string popUp = PopUpText();
  EXPECT_TRUE(FramesUntil([] {
    const auto icons = Icons();
    return std::find(icons.begin(), icons.end(), "air horn (2).ogg") != icons.end();
  }));
  EXPECT_EQ(Bytes(folder_ / "air horn (2).ogg"), Bytes(outside_ / "air horn.ogg"));
  EXPECT_NE(popUp.find("not a sound: notes.txt"), std::string::npos) << popUp;
  EXPECT_NE(popUp.find("not found: gone.wav"), std::string::npos) << popUp;
  EXPECT_NE(popUp.find("hidden, a board shows no hidden files: .quiet.wav"), std::string::npos) << popUp;
  EXPECT_EQ(popUp.find("air horn"), std::string::npos) << popUp;
  EXPECT_FALSE(fs::exists(folder_ / "notes.txt"));

  // Onto a sub-folder's tab.
  Find("MainUI")->transform().Find("TabBar")->gameObject().GetComponent<BoardTabs>()->ShowTab("Drums");
  Frame();
  Drop({Path("clap.wav")});
  EXPECT_TRUE(FramesUntil([] {
    const auto icons = Icons();
    return std::find(icons.begin(), icons.end(), "Drums|clap.wav") != icons.end();
  }));
  EXPECT_TRUE(fs::is_regular_file(folder_ / "Drums" / "clap.wav"));
  EXPECT_TRUE(opened_.empty());
  for (const auto& name : Entries(folder_)) EXPECT_NE(name.front(), '.') << "left behind: " << name;
}

// A copy that fails on its thread (no room: the file size limit stands in for a full disk) is
// named in a pop-up once it has failed, and leaves nothing in the folder.
TEST_F(BoardDropTest, ACopyThatFailsSaysSoAndLeavesNothing) {
  StartBoard();
  const BoardDrop drops(rt->input(), folder_, [&](const fs::path& f) { opened_.push_back(f); });
  const Names before = Entries(folder_);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto savedSignal = signal(SIGXFSZ, SIG_IGN);
  const rlimit small{1024, saved.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  Drop({Path("clap.wav")});
  const bool said = FramesUntil([] { return PopUpText().find("cannot copy clap.wav: ") != std::string::npos; });
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, savedSignal);
  EXPECT_TRUE(said) << PopUpText();
  EXPECT_EQ(Entries(folder_), before);
}

TEST_F(BoardDropTest, AFolderOpensItsBoardOnEitherBoard) {
  struct Case {
    bool folderBoard;
    Names dropped;      // names under the scratch folder ("" : the outside folder itself)
    const char* popUp;  // a fragment of the pop-up, or "" for none
    bool opens;
  };
  const Case kCases[] = {
      {false, {"air horn.ogg"}, "the built-in board takes no files", false},
      {false, {"", "clap.wav"}, "the built-in board takes no files", true},
      {true, {""}, "", true},
      {false, {""}, "", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.dropped) + (c.folderBoard ? " on a folder board" : " on the built-in board"));
    if (c.folderBoard) StartBoard();
    else Start("soundboard");
    opened_.clear();
    const BoardDrop drops(rt->input(), c.folderBoard ? std::optional(folder_) : std::nullopt,
                          [&](const fs::path& f) { opened_.push_back(f); });
    Names paths;
    for (const auto& name : c.dropped) paths.push_back(name.empty() ? outside_.string() : Path(name.c_str()));
    Drop(paths);
    const std::string popUp = PopUpText();
    if (*c.popUp) EXPECT_NE(popUp.find(c.popUp), std::string::npos) << popUp;
    else EXPECT_EQ(popUp.find("not"), std::string::npos) << popUp;
    EXPECT_EQ(opened_, c.opens ? std::vector<fs::path>{outside_} : std::vector<fs::path>{});
    EXPECT_EQ(Entries(outside_), (Names{".quiet.wav", "air horn.ogg", "clap.wav", "notes.txt"}));
  }
}

}  // namespace
