// BoardGrid: the model of a folder board's icons, its header jobs, and the rows made for the view.
#include "app/BoardGrid.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

#include "app/BoardLoudness.h"
#include "app/ButtonSoundEffect.h"
#include "app/FolderBoard.h"
#include "app/IconSettings.h"
#include "app/NameFilter.h"
#include "app/PanelIcons.h"
#include "app/PlayingRing.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Screen.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace {

// The most a headless run waits for a board's headers: far beyond any local folder, short of a hang.
constexpr double kOfflineHeaderWait = 60.0;

constexpr const char* kIconTemplate = "board/FolderIcon";
// Longer labels are cut, with an ellipsis, to stay inside their cell.
constexpr std::size_t kLabelCharacters = 16;
// A search across tabs draws the icon's tab after its label, cut to this many characters.
constexpr std::size_t kTabInLabelCharacters = 12;
// Files a header job opens before it hands them back: the first job holds the first screen.
constexpr std::size_t kFilesPerJob = 64;

// What each clip provided on this context was opened from (its size and time), by key, so that a
// later listing opens again only what changed. A key names one file, so the stamp is all that can
// change.
engine::PerContext<std::unordered_map<std::string, std::optional<engine::FileStamp>>> provided;

int HeaderThreads() {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(cores / 2, 1, 4);
}

engine::Color ColourOf(const std::string& hex) {
  // DiscColour gives "#RRGGBB".
  const auto channel = [&](std::size_t at) {
    return static_cast<float>(std::stoi(hex.substr(at, 2), nullptr, 16)) / 255.0f;
  };
  return {channel(1), channel(3), channel(5), 1.0f};
}

void SetSize(engine::SceneObject* object, engine::Vector2 size) {
  if (auto* rt = object->GetComponent<engine::RectTransform>()) rt->SetSize(size);
}

engine::SceneObject* ChildNamed(engine::SceneObject& object, std::string_view path) {
  auto* found = object.transform().Find(path);
  return found ? &found->gameObject() : nullptr;
}

void SetTextOf(engine::SceneObject& icon, std::string_view path, std::string text) {
  if (auto* child = ChildNamed(icon, path))
    if (auto* t = child->GetComponent<engine::Text>()) t->SetText(std::move(text));
}

}  // namespace

// ---- The model and its header jobs ----

void BoardGrid::SetListing(const board::BoardListing& listing) {
  auto* resources = engine::Service<engine::Resources>();
  auto& stamps = *provided;
  std::unordered_map<std::string, Entry> next;
  std::vector<std::pair<std::string, Entry>> toOpen;
  for (const auto& tab : listing.tabs)
    for (const auto& file : tab.files) {
      Entry entry;
      entry.label = file.label;
      entry.file = file.file;
      const auto name = file.file.filename().string();
      entry.where = board::ValidUtf8(tab.name.empty() ? name : tab.name + "/" + name);
      const auto known = stamps.find(file.key);
      auto clip = resources ? resources->FindClip(board::BoardClipPath(file.key)) : nullptr;
      if (const auto old = entries_.find(file.key); old != entries_.end() && old->second.foldedSet) {
        entry.folded = old->second.folded;
        entry.foldedSet = true;
      }
      if (clip && known != stamps.end() && known->second == engine::StampOf(file.file)) {
        entry.clip = std::move(clip);
      } else {
        entry.generation = nextGeneration_++;
        toOpen.emplace_back(file.key, entry);
      }
      next.insert_or_assign(file.key, std::move(entry));
    }
  entries_ = std::move(next);
  // What an earlier listing asked for and has not come is asked for again, or is gone.
  pending_ = 0;
  Submit(std::move(toOpen));
  // Made icons may show files that changed or went.
  for (auto& slot : slots_)
    if (slot.index >= 0) BindRow(slot, slot.index);
}

