// The icon grid of a board made from a folder, on "MainUI" beside PanelIcons: a model of every icon
// of the board (its label, file and, once the file's header is read, its clip) and a view of it in
// which only the rows in sight, and a margin of rows around them, are made; they are reused, bound
// to other icons, as the grid scrolls, and the layout's padding stands in for the rows not made.
// The name filter picks icons of the model, never rebuilding the scene. Headers are opened on the
// "sb-head" workers, which post their results; the main thread waits for them (at most a bound)
// only where a view must be complete: the grid's first build and a refresh. An icon whose header is
// not read yet is drawn from its label and takes no tap; a script or a command that names it opens
// its header at once. Main thread only, but for the workers' own jobs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/BoardListing.h"
#include "engine/audio/Loudness.h"
#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/WorkerPool.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "engine/ui/RectOffset.h"

class PanelIcons;

namespace engine {
class AudioClip;
class ScrollRect;
}  // namespace engine

class BoardGrid : public engine::Behaviour {
 public:
  PanelIcons* panel = nullptr;
  engine::ScrollRect* gridScroll = nullptr;  // the grid's viewport; its content holds the rows
  std::string boardName;                     // names the board in the log

  // Rows made above and below those in sight.
  static constexpr int kMarginRows = 2;
  // Icons per row at the device's width; a wider layout (a board that fills a wide window) takes
  // one more for each cell and spacing of width beyond it.
  static constexpr int kIconsPerRow = 3;
  static int ColumnsFor(float width, float deviceWidth, float cell, float spacing);

  // ---- The model ----

  // Takes the files of `listing` as the board's icons: a file seen before with the same size and
  // time keeps its clip, the others have their headers opened on the workers.
  void SetListing(const board::BoardListing& listing);
  // Waits at most `seconds` of real time for the headers being opened, then takes what came.
  void AwaitHeaders(double seconds);
  // Headers asked for and not taken yet.
  std::size_t pendingHeaders() const { return pending_; }
  bool Knows(const std::string& key) const { return entries_.count(key) != 0; }
  // The icon's whole label (the file name without its extension); null for a key it does not know.
  const std::string* LabelOf(const std::string& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.label;
  }
  // The label the icon shows: the one its settings give it (IconSettings.h), else its own; null
  // for a key it does not know. The filter matches it and the view draws it.
  const std::string* ShownLabelOf(const std::string& key) const;
  // The key of the icon whose clip is `clip`; null when no icon has it.
  const std::string* KeyOfClip(const engine::AudioClip* clip) const;
  // The icon's shown label changed: the filter matches the new one and a made icon draws it. The
  // caller shows the view again when a filter may now pick other icons.
  void Relabel(const std::string& key);
  // The icon's clip, its header opened now when it was not yet; null for a key the board does not
  // know or a file that cannot be opened (logged, and the icon leaves the board).
  std::shared_ptr<const engine::AudioClip> ClipFor(const std::string& key);
  // After each batch of headers taken: the keys of the files that could not be opened (logged
  // already) and whether no header is still being opened.
  std::function<void(const std::vector<std::string>& skipped, bool settled)> onHeaders;

  // ---- The view ----

  // Shows `names` (the tab's icons, the favourites, or every icon of the board for a search across
  // tabs) narrowed by `filter` (NameFilter.h) in rows of columns() cells of `cell` units; names
  // the model does not know are left out. With `tabInLabels` each label also names its icon's tab
  // ("kick · Drums"; the top-level files' tab is the board's name).
  void Show(const std::vector<std::string>& names, const std::string& filter, float cell, bool tabInLabels = false);
  // Icons per row of the view: ColumnsFor the grid's width, followed as the width changes.
  int columns() const { return columns_; }
  // The icons of the view, filter applied, in order.
  const std::vector<std::string>& shownNames() const { return shown_; }
  // The icon object of `name` when its row is made, else null.
  engine::SceneObject* MadeIcon(const std::string& name) const;
  // Scrolls the view so that the row of `name` is in sight, makes it and opens its header when
  // needed; the icon object, or null when the view does not show `name`. Its rect is right once the
  // layout has run.
  engine::SceneObject* Reveal(const std::string& name);
  // Reveal for the first icon of the view whose drawn label reads `label` exactly.
  engine::SceneObject* RevealLabelled(const std::string& label);
  // Icon objects made now, across every row.
  std::size_t madeIcons() const;

