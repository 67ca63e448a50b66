// The control commands against PanelIcons, ButtonSoundEffect and Tonwick.
#include "control/BoardCommands.h"

#include <algorithm>

#include "app/BoardGrid.h"
#include "app/BoardTabs.h"
#include "app/ButtonSoundEffect.h"
#include "app/PanelIcons.h"
#include "app/StopAll.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/SceneLoader.h"
#include "sound/Tonwick.h"

namespace control {
namespace {

using Vintrel::Tonwick::Tonwick;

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
  if (auto* sound = Tonwick::Instance()) sound->_PlaySFX(clip, 1.0f, Tonwick::LoopAudio::Off, nullptr);
  return true;
}

Reply Acted(Reply reply) {
  if (reply.status == ReplyStatus::Ok) gActed = gActed.get() + 1;
  return reply;
}

Reply ToggleFavourite(PanelIcons& board, const std::string& name) {
  // A stale favourite (its icon gone from the board) can still be removed.
  if (!Contains(BoardIconNames(), name) && !Contains(*PanelIcons::favIcons, name)) return Reply::Unknown(name);
  board.gameObject()->SendMessage("ToggleFavsIcon", name);
  return Reply::Ok({name + (Contains(*PanelIcons::favIcons, name) ? " added to favs" : " removed from favs")});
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
    if (auto* sound = Tonwick::Instance()) sound->_PlaySFX(clip, 1.0f, Tonwick::LoopAudio::Off, nullptr);
    return true;
  }
  return PlayFromTemplate(name);
}

Reply RunBoardCommand(const Request& request) {
  switch (request.verb) {
    case Verb::List: return Reply::Ok(BoardIconNames());
    case Verb::Play:
      if (!Contains(BoardIconNames(), request.name)) return Reply::Unknown(request.name);
      if (!PlayIcon(request.name))
        return Reply::Error("the icon " + request.name + " cannot play: its template is missing or has no sound");
      engine::Log::Debug("control: play " + request.name);
      return Acted(Reply::Ok());
    case Verb::StopAll:
      StopAllSounds();
      engine::Log::Debug("control: stop-all");
      return Acted(Reply::Ok());
    case Verb::Favourite: {
      auto* board = Board();
      if (!board) return Reply::Unknown(request.name);
      return Acted(ToggleFavourite(*board, request.name));
    }
  }
  return Reply::Error("unknown command");
}

std::int64_t BoardCommandsActed() { return gActed.get(); }

}  // namespace control
