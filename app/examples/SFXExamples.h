// The sound-effect example screen of the sound manager: toggle buttons for four sounds whose labels
// show whether they play, a play-and-forget sound, a looping sound with a counter of its passes, a
// sound whose volume follows a slider while it plays, and sliders for the master and sound-effects
// volumes with their status texts. Main thread only. Callbacks from the manager that arrive after
// the screen is gone are dropped.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine

namespace Vintrel::Tonwick {

class SFXExamples : public engine::Behaviour {
 public:
  engine::Button* example2Button1 = nullptr;
  engine::Button* example2Button2 = nullptr;
  engine::Button* example2Button3 = nullptr;
  engine::Button* example2Button4 = nullptr;
  engine::Button* example3Button = nullptr;
  engine::Button* example4Button = nullptr;
  engine::Slider* example4Slider = nullptr;

 private:
  int example4SFXId = 0;

 public:
  engine::Text* textLoopCounter = nullptr;
  engine::SceneObject* panelMasterVols = nullptr;
  engine::Text* masterVolStatus = nullptr;
  engine::Text* masterSFXStatus = nullptr;
  engine::Slider* sliderMasterVol = nullptr;
  engine::Slider* SliderSFXVol = nullptr;

  void PlayAndForgetSFX();
  void PlaySFX1();
  void PlaySFX2();
  void PlaySFX3();
  void PlaySFX4();
  void LoopASound();
  void Example4();
  void Example4AdjustVolume();
  void ShowMasterVolumeControls();
  void HideMasterControls();
  void AdjustMasterVolume();
  void AdjustSFXVolume();

  static void Describe(engine::TypeBuilder<SFXExamples>& type);

 protected:
  void OnDestroy() override { *alive_ = false; }

 private:
  void ToggleSound(engine::Button* button, int& ref, const char* clip, int n);

  int sfx1Ref = 0;
  int sfx2Ref = 0;
  int sfx3Ref = 0;
  int sfx4Ref = 0;
  int loopSoundID = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vintrel::Tonwick
