// The control commands against PanelIcons, ButtonSoundEffect and Tonwick.
#include "control/BoardCommands.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "app/BoardGrid.h"
#include "app/BoardListing.h"
#include "app/BoardTabs.h"
#include "app/ButtonSoundEffect.h"
#include "app/IconLabel.h"
#include "app/IconPlays.h"
#include "app/IconSettings.h"
#include "app/PanelIcons.h"
#include "app/StopAll.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/SceneLoader.h"
#include "engine/video/VideoBackend.h"

namespace control {
namespace {

const engine::PerContext<std::int64_t> gActed{0};

PanelIcons* Board() {
  auto* mainUI = engine::SceneObject::Find("MainUI");
  return mainUI ? mainUI->GetComponent<PanelIcons>() : nullptr;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The icon of that name on the grid as it is now (all icons or the favourites), or null.
ButtonSoundEffect* IconOnGrid(const PanelIcons& board, const std::string& name) {
  if (!board.panelIcons) return nullptr;
  for (const auto& row : board.panelIcons->children()) {
    if (row->destroyed() || !row->activeInHierarchy()) continue;
    for (const auto& icon : row->children())
      if (!icon->destroyed() && icon->name() == name)
        if (auto* button = icon->GetComponent<ButtonSoundEffect>()) return button;
  }
  return nullptr;
}

// An icon not on the grid plays its template's clip, without a spin: nothing on screen would turn.
bool PlayFromTemplate(const std::string& name) {
  engine::SceneObject* copy = nullptr;
  try {
    copy = engine::InstantiateResource("Buttons/" + name);
  } catch (const std::exception& e) {
    engine::Log::Error("control: the icon template \"Buttons/" + name + "\" could not be used: " + e.what());
    return false;
  }
  const auto* button = copy->GetComponent<ButtonSoundEffect>();
  const auto clip = button ? button->audioClipToPlay : nullptr;
  engine::Destroy(copy);
  if (!clip) return false;
  ButtonSoundEffect::PlayIconClip(name, clip);
  return true;
}

// The icon a command's name stands for: the key itself when it is one, else the one icon whose
// whole label reads `name` exactly. A label two icons share names neither.
struct Resolved {
  std::optional<std::string> key;
  std::vector<std::string> candidates;  // the keys of the icons sharing the label, when ambiguous
};

Resolved Resolve(const std::string& name) {
  const auto keys = BoardIconNames();
  if (Contains(keys, name)) return {name, {}};
  // An icon drawn without a label has none to be named by.
  if (name.empty()) return {};
  std::vector<std::string> matches;
  const auto* board = Board();
  const auto* grid = board ? board->gameObject()->GetComponent<BoardGrid>() : nullptr;
  const auto& settings = IconSettings::Current();
  for (const auto& key : keys) {
    // The label shown: one set in the icon's settings replaces its own, which then names nothing.
    if (const auto& set = settings.Of(key).label) {
      if (*set == name) matches.push_back(key);
      continue;
    }
    const auto* label = grid ? grid->LabelOf(key) : nullptr;
    if (grid ? (label && *label == name) : IconLabel(key) == name) matches.push_back(key);
  }
  if (matches.size() == 1) return {matches.front(), {}};
  return {std::nullopt, std::move(matches)};
}

Reply NotResolved(const std::string& name, Resolved resolved) {
  if (resolved.candidates.size() > 1) return Reply::Ambiguous(name, std::move(resolved.candidates));
  return Reply::Unknown(name);
}

}  // namespace

std::vector<std::string> BoardLabels() {
  auto keys = BoardIconNames();
  const auto* board = Board();
  const auto* grid = board ? board->gameObject()->GetComponent<BoardGrid>() : nullptr;
  const auto& settings = IconSettings::Current();
  for (auto& key : keys) {
    if (const auto& set = settings.Of(key).label) key = *set;
    else if (const auto* label = grid ? grid->LabelOf(key) : nullptr) key = *label;
  }
  return keys;
}

namespace {

// The clip a play of the icon `key` sounds: the grid's icon's, the folder board's model's, or its
// template's.
std::shared_ptr<const engine::AudioClip> ClipOf(PanelIcons& board, const std::string& key) {
  if (auto* icon = IconOnGrid(board, key)) return icon->audioClipToPlay;
  if (auto* grid = board.gameObject()->GetComponent<BoardGrid>()) return grid->ClipFor(key);
  engine::SceneObject* copy = nullptr;
  try {
    copy = engine::InstantiateResource("Buttons/" + key);
  } catch (const std::exception&) {
    return nullptr;
  }
  const auto* button = copy->GetComponent<ButtonSoundEffect>();
  auto clip = button ? button->audioClipToPlay : nullptr;
  engine::Destroy(copy);
  return clip;
}

Reply Acted(Reply reply) {
  if (reply.status == ReplyStatus::Ok) gActed = gActed.get() + 1;
  return reply;
}

Reply ToggleFavourite(PanelIcons& board, const std::string& name) {
  // A stale favourite (its icon gone from the board) can still be removed by its key.
  auto resolved = Contains(*PanelIcons::favIcons, name) ? Resolved{name, {}} : Resolve(name);
  if (!resolved.key) return NotResolved(name, std::move(resolved));
  const std::string key = *resolved.key;
  board.gameObject()->SendMessage("ToggleFavsIcon", key);
  return Reply::Ok({IconName(key) + (Contains(*PanelIcons::favIcons, key) ? " added to favs" : " removed from favs")});
}

// The window to the front; a run without one has nothing to show.
Reply ShowWindow() {
  auto* runtime = engine::Service<engine::Runtime>();
  if (!runtime || runtime->options().video != engine::VideoOutput::Window || !runtime->video())
    return Reply::Error("this board runs without a window: there is nothing to bring to the front");
  runtime->video()->BringToFront();
  engine::Log::Info("instance: the window brought to the front");
  return Reply::Ok();
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// A folder whose board the next run could not make would end the app: it is refused here instead,
// before the run ends.
Reply OpenFolder(const std::string& name) {
  const std::filesystem::path folder(name);
  if (!folder.is_absolute()) return Reply::Error("open takes an absolute folder path, got '" + name + "'");
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec))
    return Reply::Error(board::ValidUtf8(name) + " is not a folder: a board is made from a folder of sounds");
  const auto* opening = engine::Context::Require().Get<BoardOpening>();
  if (!opening || !opening->open) return Reply::Error("this run cannot open another board");
  if (opening->shown && SameFolder(*opening->shown, folder)) return ShowWindow();
  try {
    board::ListBoardFolder(folder);
  } catch (const board::BoardFolderError& e) {
    return Reply::Error(std::string("no board: ") + e.what());
  }
  engine::Log::Info("instance: opening the board of " + board::ValidUtf8(name));
  opening->open(folder);
  return Reply::Ok();
}

}  // namespace

std::vector<std::string> BoardIconNames() {
  // A board made from a folder shows one tab at a time; commands reach the icons of every tab.
  if (auto* mainUi = engine::SceneObject::Find("MainUI"))
    if (auto* bar = mainUi->transform().Find("TabBar"))
      if (const auto* tabs = bar->gameObject().GetComponent<BoardTabs>()) return tabs->icons;
  const auto* board = Board();
  return board ? board->buttons1 : std::vector<std::string>{};
}

bool PlayIcon(const std::string& name) {
  auto* board = Board();
  if (!board || !Contains(BoardIconNames(), name)) return false;
  if (auto* icon = IconOnGrid(*board, name)) {
    icon->Play();
    return true;
  }
  // A folder board makes only the rows in sight; the others play from the board's model.
  if (auto* grid = board->gameObject()->GetComponent<BoardGrid>()) {
    const auto clip = grid->ClipFor(name);
    if (!clip) return false;
    ButtonSoundEffect::PlayIconClip(name, clip);
    return true;
  }
  return PlayFromTemplate(name);
}

Reply RunBoardCommand(const Request& request) {
  switch (request.verb) {
    case Verb::List: return Reply::Ok(BoardLabels());
    case Verb::ListKeys: return Reply::Ok(BoardIconNames());
    case Verb::Play: {
      auto resolved = Resolve(request.name);
      if (!resolved.key) return NotResolved(request.name, std::move(resolved));
      // A play that no output can sound is no success: the sound card went with nothing to move to.
      if (const auto* runtime = engine::Service<engine::Runtime>(); runtime && !runtime->OutputCanPlay())
        return Reply::Error("no output can play " + *resolved.key + ": " + runtime->OutputProblem());
      if (!PlayIcon(*resolved.key))
        return Reply::Error("the icon " + *resolved.key + " cannot play: its template is missing or has no sound");
      engine::Log::Debug("control: play " + *resolved.key);
      return Acted(Reply::Ok());
    }
    case Verb::Stop: {
      auto* board = Board();
      auto resolved = Resolve(request.name);
      if (!board || !resolved.key) return NotResolved(request.name, std::move(resolved));
      StopPlaysOf(ClipOf(*board, *resolved.key).get());
      engine::Log::Debug("control: stop " + *resolved.key);
      return Acted(Reply::Ok());
    }
    case Verb::StopAll:
      StopAllSounds();
      engine::Log::Debug("control: stop-all");
      return Acted(Reply::Ok());
    case Verb::Favourite: {
      auto* board = Board();
      if (!board) return Reply::Unknown(request.name);
      return Acted(ToggleFavourite(*board, request.name));
    }
    case Verb::Show: return Acted(ShowWindow());
    case Verb::Open: return Acted(OpenFolder(request.name));
    case Verb::RemotePage: {
      const auto* link = engine::Context::Require().Get<RemotePageLink>();
      const std::string url = link && link->url ? link->url() : "";
      if (url.empty()) return Reply::Error("the remote page is off");
      return Reply::Ok({url});
    }
  }
  return Reply::Error("unknown command");
}

std::optional<float> IconProgress(const std::string& key) {
  auto* board = Board();
  if (!board) return std::nullopt;
  if (auto* icon = IconOnGrid(*board, key)) return NewestPlayProgress(icon->audioClipToPlay.get());
  if (auto* grid = board->gameObject()->GetComponent<BoardGrid>()) return NewestPlayProgress(grid->ClipFor(key).get());
  return std::nullopt;
}

std::int64_t BoardCommandsActed() { return gActed.get(); }

}  // namespace control