void BoardGrid::Submit(std::vector<std::pair<std::string, Entry>> files) {
  if (files.empty()) return;
  if (!link_) link_ = std::make_shared<Link>(Link{this});
  if (!workers_) workers_ = std::make_unique<engine::WorkerPool>("sb-head", HeaderThreads());
  auto* resources = engine::Service<engine::Resources>();
  const int rate = resources ? resources->sampleRate() : 48000;
  auto* frames = engine::Service<engine::Engine>();
  const auto loudness = board::CurrentBoardLoudness();
  for (std::size_t at = 0; at < files.size(); at += kFilesPerJob) {
    const auto end = std::min(files.size(), at + kFilesPerJob);
    std::vector<std::pair<std::string, Entry>> chunk(std::make_move_iterator(files.begin() + at),
                                                     std::make_move_iterator(files.begin() + end));
    pending_ += chunk.size();
    {
      const std::lock_guard lock(inbox_->mutex);
      ++inbox_->running;
    }
    workers_->Submit([chunk = std::move(chunk), rate, loudness, inbox = inbox_, frames,
                      link = link_](const std::atomic<bool>& stop) {
      std::vector<Result> results;
      for (const auto& [key, entry] : chunk) {
        if (stop) break;
        Result result{key,
                      entry.generation,
                      nullptr,
                      {},
                      engine::StampOf(entry.file),
                      FoldForFilter(entry.label.empty() ? key : entry.label),
                      false,
                      {}};
        try {
          result.clip = board::OpenBoardClip({key, entry.label, entry.file}, rate);
          result.measure = board::PrepareBoardClip(*result.clip, loudness);
          result.prepared = true;
        } catch (const std::exception& e) {
          result.error = e.what();
        }
        results.push_back(std::move(result));
      }
      {
        const std::lock_guard lock(inbox->mutex);
        for (auto& r : results) inbox->results.push_back(std::move(r));
        --inbox->running;
      }
      inbox->done.notify_all();
      if (frames)
        frames->Post([link] {
          if (link->grid) link->grid->Drain();
        });
    });
  }
}

void BoardGrid::AwaitHeaders(double seconds) {
  // Offline rendering (headless runs) keeps game time from running ahead of what the board is
  // still reading, as it does for clips still decoding: the whole listing's headers are waited
  // for, a large board on a slow or busy machine included. A window waits only `seconds`.
  if (auto* audio = engine::Service<engine::AudioEngine>();
      audio && audio->undecodedClips() == engine::UndecodedClips::Wait)
    seconds = kOfflineHeaderWait;
  {
    std::unique_lock lock(inbox_->mutex);
    inbox_->done.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return inbox_->running == 0; });
  }
  Drain();
}

void BoardGrid::Drain() {
  std::vector<Result> results;
  {
    const std::lock_guard lock(inbox_->mutex);
    results.swap(inbox_->results);
  }
  if (results.empty()) return;
  std::vector<std::string> skipped;
  for (auto& result : results) {
    std::string key = result.key;
    const auto it = entries_.find(key);
    if (it == entries_.end() || it->second.generation != result.generation) continue;  // outdated
    if (pending_ > 0) --pending_;
    if (!Take(std::move(result))) skipped.push_back(std::move(key));
  }
  if (onHeaders) onHeaders(skipped, pending_ == 0);
}

bool BoardGrid::Take(Result result) {
  auto& entry = entries_.at(result.key);
  entry.generation = 0;
  // The worker folded the file's own label; a label of the icon's settings is folded when needed.
  if (!result.folded.empty() && !IconSettings::Current().Of(result.key).label) {
    entry.folded = std::move(result.folded);
    entry.foldedSet = true;
  }
  if (!result.clip) {
    engine::Log::Error("Board " + boardName + ": skipped " + entry.where + ": " + board::ValidUtf8(result.error));
    entries_.erase(result.key);
    return false;
  }
  if (auto* resources = engine::Service<engine::Resources>()) {
    auto measure = result.prepared ? std::move(result.measure) : board::PrepareBoardClip(*result.clip);
    resources->ProvideClip(board::BoardClipPath(result.key), result.clip, std::move(measure));
  }
  provided->insert_or_assign(result.key, result.stamp);
  entry.clip = std::move(result.clip);
  if (auto* icon = MadeIcon(result.key)) BindIcon(*icon, result.key);
  return true;
}

