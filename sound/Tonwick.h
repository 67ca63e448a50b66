// Tonwick, the sound manager: one component that plays every sound effect (and music) on a fresh
// channel object of its own, in one pool of at most 16 channels, hands out play ids, calls back
// when a play ends, and fronts the mixer's volumes and the two named clip libraries.
// Main thread only. The manager owns its channel objects; the first manager created is Instance.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Context.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeBuilderFwd.h"
#include "sound/MusicClips.h"
#include "sound/SFXClips.h"

namespace Vintrel::Tonwick {

using AudioClipPtr = std::shared_ptr<const engine::AudioClip>;

class Tonwick : public engine::Behaviour {
 public:
  // The zero value is On: a caller that wants a one-shot passes Off.
  enum class LoopAudio : std::int32_t { On = 0, Off = 1 };
  // Called with the play id when a play ends (one-shot) or finishes a pass (looping).
  using CompletionCallback = std::function<void(int)>;
  // Live channels, oldest first: (play id, channel object).
  using ChannelList = std::vector<std::pair<int, engine::SceneObject*>>;

  Tonwick();

  // The live manager, or null. Nothing is created on demand.
  static Tonwick* Instance();

  // ---- Set in the scene ----
  std::shared_ptr<engine::AudioMixer> audioMixer;
  MusicClips musicClips;
  SFXClips sfxClips;
  // These fields in this order, and the actions UI bindings call by name.
  static void Describe(engine::TypeBuilder<Tonwick>& type);

 private:
  int MaxNoOfChannels;

 public:
  ChannelList sfxObjects;
  ChannelList musicObjects;

  // ---- Sound effects ----

  // Plays the clip once (Off) or endlessly (On) on a new channel at source volume `vol`,
  // cutting off the oldest channel when the pool is full; returns the play id (1..31999).
  // Without a clip, or without a mixer group matching "SFX", logs an error and returns 0.
  int _PlaySFX(AudioClipPtr audioClip, float vol, LoopAudio loop, CompletionCallback onComplete = {});
  // _PlaySFX with a gain of this play alone (at least 0, not bounded by 1: 2 is +6 dB), outside
  // the 0..1 volume, kept by every pass of a loop. A gain of 1 plays as _PlaySFX does.
  int _PlaySFXWithGain(AudioClipPtr audioClip, float vol, float gain, LoopAudio loop,
                       CompletionCallback onComplete = {});
  static int PlaySFX(AudioClipPtr ac, CompletionCallback onComplete = {});
  static int PlaySFX(AudioClipPtr ac, LoopAudio loop, CompletionCallback onComplete = {});
  static int PlaySFX(AudioClipPtr ac, float vol, CompletionCallback onComplete = {});
  static int PlaySFX(AudioClipPtr ac, float vol, LoopAudio loop, CompletionCallback onComplete = {});

  // Ends that play at once, without a callback; an id without a live entry does nothing.
  void _StopSFX(int refID);
  static void StopSFX(int refId);
  // Whether the play's source is sounding; false for an id without a live entry.
  bool _IsSFXPlaying(int refID) const;
  static bool IsSFXPlaying(int refId);
  // The play's audio source, or null for an id without a live entry.
  engine::AudioSource* _GetSFXByID(int refID) const;
  static engine::AudioSource* GetSFXAudioSource(int refId);
  // Ends every sound effect at once, without callbacks; music is untouched.
  void _StopAllSFX();
  static void StopAllSFX();

  // ---- Music ----
  // Fades are in seconds; 0 or below means none (the forms without fades pass -1).

  // Plays the track on a new music channel at source volume `vol`: a fade-in from 0 to `vol` at
  // the start of every pass, a fade-out to 0 that ends with each pass, the pool's eviction as for
  // sound effects; returns the play id (32001..63999). Every pass starts at `vol` (at 0 with a
  // fade-in), and a pass's fades end when the next pass begins. Without a clip, or without a
  // mixer group matching "Music", logs an error and returns 0.
  int _PlayMusic(AudioClipPtr audioClip, float fadeIn, float fadeOut, float vol, LoopAudio loop,
                 CompletionCallback onComplete = {});
  static int PlayMusic(AudioClipPtr ac, CompletionCallback onComplete = {});
  static int PlayMusic(AudioClipPtr ac, LoopAudio loop, CompletionCallback onComplete = {});
  static int PlayMusic(AudioClipPtr ac, float vol, LoopAudio loop, CompletionCallback onComplete = {});
  static int PlayMusicWithFade(AudioClipPtr ac, float fadeIn, float fadeOut, CompletionCallback onComplete = {});
  static int PlayMusicWithFade(AudioClipPtr ac, float fadeIn, float fadeOut, LoopAudio loop,
                               CompletionCallback onComplete = {});
  static int PlayMusicWithFade(AudioClipPtr ac, float fadeIn, float fadeOut, float vol, LoopAudio loop,
                               CompletionCallback onComplete = {});

