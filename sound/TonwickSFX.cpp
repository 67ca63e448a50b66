// Sound-effect plays: each on a new channel object with its own audio source, ended by a
// completion routine timed by the clip's length from the moment it sounds (a clip still decoding
// starts once decoded), which retires the channel or starts the next pass.
// Main thread only; the routines run on the manager and are resumed by the frame loop.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/ClipDecoder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "sound/Tonwick.h"
#include "sound/TonwickPlays.h"

namespace Vintrel::Tonwick {
using plays::FindById;
using plays::FindPlay;
using plays::Notify;

int Tonwick::_PlaySFX(AudioClipPtr audioClip, float vol, LoopAudio loop, CompletionCallback onComplete) {
  return _PlaySFXWithGain(std::move(audioClip), vol, 1.0f, loop, std::move(onComplete));
}

int Tonwick::_PlaySFXWithGain(AudioClipPtr audioClip, float vol, float gain, LoopAudio loop,
                              CompletionCallback onComplete) {
  // Rejected requests change nothing: no eviction, no id drawn.
  const engine::AudioMixerGroup* group = GroupForPlay(audioClip, "SFX", "PlaySFX");
  if (!group) return 0;

  CheckMakeAvailableChannel();
  const int id = getUniqueSFXID();
  auto* go = engine::SceneObject::Create("SFX_" + std::to_string(id), audioSFXContainer);
  auto* source = go->AddComponent<engine::AudioSource>();
  source->outputAudioMixerGroup = group;
  source->clip = audioClip;
  source->SetVolume(vol);
  source->SetGain(gain);
  sfxObjects.emplace_back(id, go);
  source->Play();
  const double length = audioClip->length();
  StartRoutine(SFXComplete(id, length, go, source, std::move(onComplete), loop));
  return id;
}

engine::Routine Tonwick::SFXComplete(int r, double l, engine::SceneObject* go, engine::AudioSource* audioS,
                                     CompletionCallback onComplete, LoopAudio loop) {
  // A clip still being decoded starts once it is ready (a real device does not wait for it): its
  // length counts from the frame the decoder's post brings, which starts it, so that the wait does
  // not cut its end off.
  co_await engine::UntilDecoded(audioS->clip);
  co_await engine::WaitForSeconds{l};
  auto entry = FindPlay(sfxObjects, r, go);
  if (entry == sfxObjects.end()) co_return;  // stopped, stopped with all others, or evicted
  if (loop == LoopAudio::Off) {
    sfxObjects.erase(entry);
    engine::Destroy(go);
    Notify(onComplete, r);
    co_return;
  }
  Notify(onComplete, r);
  // The callback may have stopped this play, or taken the manager down with it.
  if (FindPlay(sfxObjects, r, go) == sfxObjects.end() || !isActiveAndEnabled()) co_return;
  audioS->Play();
  StartRoutine(SFXComplete(r, l, go, audioS, onComplete, loop));
}

int Tonwick::PlaySFX(AudioClipPtr ac, CompletionCallback onComplete) {
  return RequireInstance()._PlaySFX(std::move(ac), 1.0f, LoopAudio::Off, std::move(onComplete));
}

int Tonwick::PlaySFX(AudioClipPtr ac, LoopAudio loop, CompletionCallback onComplete) {
  return RequireInstance()._PlaySFX(std::move(ac), 1.0f, loop, std::move(onComplete));
}

int Tonwick::PlaySFX(AudioClipPtr ac, float vol, CompletionCallback onComplete) {
  return RequireInstance()._PlaySFX(std::move(ac), vol, LoopAudio::Off, std::move(onComplete));
}

int Tonwick::PlaySFX(AudioClipPtr ac, float vol, LoopAudio loop, CompletionCallback onComplete) {
  return RequireInstance()._PlaySFX(std::move(ac), vol, loop, std::move(onComplete));
}

void Tonwick::_StopSFX(int refID) {
  auto entry = FindById(sfxObjects, refID);
  if (entry == sfxObjects.end()) return;
  engine::Destroy(entry->second);
  sfxObjects.erase(entry);
}

void Tonwick::StopSFX(int refId) { RequireInstance()._StopSFX(refId); }

bool Tonwick::_IsSFXPlaying(int refID) const {
  const auto* source = _GetSFXByID(refID);
  return source && source->isPlaying();
}

bool Tonwick::IsSFXPlaying(int refId) { return RequireInstance()._IsSFXPlaying(refId); }

engine::AudioSource* Tonwick::_GetSFXByID(int refID) const {
  auto entry = FindById(sfxObjects, refID);
  if (entry == sfxObjects.end() || !entry->second) return nullptr;
  return entry->second->GetComponent<engine::AudioSource>();
}

engine::AudioSource* Tonwick::GetSFXAudioSource(int refId) { return RequireInstance()._GetSFXByID(refId); }

void Tonwick::_StopAllSFX() {
  plays::DestroyChannels(audioSFXContainer);
  sfxObjects.clear();
}

void Tonwick::StopAllSFX() { RequireInstance()._StopAllSFX(); }

}  // namespace Vintrel::Tonwick
