// IconPlays: an icon's plays among the sound manager's channels.
#include "app/IconPlays.h"

#include "sound/Tonwick.h"

using Vintrel::Tonwick::Tonwick;

std::vector<int> PlaysOf(const engine::AudioClip* clip) {
  std::vector<int> plays;
  auto* sound = Tonwick::Instance();
  if (!sound || !clip) return plays;
  for (const auto& [id, channel] : sound->sfxObjects)
    if (const auto* source = sound->_GetSFXByID(id); source && source->clip.get() == clip) plays.push_back(id);
  return plays;
}

void StopPlaysOf(const engine::AudioClip* clip) {
  auto* sound = Tonwick::Instance();
  if (!sound) return;
  for (const int id : PlaysOf(clip)) sound->_StopSFX(id);
}
