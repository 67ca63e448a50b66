// Keeps a board made from a folder in step with the folder while it runs: a FolderWatcher reports
// each settled burst of changes (files added, renamed, removed, moved in or out), the folder is
// then listed again on a worker thread, and the new listing goes to the running board
// (board::RefreshFolderBoard), which keeps the favourites, the tab and the scroll. No frame waits
// for it: the watcher's thread and the listing nudge the frame loop when they have something, and
// Update only looks. Main thread only, but for those nudges.
#pragma once

#include <future>
#include <memory>
#include <string>

#include "app/BoardListing.h"
#include "engine/core/Component.h"
#include "engine/platform/FolderWatcher.h"
#include "engine/reflect/TypeBuilderFwd.h"

class BoardWatch : public engine::Behaviour {
 public:
  std::string folder;  // the board's folder, as given

  // Listings handed to the board since it opened.
  int refreshes() const { return refreshes_; }

  static void Describe(engine::TypeBuilder<BoardWatch>& type);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void StartListing();

  std::unique_ptr<engine::FolderWatcher> watcher_;
  std::future<board::BoardListing> listing_;
  bool changedMeanwhile_ = false;  // a change came while a listing ran: list again after it
  int refreshes_ = 0;
};
