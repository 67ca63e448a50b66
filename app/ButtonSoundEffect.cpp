// ButtonSoundEffect: press timer, spin and Fire.
#include "app/ButtonSoundEffect.h"

#include <cmath>
#include <utility>

#include "ads/AdManager.h"
#include "app/BoardGrid.h"
#include "app/GameController.h"
#include "app/IconPlays.h"
#include "app/IconSettings.h"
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
  // A tap that only stops the sound always stops it: the draw could otherwise keep a loop going.
  if (!PlayOnlyStops(gameObject()->name(), audioClipToPlay.get()) && TapGoesToAd()) {
    AdManager::ShowInterstialAd(true, 1.0f);
    return;
  }
  Play();
}

void ButtonSoundEffect::TapClip(std::shared_ptr<const engine::AudioClip> clip) {
  if (!clip) return;
  // The caller knows the clip only: its icon is the folder board's file of that clip (looked for
  // only when some icon has settings).
  const auto* grid = IconSettings::Current().all().empty() ? nullptr : board::RunningBoardGrid();
  const auto* key = grid ? grid->KeyOfClip(clip.get()) : nullptr;
  TapClip(key ? *key : std::string(), std::move(clip));
}

void ButtonSoundEffect::TapClip(const std::string& icon, std::shared_ptr<const engine::AudioClip> clip) {
  if (!clip) return;
  if (!PlayOnlyStops(icon, clip.get()) && TapGoesToAd()) {
    AdManager::ShowInterstialAd(true, 1.0f);
    return;
  }
  PlayIconClip(icon, std::move(clip));
}

void ButtonSoundEffect::Play() {
  const std::string& icon = gameObject()->name();
  if (PlayOnlyStops(icon, audioClipToPlay.get())) {
    StopPlaysOf(audioClipToPlay.get());
    return;
  }
  InitRotation = true;
  if (iconToAnimate) iconToAnimate->transform().SetRotation(engine::Quaternion::identity());
  PlayIconClip(icon, audioClipToPlay);
}

bool ButtonSoundEffect::PlayOnlyStops(const std::string& icon, const engine::AudioClip* clip) {
  if (!clip) return false;
  const RetapMode mode = IconSettings::Current().Of(icon).mode;
  return (mode == RetapMode::Stop || mode == RetapMode::Loop) && !PlaysOf(clip).empty();
}

bool ButtonSoundEffect::PlayIconClip(const std::string& icon, std::shared_ptr<const engine::AudioClip> clip) {
  auto* sound = Tonwick::Instance();
  if (!sound || !clip) return false;
  const IconSetting& setting = IconSettings::Current().Of(icon);
  // At the defaults, a play exactly as a tap has always made it.
  if (setting.mode == RetapMode::PlayOver && setting.volumeDb == 0) {
    sound->_PlaySFX(std::move(clip), 1.0f, Tonwick::LoopAudio::Off, nullptr);
    return true;
  }
  if (PlayOnlyStops(icon, clip.get())) {
    StopPlaysOf(clip.get());
    return false;
  }
  if (setting.mode == RetapMode::Restart) StopPlaysOf(clip.get());
  const auto loop = setting.mode == RetapMode::Loop ? Tonwick::LoopAudio::On : Tonwick::LoopAudio::Off;
  const float gain = std::pow(10.0f, static_cast<float>(setting.volumeDb) / 20.0f);
  return sound->_PlaySFXWithGain(std::move(clip), 1.0f, gain, loop, nullptr) != 0;
}

void ButtonSoundEffect::Describe(engine::TypeBuilder<ButtonSoundEffect>& type) {
  type.Field("iconToAnimate", &ButtonSoundEffect::iconToAnimate)
      .Field("audioClipToPlay", &ButtonSoundEffect::audioClipToPlay)
      .Method("Fire", &ButtonSoundEffect::Fire);
}
