// The music example screen of the sound manager: toggle buttons for four tracks whose labels show
// whether they play, a play-and-forget track, a track with fades, four tracks played one after
// another with fades, and sliders for the master and music volumes with their status texts.
// Main thread only. Callbacks from the manager that arrive after the screen is gone are dropped.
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

class MusicExample : public engine::Behaviour {
 public:
  engine::Button* example2Button1 = nullptr;
  engine::Button* example2Button2 = nullptr;
  engine::Button* example2Button3 = nullptr;
  engine::Button* example2Button4 = nullptr;
  engine::Button* example4Button = nullptr;
  engine::SceneObject* panelMasterVols = nullptr;
  engine::Text* masterVolStatus = nullptr;
  engine::Text* masterMusicStatus = nullptr;
  engine::Slider* sliderMasterVol = nullptr;
  engine::Slider* SliderMusicVol = nullptr;

  void PlayAndForgetMusic();
  void PlayTrack1();
  void PlayTrack2();
  void PlayTrack3();
  void PlayTrack4();
  void PlayExample3();
  void PlayExample4();
  void EndOfConsecutiveMusicTrack(int refId);
  void ShowMasterVolumeControls();
  void HideMasterControls();
  void AdjustMasterVolume();
  void AdjustMusicVolume();

  static void Describe(engine::TypeBuilder<MusicExample>& type);

 protected:
  void OnDestroy() override { *alive_ = false; }

 private:
  // One toggle: its button, id field, clip and labels.
  void ToggleTrack(engine::Button* button, int& ref, const char* clip, int n, const char* callbackLabel);
  int PlayConsecutive(const char* clip);

  int music1Ref = 0;
  int music2Ref = 0;
  int music3Ref = 0;
  int music4Ref = 0;
  int t1Id = 0;
  int t2Id = 0;
  int t3Id = 0;
  int t4Id = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace Vintrel::Tonwick
