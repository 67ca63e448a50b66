// ButtonSoundEffect: press timer, spin and Fire.
#include "app/ButtonSoundEffect.h"

#include "ads/AdManager.h"
#include "app/GameController.h"
#include "engine/core/Context.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "sound/Tonwick.h"

using Vintrel::Tonwick::Tonwick;

namespace {

// Whether this run has said that the draw is skipped.
const engine::PerContext<bool> gSkippedDrawLogged{false};

// The interstitial draw of a tap: true when the tap goes to the ad instead of its sound, one tap
// in adsRandomFactor - 1. A factor of 1 or less leaves no range to draw from (the draw would
// answer 1 every time and silence the board), so the draw is skipped and the tap goes through; a
// run without ads takes the factor as 1.
bool TapGoesToAd() {
  const std::int32_t factor = GameController::withoutAds.get() ? 1 : GameController::adsRandomFactor.get();
  if (factor <= 1) {
    if (!gSkippedDrawLogged.get()) {
      engine::Log::Info(
          GameController::withoutAds.get()
              ? "this run is without ads: the interstitial draw is skipped, taps play their sounds"
              : "adsRandomFactor is " + std::to_string(factor) +
                    ", an empty range for the interstitial draw: taps play their sounds and bring no ads");
      gSkippedDrawLogged = true;
    }
    return false;
  }
  return engine::Random::Range(1, factor) == 1;
}

}  // namespace

void ButtonSoundEffect::Update() {
  const float dt = engine::Time::deltaTime();
  if (engine::Input::GetButtonDown("Fire1")) {
    timer = 0.0f;
    timer += dt;
  } else if (timer > -1.0f) {
    timer += dt;
  }

  if (InitRotation && iconToAnimate) {
    auto& t = iconToAnimate->transform();
    t.Rotate({0, 0, -720.0f * dt});
    // The rotation is the product of the turns, never sign-normalised: z turns positive just
    // after a full turn, which ends the spin upright.
    if (t.rotation().z > 0) {
      t.SetRotation(engine::Quaternion::identity());
      InitRotation = false;
    }
  }
}

void ButtonSoundEffect::Fire() {
  if (timer > 1.0f) {
    if (auto* mainUI = engine::SceneObject::Find("MainUI")) mainUI->SendMessage("ToggleFavsIcon", gameObject()->name());
  } else {
    Tap();
  }
  timer = -1.0f;
}

void ButtonSoundEffect::Tap() {
  if (TapGoesToAd()) {
    AdManager::ShowInterstialAd(true, 1.0f);
    return;
  }
  Play();
}

void ButtonSoundEffect::TapClip(std::shared_ptr<const engine::AudioClip> clip) {
  if (!clip) return;
  if (TapGoesToAd()) {
    AdManager::ShowInterstialAd(true, 1.0f);
    return;
  }
  if (auto* sound = Tonwick::Instance()) sound->_PlaySFX(clip, 1.0f, Tonwick::LoopAudio::Off, nullptr);
}

void ButtonSoundEffect::Play() {
  InitRotation = true;
  if (iconToAnimate) iconToAnimate->transform().SetRotation(engine::Quaternion::identity());
  if (auto* sound = Tonwick::Instance()) sound->_PlaySFX(audioClipToPlay, 1.0f, Tonwick::LoopAudio::Off, nullptr);
}

void ButtonSoundEffect::Describe(engine::TypeBuilder<ButtonSoundEffect>& type) {
  type.Field("iconToAnimate", &ButtonSoundEffect::iconToAnimate)
      .Field("audioClipToPlay", &ButtonSoundEffect::audioClipToPlay)
      .Method("Fire", &ButtonSoundEffect::Fire);
}
