// A drop on the window: sorting its paths, copying audio files into the tab's folder, opening a
// folder's board, and the pop-up of what was not taken.
#include "app/BoardDrop.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/BoardListing.h"
#include "app/BoardTabs.h"
#include "app/FolderBoard.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/ThreadName.h"
#include "engine/input/InputModule.h"
#include "popup/Bramble.h"

namespace board {
namespace {

namespace fs = std::filesystem;

// Far more copies of one name than anyone makes; past it the folder is taken to be at fault.
constexpr int kMostCopyNames = 10000;

std::string Shown(const fs::path& path) { return ValidUtf8(path.filename().string()); }

// Gives `from` the name `to` unless `to` exists; false when it does. Throws for other failures.
bool MoveWithoutReplacing(const fs::path& from, const fs::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EINVAL || error == ENOSYS) {
    // A file system without the flag: a link cannot replace a file either.
    if (link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return true;
    }
    error = errno;
  }
  if (error == EEXIST) return false;
  throw std::runtime_error(std::strerror(error));
}

}  // namespace

std::string CopyName(std::string_view fileName, int n) {
  if (n <= 1) return std::string(fileName);
  const auto dot = fileName.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot != 0;
  const auto stem = hasExtension ? fileName.substr(0, dot) : fileName;
  const auto extension = hasExtension ? fileName.substr(dot) : std::string_view();
  return std::string(stem) + " (" + std::to_string(n) + ")" + std::string(extension);
}

fs::path CopyIntoFolder(const fs::path& file, const fs::path& folder) {
  const std::string name = file.filename().string();
  // Unique to this copy (two drops of one file may copy at the same time), hidden from the board,
  // and short, so that a long name still fits.
  static std::atomic<unsigned> copies{0};
  const fs::path partial = folder / (".drop-" + std::to_string(getpid()) + "-" + std::to_string(++copies) + ".part");
  const auto fail = [&](const std::string& reason) -> fs::path {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw std::runtime_error("cannot copy " + Shown(file) + ": " + reason);
  };
  std::error_code ec;
  fs::copy_file(file, partial, fs::copy_options::none, ec);
  if (ec) return fail(ec.message());
  try {
    for (int n = 1; n <= kMostCopyNames; ++n) {
      const fs::path target = folder / CopyName(name, n);
      if (MoveWithoutReplacing(partial, target)) return target;
    }
  } catch (const std::runtime_error& e) {
    return fail(e.what());
  }
  return fail("every name up to \"" + CopyName(name, kMostCopyNames) + "\" is taken");
}

}  // namespace board

namespace {

namespace fs = std::filesystem;

// Any rate opens a file's header; the board's own rate plays it.
constexpr int kProbeSampleRate = 48000;

BoardTabs* RunningTabs() {
  auto* mainUi = engine::SceneObject::Find("MainUI");
  auto* bar = mainUi ? mainUi->transform().Find("TabBar") : nullptr;
  return bar ? bar->gameObject().GetComponent<BoardTabs>() : nullptr;
}

bool IsAudio(const fs::path& file) {
  try {
    board::OpenBoardClip({file.filename().string(), file.stem().string(), file}, kProbeSampleRate);
    return true;
  } catch (const std::exception& e) {
    engine::Log::Info("drop: " + board::ValidUtf8(file.string()) + " is not a sound: " + e.what());
    return false;
  }
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : "; ") + line;
  return text;
}

}  // namespace

BoardDrop::BoardDrop(engine::InputModule& input, std::optional<fs::path> boardFolder, OpenBoard openBoard)
    : input_(input),
      boardFolder_(std::move(boardFolder)),
      openBoard_(std::move(openBoard)),
      link_(std::make_shared<Link>(Link{this})) {
  subscription_ = input_.filesDropped.Subscribe([this](const std::vector<std::string>& paths) { Take(paths); });
}

BoardDrop::~BoardDrop() {
  input_.filesDropped.Unsubscribe(subscription_);
  link_->drop = nullptr;
  // A copy under way ends (whole, or removed): nothing partial is left in the person's folder.
  for (auto& copy : copies_) copy.join();
}

void BoardDrop::StartCopies(std::vector<fs::path> files, fs::path folder) {
  auto* engine = engine::Service<engine::Engine>();
  copies_.emplace_back([files = std::move(files), folder = std::move(folder), engine, link = link_] {
    engine::NameThisThread("sb-drop");
    std::vector<std::string> failed;
    for (const auto& file : files) {
      try {
        const auto copy = board::CopyIntoFolder(file, folder);
        engine::Log::Info("drop: copied " + board::ValidUtf8(file.string()) + " to " + board::ValidUtf8(copy.string()));
      } catch (const std::exception& e) {
        failed.push_back(e.what());
      }
    }
    if (failed.empty() || !engine) return;
    engine->Post([link, message = Joined(failed)] {
      engine::Log::Error("drop: " + message);
      if (link->drop) Vintrel::Bramble::Bramble::Show("Not copied", message);
    });
  });
}

std::optional<fs::path> BoardDrop::TabFolder(std::string& why) const {
  const auto* tabs = RunningTabs();
  if (!tabs || tabs->currentTab().empty()) return boardFolder_;
  std::error_code ec;
  for (fs::directory_iterator it(*boardFolder_, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (board::TabKey(it->path().filename().string()) == tabs->currentTab() && it->is_directory(ec)) return it->path();
  why = "the folder of the tab shown is gone";
  return std::nullopt;
}

void BoardDrop::Take(const std::vector<std::string>& paths) {
  std::vector<std::string> notTaken;
  std::vector<fs::path> sounds;
  std::optional<fs::path> folder;
  for (const auto& text : paths) {
    const fs::path path(text);
    const std::string name = board::ValidUtf8(path.filename().empty() ? text : path.filename().string());
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || !fs::exists(status)) notTaken.push_back("not found: " + name);
    else if (fs::is_directory(status)) {
      if (!folder) folder = path;
      else notTaken.push_back("one board at a time: " + name);
    } else if (fs::is_regular_file(status) && name.front() == '.') {
      notTaken.push_back("hidden, a board shows no hidden files: " + name);
    } else if (!fs::is_regular_file(status) || !IsAudio(path)) {
      notTaken.push_back("not a sound: " + name);
    } else {
      sounds.push_back(path);
    }
  }
  if (!sounds.empty() && !boardFolder_) {
    notTaken.push_back("the built-in board takes no files (drop a folder to open its board)");
    sounds.clear();
  }
  if (!sounds.empty()) {
    std::string why;
    if (auto into = TabFolder(why)) {
      StartCopies(std::move(sounds), std::move(*into));
    } else {
      for (const auto& file : sounds)
        notTaken.push_back("cannot copy " + board::ValidUtf8(file.filename().string()) + ": " + why);
    }
  }
  if (folder) {
    // A folder the next run could not read would end the app: it is refused here instead.
    try {
      board::ListBoardFolder(*folder);
    } catch (const board::BoardFolderError& e) {
      notTaken.push_back(std::string("no board: ") + e.what());
      folder.reset();
    }
  }
  if (!notTaken.empty()) {
    const std::string message = Joined(notTaken);
    engine::Log::Info("drop: not taken: " + message);
    Vintrel::Bramble::Bramble::Show("Not taken", message);
  }
  if (folder) {
    engine::Log::Info("drop: opening the board of " + board::ValidUtf8(folder->string()));
    if (openBoard_) openBoard_(*folder);
  }
}
