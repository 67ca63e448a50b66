// ButtonSoundEffect: press timer, spin and Fire.
#include "app/ButtonSoundEffect.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "sound/Tonwick.h"

using Vintrel::Tonwick::Tonwick;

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
    InitRotation = true;
    if (iconToAnimate) iconToAnimate->transform().SetRotation(engine::Quaternion::identity());
    if (auto* sound = Tonwick::Instance()) sound->_PlaySFX(audioClipToPlay, 1.0f, Tonwick::LoopAudio::Off, nullptr);
  }
  timer = -1.0f;
}

void ButtonSoundEffect::Describe(engine::TypeBuilder<ButtonSoundEffect>& type) {
  type.Field("iconToAnimate", &ButtonSoundEffect::iconToAnimate)
      .Field("audioClipToPlay", &ButtonSoundEffect::audioClipToPlay)
      .Method("Fire", &ButtonSoundEffect::Fire);
}
