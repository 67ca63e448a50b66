// Watches a folder and its sub-folders for files that come, go or change (inotify), and reports
// each burst of changes once it has settled. The I/O loop's thread reads the events, follows folders
// as they are made, moved in or out and removed, and publishes one FolderChange per burst; the
// owner's thread takes it without waiting (TakeChange) after the optional wake callback, which runs
// on the loop's thread, has nudged it. Sub-folders are followed to
// kMaxDepth levels and at most kMaxFolders folders in all; a folder reached twice (a symbolic link
// loop, two links to one folder) is watched once. Without inotify (or past the system's watch
// limit) it says so in the log and reports what it can. Construct, take and destroy on one thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/IoLoop.h"

namespace engine {

// When a burst of events is over: once no event has come for kQuiet seconds, or kLongest seconds
// after its first event however many follow, so that a folder that never stops changing is still
// reported. Times are seconds on any one clock. One thread.
class ChangeBurst {
 public:
  static constexpr double kQuiet = 0.1;
  static constexpr double kLongest = 0.5;

  void Note(double now);
  bool open() const { return open_; }
  // When the burst is over; only while open().
  double due() const;
  // Closes the burst when it is over; true if it was.
  bool CloseIfDue(double now);

 private:
  bool open_ = false;
  double first_ = 0;
  double last_ = 0;
};

// One settled burst of changes below the root.
struct FolderChange {
  // Paths relative to the root of what came, went or changed (a new folder's files among them), the
  // first kMaxNamedPaths of them in the order seen, each once.
  std::vector<std::string> paths;
  // More changed than `paths` names, or the system dropped events: look at the whole folder.
  bool incomplete = false;
  // The root itself was removed or moved away.
  bool rootGone = false;
};

class FolderWatcher {
 public:
  static constexpr int kMaxDepth = 8;
  static constexpr std::size_t kMaxFolders = 4096;
  static constexpr std::size_t kMaxNamedPaths = 256;

  // Starts watching `root` (a folder; when it is not, nothing is watched and live() is false).
  // `wake` runs on the loop's thread each time a change is published. The loop must outlive the
  // watcher.
  FolderWatcher(IoLoop& loop, std::filesystem::path root, std::function<void()> wake = {});
  // Stops watching; no wake runs after it.
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // The changes published since the last call, merged into one; none when nothing changed. Never
  // waits for the loop's thread beyond a short lock.
  std::optional<FolderChange> TakeChange();
  // True while changes are being watched for.
  bool live() const { return live_.load(std::memory_order_acquire); }
  // Folders watched now, the root among them.
  std::size_t folders() const { return folderCount_.load(std::memory_order_acquire); }
  const std::filesystem::path& root() const { return root_; }

 private:
  struct Watch;
  struct State;

  // On the loop's thread: the inotify descriptor is readable; the burst's timer ran out.
  void ReadEvents();
  void Settle();

  IoLoop& loop_;
  std::filesystem::path root_;
  std::function<void()> wake_;
  int inotify_ = -1;
  IoLoop::SourceId events_ = 0;
  IoLoop::SourceId burstTimer_ = 0;
  std::atomic<bool> live_{false};
  std::atomic<std::size_t> folderCount_{0};
  std::mutex mutex_;  // guards published_
  std::optional<FolderChange> published_;
  std::unique_ptr<State> state_;  // the loop thread's, once watching has started
};

}  // namespace engine