  // Ends that track at once, without a callback; its fades end at their next step. An id
  // without a live entry does nothing.
  void _StopMusic(int refID);
  static void StopMusic(int refId);
  // Whether the track's source is sounding; false for an id without a live entry.
  bool _IsMusicPlaying(int refID) const;
  static bool IsMusicPlaying(int refId);
  // Ends every track at once, without callbacks; sound effects are untouched.
  void _StopAllMusic();
  static void StopAllMusic();

  // ---- Volumes: exposed mixer parameters in decibels, passed through unchanged ----
  // A get of a parameter the mixer does not expose answers 0; a set of one has no effect.

  float _GetMasterVol() const;
  void _SetMasterVol(float v);
  float _GetSFXVol() const;
  void _SetSFXVol(float v);
  float _GetMusicVol() const;
  void _SetMusicVol(float v);
  static float GetMasterVol();
  static void SetMasterVol(float v);
  static float GetSFXVol();
  static void SetSFXVol(float v);
  static float GetMusicVol();
  static void SetMusicVol(float v);

  // ---- Clip libraries ----

  // The clip stored under `id`; a missing name logs an error and gives null, which a play rejects.
  static AudioClipPtr GetSFXClip(const std::string& id);
  static AudioClipPtr GetMusicClip(const std::string& id);

  // The static operations throw std::logic_error("Tonwick has no instance") without a live
  // manager, except Instance itself.

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static Tonwick& RequireInstance();
  // The first mixer group matching `subPath`, or null (also without a mixer).
  const engine::AudioMixerGroup* FirstGroup(const char* subPath) const;
  // The group a play of `clip` goes to; null, with an error in the log, without a clip or a group.
  const engine::AudioMixerGroup* GroupForPlay(const AudioClipPtr& clip, const char* subPath,
                                              const char* operation) const;

  // When 16 channels are alive, ends the oldest sound effect, or the oldest music channel if
  // there is no sound effect; at most one per call.
  void CheckMakeAvailableChannel();
  int getUniqueSFXID() const;
  engine::Routine SFXComplete(int r, double l, engine::SceneObject* go, engine::AudioSource* audioS,
                              CompletionCallback onComplete, LoopAudio loop);

  // One pass of one music play: the routines of a pass end once the play is gone or the next
  // pass has begun (`current` is shared by all the play's routines and counts its passes).
  struct MusicPass {
    int id = 0;
    engine::SceneObject* go = nullptr;
    std::shared_ptr<int> current;
    int pass = 0;
  };
  bool IsLive(const MusicPass& p);
  int getUniqueMusicID() const;
  // One step per frame, at the end of the frame, until the read-back volume reaches the target.
  engine::Routine FadeInMusic(MusicPass p, float fadeIn, float targetVol, engine::AudioSource* audioSource);
  engine::Routine StartFadeOutMusic(MusicPass p, float fadeOut, engine::AudioSource* audioSource, double delay);
  engine::Routine FadeOutMusic(MusicPass p, float fadeOut, float startVol, engine::AudioSource* audioSource);
  engine::Routine MusicComplete(MusicPass p, double l, engine::AudioSource* audioS, float origVol, float fadeIn,
                                float fadeOut, CompletionCallback onComplete, LoopAudio loop);

  engine::SceneObject* audioMusicContainer = nullptr;
  engine::SceneObject* audioSFXContainer = nullptr;
  static inline engine::PerContext<Tonwick*> _instance{nullptr};
};

// The names of the LoopAudio values in scene files.
constexpr auto EnumNames(Tonwick::LoopAudio) {
  return std::to_array<std::pair<std::string_view, Tonwick::LoopAudio>>(
      {{"On", Tonwick::LoopAudio::On}, {"Off", Tonwick::LoopAudio::Off}});
}

}  // namespace Vintrel::Tonwick
