// Files and folders dropped on the window, taken by the board on screen. A folder opens a board of
// that folder (through the run's `openBoard`, which any board has); audio files dropped on a folder
// board are copied into the folder of the tab shown, never over a file ("name (2).ogg"), and the
// board's live folder then shows them; the built-in board takes no files. Whatever a drop brings
// that is not taken is named in one pop-up at once; the copies of a drop run on a thread of their
// own ("sb-drop"), so that a big file never holds the window up, and the copies that fail are named
// in a pop-up when they are done. A file is audio when the board's clip loader
// (board::OpenBoardClip) opens it, as for the files of a folder board. Main thread only, but for the
// copying threads, which hand their result back with Engine::Post; lives while the run's input
// module and engine do, and waits for the copies under way when it goes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/Event.h"

namespace engine {
class InputModule;
}

namespace board {

// The `n`-th name tried for a copy of `fileName` (1 first): the name itself, then "stem (2).ext",
// "stem (3).ext", and so on, the extension being what follows the last "." of a name that does not
// start with it.
std::string CopyName(std::string_view fileName, int n);

// Copies `file` into `folder` under the first CopyName not taken there, and answers the name taken.
// The bytes go to a hidden temporary file of that folder first, which then takes its name without
// replacing anything; a copy that fails removes it, so nothing partial is left. Throws
// std::runtime_error naming the file and the reason.
std::filesystem::path CopyIntoFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace board

class BoardDrop {
 public:
  using OpenBoard = std::function<void(const std::filesystem::path& folder)>;

  // `boardFolder`: the folder of the folder board on screen, none for the built-in board.
  BoardDrop(engine::InputModule& input, std::optional<std::filesystem::path> boardFolder, OpenBoard openBoard);
  ~BoardDrop();
  BoardDrop(const BoardDrop&) = delete;
  BoardDrop& operator=(const BoardDrop&) = delete;

  // Takes one drop (what the input module's filesDropped raises).
  void Take(const std::vector<std::string>& paths);

 private:
  // What the copying threads' posts reach: this taker while it lives.
  struct Link {
    BoardDrop* drop = nullptr;
  };

  // Copies `files` into `folder` on a thread of its own; the failures come back as a pop-up.
  void StartCopies(std::vector<std::filesystem::path> files, std::filesystem::path folder);

  // The folder of the tab shown; none (with `why`) when it cannot be found.
  std::optional<std::filesystem::path> TabFolder(std::string& why) const;

  engine::InputModule& input_;
  std::optional<std::filesystem::path> boardFolder_;
  OpenBoard openBoard_;
  engine::Event<const std::vector<std::string>&>::Handle subscription_ = 0;
  std::shared_ptr<Link> link_;
  std::vector<std::thread> copies_;  // one a drop; joined when this goes
};
