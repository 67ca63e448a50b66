// The sound-effect example screen's handlers.
#include "app/examples/SFXExamples.h"

#include <charconv>
#include <string>

#include "app/examples/ExampleUi.h"
#include "engine/audio/AudioSource.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "sound/Tonwick.h"

namespace Vintrel::Tonwick {

// Drives sound effects from the screen's buttons and sliders, with the manager as the judge of
// what is playing: each toggle passes its stored id to IsSFXPlaying, then either stops that sound
// or starts a new one and stores the new id. Callbacks restore an idle label or, for the loop,
// raise a counter kept in the text element itself. Each callback tests its shared copy of `alive_`
// first, because the screen may be destroyed before it runs.
void SFXExamples::PlayAndForgetSFX() { Tonwick::PlaySFX(Tonwick::GetSFXClip("boing")); }

void SFXExamples::ToggleSound(engine::Button* button, int& ref, const char* clip, int n) {
  // Built once and copied into the callback, so a stop by press and a callback leave the same
  // label, such as "Play SFX1" for `n` 1.
  const std::string idle = "Play SFX" + std::to_string(n);
  if (Tonwick::IsSFXPlaying(ref)) {
    Tonwick::StopSFX(ref);
    SetLabel(button, idle, kIdleColor);
    return;
  }
  SetLabel(button, "Stop SFX" + std::to_string(n), kPlayingColor);
  ref = Tonwick::PlaySFX(Tonwick::GetSFXClip(clip), [alive = alive_, button, idle](int) {
    if (*alive) SetLabel(button, idle, kIdleColor);
  });
}

void SFXExamples::PlaySFX1() { ToggleSound(example2Button1, sfx1Ref, "boing", 1); }
void SFXExamples::PlaySFX2() { ToggleSound(example2Button2, sfx2Ref, "chainsaw", 2); }
void SFXExamples::PlaySFX3() { ToggleSound(example2Button3, sfx3Ref, "comiceffect", 3); }
void SFXExamples::PlaySFX4() { ToggleSound(example2Button4, sfx4Ref, "congas", 4); }

// The callback here counts passes and leaves the button alone, so the label goes back to "Loop
// SFX" in the stop branch.
void SFXExamples::LoopASound() {
  if (Tonwick::IsSFXPlaying(loopSoundID)) {
    Tonwick::StopSFX(loopSoundID);
    SetLabel(example3Button, "Loop SFX", kIdleColor);
    // Comes after StopSFX, so a count added by a callback during the stop would be cleared too.
    if (textLoopCounter) textLoopCounter->SetText("0");
    return;
  }
  SetLabel(example3Button, "Stop SFX", kPlayingColor);
  loopSoundID =
      Tonwick::PlaySFX(Tonwick::GetSFXClip("comiceffect"), Tonwick::LoopAudio::On, [this, alive = alive_](int) {
        // `*alive` has to be tested first: `textLoopCounter` is read through `this`, which may be
        // gone.
        if (!*alive || !textLoopCounter) return;
        // A counter that is not a number counts from 0.
        const std::string& text = textLoopCounter->text;
        // from_chars leaves `count` untouched when it fails, so empty text or a number too large
        // for an int gives 0 and the counter shows "1". Leading digits are enough: "7" becomes
        // "8", and "7 loops" also becomes "8".
        int count = 0;
        std::from_chars(text.data(), text.data() + text.size(), count);
        textLoopCounter->SetText(std::to_string(count + 1));
      });
}

void SFXExamples::Example4() {
  if (Tonwick::IsSFXPlaying(example4SFXId)) {
    Tonwick::StopSFX(example4SFXId);
    SetLabel(example4Button, "Play SFX", kIdleColor);
    return;
  }
  SetLabel(example4Button, "Stop SFX", kPlayingColor);
  // The slider sets the starting volume, with 1 when there is no slider; moves made during play go
  // through Example4AdjustVolume.
  const float vol = example4Slider ? example4Slider->value : 1.0f;
  example4SFXId = Tonwick::PlaySFX(Tonwick::GetSFXClip("congas"), vol, [this, alive = alive_](int) {
    if (*alive) SetLabel(example4Button, "Play SFX", kIdleColor);
  });
}

void SFXExamples::Example4AdjustVolume() {
  // The source is looked up by id on each move instead of being kept. When there is none, the move
  // is not lost, since Example4 reads the slider at the next start.
  if (auto* source = Tonwick::GetSFXAudioSource(example4SFXId); source && example4Slider)
    source->SetVolume(example4Slider->value);
}

void SFXExamples::ShowMasterVolumeControls() { ShowPanel(panelMasterVols, true); }
void SFXExamples::HideMasterControls() { ShowPanel(panelMasterVols, false); }
// The setter travels as a plain function pointer, so it must be callable without an object and
// take one float.
void SFXExamples::AdjustMasterVolume() { AdjustVolume(sliderMasterVol, masterVolStatus, &Tonwick::SetMasterVol); }
void SFXExamples::AdjustSFXVolume() { AdjustVolume(SliderSFXVol, masterSFXStatus, &Tonwick::SetSFXVol); }

// The private ids and `alive_` are left out of the description; they are run-time state that
// starts afresh with each screen.
void SFXExamples::Describe(engine::TypeBuilder<SFXExamples>& type) {
  type.Field("example2Button1", &SFXExamples::example2Button1)
      .Field("example2Button2", &SFXExamples::example2Button2)
      .Field("example2Button3", &SFXExamples::example2Button3)
      .Field("example2Button4", &SFXExamples::example2Button4)
      .Field("example3Button", &SFXExamples::example3Button)
      .Field("example4Button", &SFXExamples::example4Button)
      .Field("example4Slider", &SFXExamples::example4Slider)
      .Field("textLoopCounter", &SFXExamples::textLoopCounter)
      .Field("panelMasterVols", &SFXExamples::panelMasterVols)
      .Field("masterVolStatus", &SFXExamples::masterVolStatus)
      .Field("masterSFXStatus", &SFXExamples::masterSFXStatus)
      .Field("sliderMasterVol", &SFXExamples::sliderMasterVol)
      .Field("SliderSFXVol", &SFXExamples::SliderSFXVol)
      .Method("PlayAndForgetSFX", &SFXExamples::PlayAndForgetSFX)
      .Method("PlaySFX1", &SFXExamples::PlaySFX1)
      .Method("PlaySFX2", &SFXExamples::PlaySFX2)
      .Method("PlaySFX3", &SFXExamples::PlaySFX3)
      .Method("PlaySFX4", &SFXExamples::PlaySFX4)
      .Method("LoopASound", &SFXExamples::LoopASound)
      .Method("Example4", &SFXExamples::Example4)
      .Method("Example4AdjustVolume", &SFXExamples::Example4AdjustVolume)
      .Method("ShowMasterVolumeControls", &SFXExamples::ShowMasterVolumeControls)
      .Method("HideMasterControls", &SFXExamples::HideMasterControls)
      .Method("AdjustMasterVolume", &SFXExamples::AdjustMasterVolume)
      .Method("AdjustSFXVolume", &SFXExamples::AdjustSFXVolume);
}

}  // namespace Vintrel::Tonwick
