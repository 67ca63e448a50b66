// The sound button of every icon: tells a tap from a hold by the time since the latest press of
// the primary button anywhere, spins the icon once and plays its sound on a tap (unless the
// interstitial draw gives the tap to an ad), and asks "MainUI" to toggle the favourite on a hold of
// more than one second. What a play does follows the icon's settings (IconSettings.h, keyed by the
// icon object's name): its re-tap mode and its volume; a play that only stops the icon's sound
// (stop and loop modes while it sounds) brings neither the interstitial draw nor the spin.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class ButtonSoundEffect : public engine::Behaviour {
 public:
  engine::SceneObject* iconToAnimate = nullptr;
  std::shared_ptr<const engine::AudioClip> audioClipToPlay;

  // Bound to the click of the icon's button.
  void Fire();
  // What a click that is no hold does (the interstitial draw, then the spin and the sound), for
  // callers that are always a tap, such as the board's digit keys; the press timer is untouched.
  void Tap();
  // What a tap does once the interstitial draw has let it through: the spin from upright and the
  // sound. Commands from outside the window (the control socket, global hotkeys) call it directly.
  void Play();

  // A tap on an icon that is not made (a big folder board makes only the rows in sight): the
  // interstitial draw, then `clip` with no spin, as nothing on screen would turn.
  static void TapClip(std::shared_ptr<const engine::AudioClip> clip);
  // TapClip of the icon `icon` (its key), whose settings the play follows.
  static void TapClip(const std::string& icon, std::shared_ptr<const engine::AudioClip> clip);

  // Plays the clip of the icon `icon` (its key) as its settings say, with no draw and no spin:
  // play-over starts another play (at 0 dB exactly as a plain play), restart stops the icon's plays
  // and starts one, stop and loop stop them while they sound and else start one (looping in loop
  // mode). True when a play started; false when it only stopped, or there is no clip or manager.
  static bool PlayIconClip(const std::string& icon, std::shared_ptr<const engine::AudioClip> clip);
  // Whether a play of the icon now would only stop its sound (stop and loop modes while it sounds).
  static bool PlayOnlyStops(const std::string& icon, const engine::AudioClip* clip);

  bool spinning() const { return InitRotation; }
  float pressTime() const { return timer; }
  // An icon made while the board runs counts from the latest press like the icons made before it.
  void TakePressTime(float pressTimer) { timer = pressTimer; }

  static void Describe(engine::TypeBuilder<ButtonSoundEffect>& type);

 protected:
  void Update() override;

 private:
  bool InitRotation = false;
  float timer = -1.0f;
};
