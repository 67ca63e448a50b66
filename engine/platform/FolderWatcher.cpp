// The inotify side of FolderWatcher: one watch per folder (inotify watches folders, not files), a
// table from watch descriptors to folder paths relative to the root, and the folders' identities
// (device and inode) so that a folder reached again through a link is not watched twice. The inotify
// descriptor and the burst's timer are sources of the I/O loop, whose thread alone touches the state.
#include "engine/platform/FolderWatcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "engine/core/Log.h"

namespace engine {
namespace fs = std::filesystem;

void ChangeBurst::Note(double now) {
  if (!open_) first_ = now;
  open_ = true;
  last_ = now;
}

double ChangeBurst::due() const { return std::min(last_ + kQuiet, first_ + kLongest); }

bool ChangeBurst::CloseIfDue(double now) {
  if (!open_ || now < due()) return false;
  open_ = false;
  return true;
}

namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ATTRIB |
                                  IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

std::string Join(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : folder + "/" + name;
}

bool IsWithinFolder(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/');
}

}  // namespace

struct FolderWatcher::Watch {
  std::string path;  // relative to the root; "" for the root
  int depth = 0;
  std::pair<dev_t, ino_t> identity;
};

struct FolderWatcher::State {
  State(fs::path root, int inotify, std::atomic<std::size_t>& folderCount)
      : root(std::move(root)), inotify(inotify), folderCount(folderCount) {}

  fs::path root;
  int inotify = -1;
  std::atomic<std::size_t>& folderCount;
  std::unordered_map<int, Watch> watches;
  std::set<std::pair<dev_t, ino_t>> identities;
  FolderChange pending;
  std::unordered_set<std::string> named;
  ChangeBurst burst;
  bool warnedLimit = false;

  void NoteChange(const std::string& path) {
    if (named.count(path)) return;
    if (pending.paths.size() >= kMaxNamedPaths) {
      pending.incomplete = true;
      return;
    }
    named.insert(path);
    pending.paths.push_back(path);
  }

  // Watches `folder` (relative to the root) and the folders below it; with `note`, the entries
  // found are changes too (a folder that came with its files in it).
  void Add(const std::string& folder, int depth, bool note) {
    const fs::path absolute = folder.empty() ? root : root / folder;
    struct stat info {};
    if (stat(absolute.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
    if (identities.count(identity)) return;  // a loop, or a second way to a folder already watched
    if (watches.size() >= kMaxFolders) {
      if (!warnedLimit)
        Log::Error("Watching only the first " + std::to_string(kMaxFolders) + " folders of " + root.string());
      warnedLimit = true;
      return;
    }
    const int wd = inotify_add_watch(inotify, absolute.c_str(), kEvents);
    if (wd < 0) {
      if (!warnedLimit) Log::Error("Cannot watch " + absolute.string() + " for changes: " + std::strerror(errno));
      warnedLimit = true;
      return;
    }
    watches[wd] = {folder, depth, identity};
    identities.insert(identity);
    folderCount.store(watches.size(), std::memory_order_release);
    // Real folders before links to folders, so that a folder reached both ways is known by its own
    // name.
    std::vector<std::string> folders, links;
    std::error_code ec;
    for (fs::directory_iterator it(absolute, fs::directory_options::skip_permission_denied, ec), end; !ec && it != end;
         it.increment(ec)) {
      const std::string child = Join(folder, it->path().filename().string());
      if (note) NoteChange(child);
      std::error_code dirEc;
      if (depth < kMaxDepth && it->is_directory(dirEc)) (it->is_symlink(dirEc) ? links : folders).push_back(child);
    }
    for (const auto& child : folders) Add(child, depth + 1, note);
    for (const auto& child : links) Add(child, depth + 1, note);
  }

  void Forget(int wd) {
    const auto it = watches.find(wd);
    if (it == watches.end()) return;
    identities.erase(it->second.identity);
    watches.erase(it);
    folderCount.store(watches.size(), std::memory_order_release);
  }

  // Stops watching `folder` and what lies below it (it went, or moved out of the tree), at once: a
  // folder moved within the tree is watched again under its new name by the event after.
  void Drop(const std::string& folder) {
    std::vector<int> gone;
    for (const auto& [wd, watch] : watches)
      if (IsWithinFolder(watch.path, folder)) gone.push_back(wd);
    for (int wd : gone) {
      inotify_rm_watch(inotify, wd);  // its IN_IGNORED then names no watch
      Forget(wd);
    }
  }

  void Handle(const inotify_event& event) {
    burst.Note(Now());
    if (event.mask & IN_Q_OVERFLOW) {
      // Events were lost: say so, and pick up any folder whose creation went with them.
      pending.incomplete = true;
      const std::map<int, Watch> known(watches.begin(), watches.end());
      for (const auto& [wd, watch] : known) Add(watch.path, watch.depth, false);
      return;
    }
    if (event.mask & IN_IGNORED) {
      Forget(event.wd);
      return;
    }
    const auto it = watches.find(event.wd);
    if (it == watches.end()) return;
    const Watch watch = it->second;
    if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      if (watch.path.empty()) pending.rootGone = true;
      return;
    }
    if (event.len == 0) return;
    const std::string path = Join(watch.path, event.name);
    NoteChange(path);
    if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
      if (event.mask & IN_ISDIR) Drop(path);
      return;
    }
    // A folder made or moved in, or a link to one: its files may be there already.
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) && watch.depth < kMaxDepth) Add(path, watch.depth + 1, true);
  }
};

