// IconPlays: an icon's plays among the sound manager's channels.
#include "app/IconPlays.h"

#include <algorithm>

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

std::optional<float> NewestPlayProgress(const engine::AudioClip* clip) {
  auto* sound = Tonwick::Instance();
  if (!sound || !clip || !clip->ready()) return std::nullopt;
  const auto& plays = sound->sfxObjects;
  for (auto it = plays.rbegin(); it != plays.rend(); ++it) {
    const auto* source = it->second ? it->second->GetComponent<engine::AudioSource>() : nullptr;
    if (!source || source->clip.get() != clip) continue;
    const double length = clip->length();
    // A sound card's buffer runs ahead of game time: its voice can end a frame or two before the
    // sound manager ends the play, or starts the loop's next pass, and that pass is full till then.
    if (!(length > 0) || !source->isPlaying()) return 1.0f;
    return static_cast<float>(std::clamp(source->playedSeconds() / length, 0.0, 1.0));
  }
  return std::nullopt;
}

void StopPlaysOf(const engine::AudioClip* clip) {
  auto* sound = Tonwick::Instance();
  if (!sound) return;
  for (const int id : PlaysOf(clip)) sound->_StopSFX(id);
}