std::shared_ptr<const engine::AudioClip> BoardGrid::ClipFor(const std::string& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  if (it->second.clip) return it->second.clip;
  auto* resources = engine::Service<engine::Resources>();
  Result result{key, it->second.generation, nullptr, {}, engine::StampOf(it->second.file), {}, false, {}};
  try {
    result.clip =
        board::OpenBoardClip({key, it->second.label, it->second.file}, resources ? resources->sampleRate() : 48000);
  } catch (const std::exception& e) {
    result.error = e.what();
  }
  // The worker's answer for this file, when it comes, finds an entry that no longer waits for it.
  if (it->second.generation != 0 && pending_ > 0) --pending_;
  const bool opened = Take(std::move(result));
  if (onHeaders) onHeaders(opened ? std::vector<std::string>{} : std::vector<std::string>{key}, pending_ == 0);
  if (!opened) return nullptr;
  const auto now = entries_.find(key);
  return now == entries_.end() ? nullptr : now->second.clip;
}

const std::string& BoardGrid::Folded(const std::string& key, Entry& entry) {
  if (!entry.foldedSet) {
    const std::string& label = ShownLabel(key, entry);
    entry.folded = FoldForFilter(label.empty() ? key : label);
    entry.foldedSet = true;
  }
  return entry.folded;
}

const std::string& BoardGrid::ShownLabel(const std::string& key, const Entry& entry) const {
  const auto& set = IconSettings::Current().Of(key).label;
  return set ? *set : entry.label;
}

const std::string* BoardGrid::ShownLabelOf(const std::string& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : &ShownLabel(key, it->second);
}

const std::string* BoardGrid::KeyOfClip(const engine::AudioClip* clip) const {
  if (!clip) return nullptr;
  for (const auto& [key, entry] : entries_)
    if (entry.clip.get() == clip) return &key;
  return nullptr;
}

void BoardGrid::Relabel(const std::string& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  it->second.foldedSet = false;
  if (auto* icon = MadeIcon(key)) {
    // The initials follow the label; the disc keeps the colour of the file's own label.
    SetTextOf(*icon, "Icon/Initials", board::Initials(ShownLabel(key, it->second)));
    BindIcon(*icon, key);
  }
}

void BoardGrid::OnEnable() {
  // A folder board lays out as wide as its window.
  engine::Screen::SetFillsWindow(true);
}

void BoardGrid::OnDisable() {
  engine::Screen::SetFillsWindow(false);
  if (link_) link_->grid = nullptr;
  link_.reset();
  workers_.reset();  // running jobs end first; what they post finds no grid
  pending_ = 0;
  for (auto& [key, entry] : entries_) entry.generation = 0;
}

// ---- The view ----

void BoardGrid::Show(const std::vector<std::string>& names, const std::string& filter, float cell, bool tabInLabels) {
  cell_ = cell;
  tabInLabels_ = tabInLabels;
  ReadLayout();
  shown_.clear();
  const std::string folded = filter.empty() ? std::string() : FoldForFilter(filter);
  for (const auto& name : names) {
    const auto it = entries_.find(name);
    if (it == entries_.end()) continue;
    if (!filter.empty() && Folded(name, it->second).find(folded) == std::string::npos) continue;
    shown_.push_back(name);
  }
  columns_ = ColumnsNow();
  Reflow();
}

void BoardGrid::Reflow(std::optional<float> offset) {
  // A made row keeps its place when the view still has a row that starts with its first icon, so
  // that a press held on one of its icons goes on; every row is bound again.
  const auto columns = static_cast<std::ptrdiff_t>(columns_);
  for (auto& slot : slots_) {
    slot.stale = true;
    const auto& icons = slot.row->children();
    const auto at = icons.empty() ? shown_.end() : std::find(shown_.begin(), shown_.end(), icons.front()->name());
    const auto position = at - shown_.begin();
    slot.index = at != shown_.end() && position % columns == 0 ? static_cast<int>(position / columns) : -1;
  }
  const float range = std::max(0.0f, ContentHeight() - ViewportHeight());
  Place(FirstRowFor(std::min(offset ? *offset : ScrollOffset(), range)));
}

int BoardGrid::ColumnsFor(float width, float deviceWidth, float cell, float spacing) {
  const float pitch = cell + spacing;
  if (!(pitch > 0) || !(width > deviceWidth)) return kIconsPerRow;
  return kIconsPerRow + static_cast<int>(std::floor((width - deviceWidth) / pitch));
}