  static void Describe(engine::TypeBuilder<BoardGrid>& type);

 protected:
  void OnEnable() override;
  void Update() override;
  void OnDisable() override;

 private:
  struct Entry {
    std::string label;   // the whole label, as the filter matches it
    std::string folded;  // the label folded for the filter; set when first needed
    bool foldedSet = false;
    std::filesystem::path file;
    std::string where;  // the file as the log names it ("tab/name")
    std::shared_ptr<const engine::AudioClip> clip;
    std::uint64_t generation = 0;  // of the header job last asked for
  };
  struct Result {
    std::string key;
    std::uint64_t generation = 0;
    std::shared_ptr<engine::AudioClip> clip;  // null: `error` says why
    std::string error;
    std::optional<engine::FileStamp> stamp;
    std::string folded;
    // The clip's loudness looked up on the worker (prepared): its step to measure, if any.
    bool prepared = false;
    std::function<void(engine::AudioClip&)> measure;
  };
  // What the workers hand back, under its lock; shared with the jobs, which may outlive the grid.
  struct Inbox {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<Result> results;
    std::size_t running = 0;  // jobs not finished
  };
  struct Link {
    BoardGrid* grid = nullptr;
  };
  // One made row and the model row it shows.
  struct Slot {
    engine::SceneObject* row = nullptr;
    int index = -1;
    bool stale = false;  // its row of the view may hold other icons now: bound again when kept
  };

  void Submit(std::vector<std::pair<std::string, Entry>> files);
  void Drain();
  // Takes one result; false when it was a file that cannot be opened (logged, dropped).
  bool Take(Result result);
  const std::string& Folded(const std::string& key, Entry& entry);
  const std::string& ShownLabel(const std::string& key, const Entry& entry) const;

  // The content's padding and spacing as the scene set them, read once.
  void ReadLayout();
  // The columns for the grid's width now.
  int ColumnsNow() const;
  // Binds the made rows again for columns_ icons a row (a row keeps its place when the view still
  // has a row that starts with its first icon) and places the rows for the scroll offset `offset`
  // (none: the scroll rect's).
  void Reflow(std::optional<float> offset = std::nullopt);
  int RowCount() const;
  float Pitch() const;
  // The height of the content holding every row of the view.
  float ContentHeight() const;
  float ViewportHeight() const;
  float ScrollOffset() const;
  int WindowRows() const;
  // The first row to make for the scroll offset `offset`.
  int FirstRowFor(float offset) const;
  // Makes and binds the rows of the window starting at `first`, reusing the slots.
  void Place(int first);
  void BindRow(Slot& slot, int index);
  void BindIcon(engine::SceneObject& icon, const std::string& key);
  // The label an icon draws: its label, shortened, and its tab after it while tabInLabels_.
  std::string DrawnLabel(const std::string& key, const std::string& label) const;
  engine::SceneObject* MakeRow();

  std::unordered_map<std::string, Entry> entries_;
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::shared_ptr<Link> link_;
  std::unique_ptr<engine::WorkerPool> workers_;
  std::size_t pending_ = 0;
  std::uint64_t nextGeneration_ = 1;

  std::vector<std::string> shown_;
  bool tabInLabels_ = false;
  std::vector<Slot> slots_;
  float cell_ = 0;
  int first_ = 0;
  std::optional<engine::RectOffset> basePadding_;
  float spacing_ = 0;
  float rowSpacing_ = 0;  // between the icons of a row
  int columns_ = kIconsPerRow;
};

namespace board {
// The icon object of `name` on the running folder board, made and scrolled into sight when the
// view shows it; null on any other board or for another name.
engine::SceneObject* RevealBoardIcon(const std::string& name);
// The same for the icon whose drawn label reads `label`.
engine::SceneObject* RevealBoardLabel(const std::string& label);
// The folder board's grid on "MainUI", or null.
BoardGrid* RunningBoardGrid();
}  // namespace board
