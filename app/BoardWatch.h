// Keeps a board made from a folder in step with the folder while it runs: a FolderWatcher reports
// each settled burst of changes (files added, renamed, removed, moved in or out), the folder is
// then listed again on a worker thread ("sb-list"), and the new listing goes to the running board
// (board::RefreshFolderBoard), which keeps the favourites, the tab and the scroll. No frame waits
// or looks for either: the watcher's thread posts each change to the engine and the worker posts
// each listing it finishes, and those posts, run on the main thread, carry the work on. Main thread
// only, but for those posts.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/BoardListing.h"
#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Event.h"
#include "engine/core/WorkerPool.h"
#include "engine/platform/FolderWatcher.h"
#include "engine/reflect/TypeBuilderFwd.h"

class BoardWatch : public engine::Behaviour {
 public:
  std::string folder;  // the board's folder, as given

  // Raised each time the board on screen has taken a new listing (its icons may have come or gone).
  static inline engine::PerContext<engine::Event<>> refreshed;

  static void Describe(engine::TypeBuilder<BoardWatch>& type);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  // What the posts of the other threads reach: this watch while it is enabled, nothing once it is
  // not (a post may run after it has gone). Main thread only.
  struct Link {
    BoardWatch* watch = nullptr;
  };

  // A change was published: take it, and list the folder unless a listing runs already.
  void Changed();
  void StartListing();
  // A listing finished: the board takes it (none: `error` says why the folder could not be read).
  void Listed(std::optional<board::BoardListing> listing, const std::string& error);

  std::shared_ptr<Link> link_;
  std::unique_ptr<engine::FolderWatcher> watcher_;
  std::unique_ptr<engine::WorkerPool> lister_;
  bool listing_ = false;           // a listing runs on the worker
  bool changedMeanwhile_ = false;  // a change came while a listing ran: list again after it
  int refreshes_ = 0;
};
