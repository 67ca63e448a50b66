// BoardWatch: the watcher's changes to a listing on a worker, the listing to the board.
#include "app/BoardWatch.h"

#include <chrono>
#include <exception>
#include <utility>

#include "app/FolderBoard.h"
#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/reflect/TypeRegistry.h"

namespace {

// A frame soon, from any thread: a posted callback is a reason for the frame loop to run one.
std::function<void()> Nudge() {
  auto* engine = engine::Service<engine::Engine>();
  return [engine] {
    if (engine) engine->Post([] {});
  };
}

}  // namespace

void BoardWatch::OnEnable() {
  if (folder.empty()) return;
  auto* loop = engine::Service<engine::IoLoop>();
  if (loop) watcher_ = std::make_unique<engine::FolderWatcher>(*loop, folder, Nudge());
  if (!watcher_ || !watcher_->live())
    engine::Log::Error("Board " + board::ValidUtf8(folder) +
                       ": the folder is not watched; changes show after a restart");
}

void BoardWatch::OnDisable() {
  watcher_.reset();
  if (listing_.valid()) listing_.wait();  // it touches nothing of ours, but the nudge needs the engine
  listing_ = {};
}

void BoardWatch::StartListing() {
  changedMeanwhile_ = false;
  listing_ = std::async(std::launch::async, [path = folder, nudge = Nudge()] {
    struct NudgeAtEnd {
      std::function<void()> nudge;
      ~NudgeAtEnd() { nudge(); }
    } atEnd{nudge};
    return board::ListBoardFolder(path);
  });
}

void BoardWatch::Update() {
  if (watcher_ && watcher_->TakeChange()) changedMeanwhile_ = true;
  if (listing_.valid()) {
    if (listing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    try {
      board::RefreshFolderBoard(listing_.get());
      ++refreshes_;
    } catch (const std::exception& e) {
      engine::Log::Error("Board " + board::ValidUtf8(folder) + ": " + e.what() + "; the board stays as it was");
    }
  }
  if (changedMeanwhile_) StartListing();
}

void BoardWatch::Describe(engine::TypeBuilder<BoardWatch>& type) { type.Field("folder", &BoardWatch::folder); }
