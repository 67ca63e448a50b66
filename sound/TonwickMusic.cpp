// Music plays: each on a new channel object under the music container, with a fade-in at the start
// and a fade-out that ends with the clip on every pass, stepped once per frame at the end of the
// frame, and a completion routine timed by the clip's length; all of them count from the moment the
// track sounds (a clip still decoding starts once decoded). Main thread only; the routines run on
// the manager and are resumed by the frame loop (a fade waiting for the end of the frame keeps the
// window's frames coming, a wait for a decode does not).
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/ClipDecoder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "sound/Tonwick.h"
#include "sound/TonwickPlays.h"

namespace Vintrel::Tonwick {
using plays::FindById;
using plays::FindPlay;
using plays::Notify;

int Tonwick::getUniqueMusicID() const {
  int id = 0;
  do {
    id = engine::Random::Range(32001, 64000);
  } while (FindById(musicObjects, id) != musicObjects.end());
  return id;
}

bool Tonwick::IsLive(const MusicPass& p) {
  return FindPlay(musicObjects, p.id, p.go) != musicObjects.end() && *p.current == p.pass;
}

int Tonwick::_PlayMusic(AudioClipPtr audioClip, float fadeIn, float fadeOut, float vol, LoopAudio loop,
                        CompletionCallback onComplete) {
  // Rejected requests change nothing: no eviction, no id drawn.
  const engine::AudioMixerGroup* group = GroupForPlay(audioClip, "Music", "PlayMusic");
  if (!group) return 0;

  CheckMakeAvailableChannel();
  const int id = getUniqueMusicID();
  auto* go = engine::SceneObject::Create("Music_" + std::to_string(id), audioMusicContainer);
  auto* source = go->AddComponent<engine::AudioSource>();
  source->outputAudioMixerGroup = group;
  source->clip = audioClip;
  musicObjects.emplace_back(id, go);
  source->SetVolume(vol);
  const MusicPass pass{id, go, std::make_shared<int>(0), 0};
  if (fadeIn > 0) {
    source->SetVolume(0);
    StartRoutine(FadeInMusic(pass, fadeIn, vol, source));
  }
  source->Play();
  const double l = audioClip->length();
  if (fadeOut > 0) StartRoutine(StartFadeOutMusic(pass, fadeOut, source, l - fadeOut));
  StartRoutine(MusicComplete(pass, l, source, vol, fadeIn, fadeOut, std::move(onComplete), loop));
  return id;
}

engine::Routine Tonwick::FadeInMusic(MusicPass p, float fadeIn, float targetVol, engine::AudioSource* audioSource) {
  co_await engine::UntilDecoded(audioSource->clip);
  for (;;) {
    co_await engine::WaitForEndOfFrame{};
    if (!IsLive(p)) co_return;
    audioSource->SetVolume(audioSource->volume() + engine::Time::deltaTime() / fadeIn * targetVol);
    // The source keeps its volume within 0..1: a target above 1 is never reached, and the fade
    // steps on without effect until the pass ends.
    if (audioSource->volume() >= targetVol) co_return;
  }
}

engine::Routine Tonwick::StartFadeOutMusic(MusicPass p, float fadeOut, engine::AudioSource* audioSource, double delay) {
  co_await engine::UntilDecoded(audioSource->clip);
  if (!IsLive(p)) co_return;
  if (delay > 0) {
    co_await engine::WaitForSeconds{delay};
  } else {
    co_await engine::NextFrame{};
  }
  if (!IsLive(p)) co_return;
  StartRoutine(FadeOutMusic(p, fadeOut, audioSource->volume(), audioSource));
}

engine::Routine Tonwick::FadeOutMusic(MusicPass p, float fadeOut, float startVol, engine::AudioSource* audioSource) {
  for (;;) {
    co_await engine::WaitForEndOfFrame{};
    if (!IsLive(p)) co_return;
    audioSource->SetVolume(audioSource->volume() - engine::Time::deltaTime() / fadeOut * startVol);
    if (audioSource->volume() <= 0) co_return;
  }
}

engine::Routine Tonwick::MusicComplete(MusicPass p, double l, engine::AudioSource* audioS, float origVol, float fadeIn,
                                       float fadeOut, CompletionCallback onComplete, LoopAudio loop) {
  co_await engine::UntilDecoded(audioS->clip);
  co_await engine::WaitForSeconds{l};
  auto entry = FindPlay(musicObjects, p.id, p.go);
  if (entry == musicObjects.end()) co_return;  // stopped, stopped with all others, or evicted
  if (loop != LoopAudio::On) {
    musicObjects.erase(entry);
    engine::Destroy(p.go);
    Notify(onComplete, p.id);
    co_return;
  }
  Notify(onComplete, p.id);
  // The callback may have stopped this track, or taken the manager down with it.
  if (FindPlay(musicObjects, p.id, p.go) == musicObjects.end() || !isActiveAndEnabled()) co_return;
  // A new pass: the fades of the last one end here, so a fade-out that has not yet taken its
  // last step cannot lower the new pass; without a fade-in the pass starts at the play's volume
  // (after a fade-out it would otherwise stay silent).
  const MusicPass next{p.id, p.go, p.current, ++*p.current};
  if (fadeIn > 0) {
    audioS->SetVolume(0);
    StartRoutine(FadeInMusic(next, fadeIn, origVol, audioS));
  } else {
    audioS->SetVolume(origVol);
  }
  audioS->Play();
  if (fadeOut > 0) StartRoutine(StartFadeOutMusic(next, fadeOut, audioS, l - fadeOut));
  StartRoutine(MusicComplete(next, l, audioS, origVol, fadeIn, fadeOut, onComplete, loop));
}

int Tonwick::PlayMusic(AudioClipPtr ac, CompletionCallback onComplete) {
  return RequireInstance()._PlayMusic(std::move(ac), -1, -1, 1.0f, LoopAudio::Off, std::move(onComplete));
}

int Tonwick::PlayMusic(AudioClipPtr ac, LoopAudio loop, CompletionCallback onComplete) {
  return RequireInstance()._PlayMusic(std::move(ac), -1, -1, 1.0f, loop, std::move(onComplete));
}

int Tonwick::PlayMusic(AudioClipPtr ac, float vol, LoopAudio loop, CompletionCallback onComplete) {
  return RequireInstance()._PlayMusic(std::move(ac), -1, -1, vol, loop, std::move(onComplete));
}

int Tonwick::PlayMusicWithFade(AudioClipPtr ac, float fadeIn, float fadeOut, CompletionCallback onComplete) {
  return RequireInstance()._PlayMusic(std::move(ac), fadeIn, fadeOut, 1.0f, LoopAudio::Off, std::move(onComplete));
}

int Tonwick::PlayMusicWithFade(AudioClipPtr ac, float fadeIn, float fadeOut, LoopAudio loop,
                               CompletionCallback onComplete) {
  return RequireInstance()._PlayMusic(std::move(ac), fadeIn, fadeOut, 1.0f, loop, std::move(onComplete));
}

int Tonwick::PlayMusicWithFade(AudioClipPtr ac, float fadeIn, float fadeOut, float vol, LoopAudio loop,
                               CompletionCallback onComplete) {
  return RequireInstance()._PlayMusic(std::move(ac), fadeIn, fadeOut, vol, loop, std::move(onComplete));
}

void Tonwick::_StopMusic(int refID) {
  auto entry = FindById(musicObjects, refID);
  if (entry == musicObjects.end()) return;
  engine::Destroy(entry->second);
  musicObjects.erase(entry);
}

void Tonwick::StopMusic(int refId) { RequireInstance()._StopMusic(refId); }

bool Tonwick::_IsMusicPlaying(int refID) const {
  auto entry = FindById(musicObjects, refID);
  if (entry == musicObjects.end() || !entry->second) return false;
  const auto* source = entry->second->GetComponent<engine::AudioSource>();
  return source && source->isPlaying();
}

bool Tonwick::IsMusicPlaying(int refId) { return RequireInstance()._IsMusicPlaying(refId); }

void Tonwick::_StopAllMusic() {
  plays::DestroyChannels(audioMusicContainer);
  musicObjects.clear();
}

void Tonwick::StopAllMusic() { RequireInstance()._StopAllMusic(); }

}  // namespace Vintrel::Tonwick