int BoardGrid::ColumnsNow() const {
  // The grid spans the layout's width, which is the device's or wider (a board that fills a wide
  // window).
  return ColumnsFor(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::profile().width),
                    cell_, rowSpacing_);
}

void BoardGrid::Update() {
  if (shown_.empty() || !gridScroll) return;
  if (const int columns = ColumnsNow(); columns != columns_) {
    // The grid's width changed (the window was resized): the icons flow into the new rows, and the
    // icon at the top of the view stays there, as far into its row as it was.
    const float top = basePadding_ ? static_cast<float>(basePadding_->top) : 0.0f;
    const float pitch = std::max(1.0f, Pitch());
    const float now = ScrollOffset();
    const float into = std::max(0.0f, now - top);
    const int row = static_cast<int>(std::floor(into / pitch));
    const int icon = row * columns_;
    columns_ = columns;
    float offset = top + static_cast<float>(icon / columns_) * pitch + (into - static_cast<float>(row) * pitch);
    if (into <= 0) offset = 0;
    const float range = ContentHeight() - ViewportHeight();
    offset = range > 0 ? std::clamp(offset, 0.0f, range) : 0.0f;
    // The content is moved by the offset's change itself: its size is the old one until the
    // layout has run, so a normalised position would be taken against the old range.
    if (gridScroll->content) {
      gridScroll->StopMovement();
      gridScroll->content->anchoredPosition.y += now - offset;
    }
    Reflow(offset);
    return;
  }
  const int first = FirstRowFor(ScrollOffset());
  if (first != first_) Place(first);
}

int BoardGrid::RowCount() const { return static_cast<int>((shown_.size() + columns_ - 1) / columns_); }

void BoardGrid::ReadLayout() {
  if (basePadding_ || !gridScroll || !gridScroll->content) return;
  if (auto* group = gridScroll->content->gameObject()->GetComponent<engine::VerticalLayoutGroup>()) {
    basePadding_ = group->padding.value();
    spacing_ = group->spacing;
  }
  if (panel && panel->iconsRow)
    if (auto* row = panel->iconsRow->GetComponent<engine::HorizontalLayoutGroup>()) rowSpacing_ = row->spacing;
}

float BoardGrid::Pitch() const { return cell_ + spacing_; }

float BoardGrid::ContentHeight() const {
  const int rows = RowCount();
  const float padding = basePadding_ ? static_cast<float>(basePadding_->vertical()) : 0.0f;
  return padding + (rows > 0 ? rows * Pitch() - spacing_ : 0.0f);
}

float BoardGrid::ViewportHeight() const {
  const float height = gridScroll ? gridScroll->ViewportRect().height : 0.0f;
  return height > 0 ? height : static_cast<float>(engine::Screen::height());
}

float BoardGrid::ScrollOffset() const {
  if (!gridScroll || !gridScroll->content) return 0.0f;
  const float range = gridScroll->content->size().y - gridScroll->ViewportRect().height;
  return range > 0 ? gridScroll->normalizedPosition() * range : 0.0f;
}

int BoardGrid::WindowRows() const {
  const float pitch = std::max(1.0f, Pitch());
  return static_cast<int>(std::ceil(ViewportHeight() / pitch)) + 1 + 2 * kMarginRows;
}

int BoardGrid::FirstRowFor(float offset) const {
  const float top = basePadding_ ? static_cast<float>(basePadding_->top) : 0.0f;
  const int inSight = static_cast<int>(std::floor((offset - top) / std::max(1.0f, Pitch())));
  const int rows = RowCount();
  const int window = std::min(rows, WindowRows());
  return std::clamp(inSight - kMarginRows, 0, std::max(0, rows - window));
}

engine::SceneObject* BoardGrid::MakeRow() {
  if (!panel || !panel->iconsRow || !gridScroll || !gridScroll->content) return nullptr;
  auto* content = gridScroll->content->gameObject();
  auto* row = engine::Instantiate(*panel->iconsRow, content);
  // The row template stays hidden in the scene; its copies are shown.
  row->SetActive(true);
  return row;
}

