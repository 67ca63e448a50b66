// BoardWatch: the watcher's changes to a listing on a worker, the listing to the board, each step
// brought to the main thread by a post.
#include "app/BoardWatch.h"

#include <exception>
#include <string>
#include <utility>

#include "app/FolderBoard.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeRegistry.h"

// An empty folder leaves the watch idle: no link, worker or watcher is made. Otherwise each enable
// makes a fresh Link, so a post left from an earlier enable holds the old, emptied one and cannot
// reach this watch.
void BoardWatch::OnEnable() {
  if (folder.empty()) return;
  link_ = std::make_shared<Link>(Link{this});
  lister_ = std::make_unique<engine::WorkerPool>("sb-list", 1);
  auto* frames = engine::Service<engine::Engine>();
  if (auto* loop = engine::Service<engine::IoLoop>()) {
    watcher_ = std::make_unique<engine::FolderWatcher>(*loop, folder, [frames, link = link_] {
      if (frames)
        frames->Post([link] {
          if (link->watch) link->watch->Changed();
        });
    });
  }
  if (!watcher_ || !watcher_->live())
    engine::Log::Error("Board " + board::ValidUtf8(folder) +
                       ": the folder is not watched; changes show after a restart");
}

// The link is emptied before the watcher and worker go, so a post already queued, or made while
// they shut down, does nothing when it runs.
void BoardWatch::OnDisable() {
  if (link_) link_->watch = nullptr;
  link_.reset();
  watcher_.reset();
  lister_.reset();  // a listing that runs ends first; what it posts finds no watch
  listing_ = changedMeanwhile_ = false;
}

void BoardWatch::Changed() {
  if (!watcher_ || !watcher_->TakeChange()) return;  // an earlier post took it along
  changedMeanwhile_ = true;
  if (!listing_) StartListing();
}

void BoardWatch::StartListing() {
  // Cleared before the job reads the folder: a change that comes during the listing sets it again,
  // and Listed then starts another.
  changedMeanwhile_ = false;
  listing_ = true;
  // The job holds copies of the folder, engine pointer and link, so the worker reads no member of
  // the watch; link->watch is read only in the post.
  lister_->Submit([path = folder, engine = engine::Service<engine::Engine>(), link = link_](const std::atomic<bool>&) {
    std::optional<board::BoardListing> listing;
    std::string error;
    try {
      listing = board::ListBoardFolder(path);
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!engine) return;
    engine->Post([link, listing = std::move(listing), error = std::move(error)]() mutable {
      if (link->watch) link->watch->Listed(std::move(listing), error);
    });
  });
}

void BoardWatch::Listed(std::optional<board::BoardListing> listing, const std::string& error) {
  listing_ = false;
  std::string failure = error;
  if (listing) {
    try {
      board::RefreshFolderBoard(*listing);
      ++refreshes_;
      engine::Log::Debug("Board " + board::ValidUtf8(folder) + ": listed again, refresh " + std::to_string(refreshes_));
      refreshed->Raise();
    } catch (const std::exception& e) {
      failure = e.what();
    }
  }
  // Testing the listing too catches an exception whose message is empty.
  if (!failure.empty() || !listing)
    engine::Log::Error("Board " + board::ValidUtf8(folder) + ": " + failure + "; the board stays as it was");
  // Runs after a failure as well. Three changes during one listing set the same flag, so one
  // further listing covers them.
  if (changedMeanwhile_) StartListing();
}

void BoardWatch::Describe(engine::TypeBuilder<BoardWatch>& type) { type.Field("folder", &BoardWatch::folder); }