FolderWatcher::FolderWatcher(IoLoop& loop, fs::path root, std::function<void()> wake)
    : loop_(loop), root_(std::move(root)), wake_(std::move(wake)) {
  std::error_code ec;
  if (!fs::is_directory(root_, ec)) return;
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) {
    Log::Error("Cannot watch " + root_.string() + " for changes: " + std::strerror(errno));
    return;
  }
  state_ = std::make_unique<State>(root_, inotify_, folderCount_);
  // Here rather than on the loop, so that nothing done after the constructor goes unseen.
  state_->Add("", 0, false);
  try {
    burstTimer_ = loop_.AddTimer([this] { Settle(); });
    events_ = loop_.AddDescriptor(inotify_, kIoReadable, [this](unsigned) { ReadEvents(); });
  } catch (const IoLoopError& e) {
    Log::Error("Cannot watch " + root_.string() + " for changes: " + e.what());
    loop_.Remove(burstTimer_);
    burstTimer_ = 0;
    return;
  }
  live_.store(true, std::memory_order_release);
}

FolderWatcher::~FolderWatcher() {
  loop_.Remove(events_);
  loop_.Remove(burstTimer_);
  if (inotify_ >= 0) close(inotify_);
}

std::optional<FolderChange> FolderWatcher::TakeChange() {
  std::lock_guard lock(mutex_);
  return std::exchange(published_, std::nullopt);
}

void FolderWatcher::ReadEvents() {
  State& s = *state_;
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = read(inotify_, buffer, sizeof buffer);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      s.Handle(*event);
    }
  }
  if (s.burst.open()) loop_.ArmTimer(burstTimer_, s.burst.due() - Now());
}

void FolderWatcher::Settle() {
  State& s = *state_;
  if (!s.burst.CloseIfDue(Now())) {
    if (s.burst.open()) loop_.ArmTimer(burstTimer_, s.burst.due() - Now());
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (!published_) published_.emplace();
    auto& paths = published_->paths;
    for (auto& path : s.pending.paths) {
      if (std::find(paths.begin(), paths.end(), path) != paths.end()) continue;
      if (paths.size() >= kMaxNamedPaths) {
        published_->incomplete = true;
        break;
      }
      paths.push_back(std::move(path));
    }
    published_->incomplete = published_->incomplete || s.pending.incomplete;
    published_->rootGone = published_->rootGone || s.pending.rootGone;
  }
  s.pending = {};
  s.named.clear();
  if (wake_) wake_();
}

}  // namespace engine