void BoardGrid::Place(int first) {
  if (!gridScroll || !gridScroll->content) return;
  ReadLayout();
  auto* content = gridScroll->content->gameObject();
  const int rows = RowCount();
  const int window = std::min(rows, WindowRows());
  first_ = std::clamp(first, 0, std::max(0, rows - window));

  // The window's rows keep their slot; the others are bound again, made or destroyed as needed.
  while (static_cast<int>(slots_.size()) > window) {
    engine::EventDispatcher::ForgetPressed(slots_.back().row);
    engine::Destroy(slots_.back().row);
    slots_.pop_back();
  }
  while (static_cast<int>(slots_.size()) < window) {
    auto* row = MakeRow();
    if (!row) return;
    slots_.push_back({row, -1});
  }
  const auto inWindow = [&](const Slot& slot) { return slot.index >= first_ && slot.index < first_ + window; };
  std::vector<Slot*> free;
  std::vector<Slot*> ordered(static_cast<std::size_t>(window), nullptr);
  for (auto& slot : slots_) {
    if (inWindow(slot)) ordered[static_cast<std::size_t>(slot.index - first_)] = &slot;
    else free.push_back(&slot);
  }
  for (int i = 0; i < window; ++i) {
    auto*& slot = ordered[static_cast<std::size_t>(i)];
    if (slot) {
      if (slot->stale) BindRow(*slot, first_ + i);
      continue;
    }
    slot = free.back();
    free.pop_back();
    BindRow(*slot, first_ + i);
  }
  // The rows stand in board order among the content's children.
  const auto& children = content->children();
  bool inOrder = children.size() == ordered.size();
  for (std::size_t i = 0; inOrder && i < ordered.size(); ++i) inOrder = children[i].get() == ordered[i]->row;
  if (!inOrder)
    for (auto* slot : ordered) slot->row->SetParent(content);

  // The padding holds the place of the rows not made, so that the content keeps the height of all.
  auto* group = content->GetComponent<engine::VerticalLayoutGroup>();
  if (group && basePadding_) {
    const float pitch = Pitch();
    engine::RectOffset padding = *basePadding_;
    padding.top = basePadding_->top + static_cast<int>(std::lround(first_ * pitch));
    const int all = static_cast<int>(std::lround(basePadding_->vertical() + (rows - window) * pitch));
    padding.bottom = std::max(basePadding_->bottom, all - padding.top);
    group->padding = padding;
  }
}

void BoardGrid::BindRow(Slot& slot, int index) {
  slot.index = index;
  slot.stale = false;
  auto* row = slot.row;
  SetSize(row, {engine::RectTransform::RectOf(*row).width, cell_});
  const auto columns = static_cast<std::size_t>(columns_);
  const auto begin = static_cast<std::size_t>(index) * columns;
  const auto count = std::min<std::size_t>(columns, shown_.size() - std::min(shown_.size(), begin));
  while (row->children().size() > count) {
    auto* icon = row->children().back().get();
    engine::EventDispatcher::ForgetPressed(icon);
    engine::Destroy(icon);
  }
  // An icon made now counts a hold from the latest press, as every other icon does.
  float pressTimer = -1.0f;
  if (row->children().size() < count)
    for (const auto& other : slots_)
      for (const auto& icon : other.row->children())
        if (const auto* sound = icon->GetComponent<ButtonSoundEffect>())
          pressTimer = std::max(pressTimer, sound->pressTime());
  while (row->children().size() < count) {
    try {
      auto* icon = engine::InstantiateResource(kIconTemplate, row);
      if (auto* sound = icon->GetComponent<ButtonSoundEffect>()) sound->TakePressTime(pressTimer);
      icon->AddComponent<PlayingRing>();
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Icon template \"") + kIconTemplate + "\" could not be used: " + e.what());
      return;
    }
  }
  for (std::size_t i = 0; i < count; ++i) BindIcon(*row->children()[i], shown_[begin + i]);
}

std::string BoardGrid::DrawnLabel(const std::string& key, const std::string& label) const {
  std::string drawn = board::Shortened(label, kLabelCharacters);
  if (!tabInLabels_) return drawn;
  const auto separator = key.find(board::kKeySeparator);
  const std::string tab = separator == std::string::npos ? boardName : board::KeyPartText(key.substr(0, separator));
  return drawn + " \u00b7 " + board::Shortened(tab, kTabInLabelCharacters);
}

void BoardGrid::BindIcon(engine::SceneObject& icon, const std::string& key) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;
  const Entry& entry = it->second;
  if (icon.name() != key) {
    // A press held on this object was on another icon: it ends without a click.
    engine::EventDispatcher::ForgetPressed(&icon);
    icon.SetName(key);
    SetTextOf(icon, "Icon/Initials", board::Initials(ShownLabel(key, entry)));
    if (auto* disc = ChildNamed(icon, "Icon"))
      if (auto* image = disc->GetComponent<engine::Image>()) image->color = ColourOf(board::DiscColour(entry.label));
  }
  // Bound again on every Show: the same icon reads its tab in a search across tabs only.
  SetTextOf(icon, "Label", DrawnLabel(key, ShownLabel(key, entry)));
  SetSize(&icon, {cell_, cell_});
  if (auto* sound = icon.GetComponent<ButtonSoundEffect>()) sound->audioClipToPlay = entry.clip;
  if (auto* button = icon.GetComponent<engine::Button>()) button->interactable = entry.clip != nullptr;
  if (auto* ring = icon.GetComponent<PlayingRing>()) ring->Refresh();  // no ring of the clip it had
}

engine::SceneObject* BoardGrid::MadeIcon(const std::string& name) const {
  for (const auto& slot : slots_)
    if (slot.row && slot.index >= 0)
      for (const auto& icon : slot.row->children())
        if (icon->name() == name && !icon->destroyed()) return icon.get();
  return nullptr;
}

engine::SceneObject* BoardGrid::Reveal(const std::string& name) {
  const auto at = std::find(shown_.begin(), shown_.end(), name);
  if (at == shown_.end() || !gridScroll) return nullptr;
  ClipFor(name);  // opened now, so that a tap on it plays
  const auto still = std::find(shown_.begin(), shown_.end(), name);
  if (still == shown_.end()) return nullptr;  // it could not be opened and left the board
  const int row = static_cast<int>((still - shown_.begin()) / columns_);
  const float top = (basePadding_ ? static_cast<float>(basePadding_->top) : 0.0f) + row * Pitch();
  const float viewport = gridScroll->ViewportRect().height;
  const float range = ContentHeight() - viewport;
  float offset = ScrollOffset();
  if (top < offset) offset = top;
  else if (top + cell_ > offset + viewport) offset = top + cell_ - viewport;
  if (range > 0) gridScroll->SetNormalizedPosition(std::clamp(offset / range, 0.0f, 1.0f));
  Place(FirstRowFor(range > 0 ? std::clamp(offset, 0.0f, range) : 0.0f));
  return MadeIcon(name);
}

engine::SceneObject* BoardGrid::RevealLabelled(const std::string& label) {
  for (const auto& name : shown_)
    if (board::Shortened(ShownLabel(name, entries_.at(name)), kLabelCharacters) == label)
      return Reveal(std::string(name));
  return nullptr;
}

std::size_t BoardGrid::madeIcons() const {
  std::size_t n = 0;
  for (const auto& slot : slots_)
    if (slot.row) n += slot.row->children().size();
  return n;
}

void BoardGrid::Describe(engine::TypeBuilder<BoardGrid>& type) {
  type.Field("panel", &BoardGrid::panel)
      .Field("gridScroll", &BoardGrid::gridScroll)
      .Field("boardName", &BoardGrid::boardName);
}

namespace board {

BoardGrid* RunningBoardGrid() {
  auto* mainUi = engine::SceneObject::Find("MainUI");
  return mainUi ? mainUi->GetComponent<BoardGrid>() : nullptr;
}

engine::SceneObject* RevealBoardIcon(const std::string& name) {
  auto* grid = RunningBoardGrid();
  return grid ? grid->Reveal(name) : nullptr;
}

engine::SceneObject* RevealBoardLabel(const std::string& label) {
  auto* grid = RunningBoardGrid();
  return grid ? grid->RevealLabelled(label) : nullptr;
}

}  // namespace board
