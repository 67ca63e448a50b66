// The music example screen's handlers.
#include "app/examples/MusicExample.h"

#include <string>

#include "app/examples/ExampleUi.h"
#include "engine/core/SceneObject.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "sound/Tonwick.h"

namespace Vintrel::Tonwick {

// Turns presses and slider moves into calls to the sound manager and writes the result back to the
// labels. The toggles and the chain of four tracks keep the id the manager returned, and a later
// press asks the manager whether that id still plays, so no separate flag can drift. End-of-track
// callbacks hold a copy of the `alive_` pointer, whose bool outlives the screen, and test it
// before touching a button or `this`; OnDestroy sets it to false.
void MusicExample::PlayAndForgetMusic() { Tonwick::PlayMusic(Tonwick::GetMusicClip("track1")); }

// `callbackLabel` is what the button shows when the manager calls back, while a stop by press
// builds its label from `n`: for track 4 these are "Play track 4" and "Play Track 4".
void MusicExample::ToggleTrack(engine::Button* button, int& ref, const char* clip, int n, const char* callbackLabel) {
  if (Tonwick::IsMusicPlaying(ref)) {
    Tonwick::StopMusic(ref);
    SetLabel(button, "Play Track " + std::to_string(n), kIdleColor);
    return;
  }
  // Set before the start, so that a callback run from inside PlayMusic would still have the last
  // word on the label.
  SetLabel(button, "Stop Track " + std::to_string(n), kPlayingColor);
  std::string label = callbackLabel;
  ref = Tonwick::PlayMusic(Tonwick::GetMusicClip(clip), [alive = alive_, button, label](int) {
    if (*alive) SetLabel(button, label, kIdleColor);
  });
}

void MusicExample::PlayTrack1() { ToggleTrack(example2Button1, music1Ref, "track1", 1, "Play Track 1"); }
void MusicExample::PlayTrack2() { ToggleTrack(example2Button2, music2Ref, "track2", 2, "Play Track 2"); }
void MusicExample::PlayTrack3() { ToggleTrack(example2Button3, music3Ref, "track3", 3, "Play Track 3"); }
void MusicExample::PlayTrack4() { ToggleTrack(example2Button4, music4Ref, "track4", 4, "Play track 4"); }

void MusicExample::PlayExample3() { Tonwick::PlayMusicWithFade(Tonwick::GetMusicClip("track1"), 2, 2); }

int MusicExample::PlayConsecutive(const char* clip) {
  return Tonwick::PlayMusicWithFade(Tonwick::GetMusicClip(clip), 2, 2, [this, alive = alive_](int refId) {
    if (*alive) EndOfConsecutiveMusicTrack(refId);
  });
}

void MusicExample::PlayExample4() {
  // While one of the four plays, a press does nothing; a second chain would overwrite the ids that
  // the callbacks are matched against.
  for (int id : {t1Id, t2Id, t3Id, t4Id})
    if (Tonwick::IsMusicPlaying(id)) return;
  SetLabelText(example4Button, "Playing Track 1");
  t1Id = PlayConsecutive("track1");
}

// Moves the chain on by matching the ended id. If track 1 got id 7, a call with 7 starts track 2
// and stores its id, say 8, for the next call to match. The id must be stored before its callback
// runs, and an id that matches none of the four changes nothing.
void MusicExample::EndOfConsecutiveMusicTrack(int refId) {
  if (refId == t1Id) {
    SetLabelText(example4Button, "Playing Track 2");
    t2Id = PlayConsecutive("track2");
  } else if (refId == t2Id) {
    SetLabelText(example4Button, "Playing Track 3");
    t3Id = PlayConsecutive("track3");
  } else if (refId == t3Id) {
    SetLabelText(example4Button, "Playing Track 4");
    t4Id = PlayConsecutive("track4");
  } else if (refId == t4Id) {
    // Nothing is started here, so the chain ends and a new press can begin it again.
    SetLabelText(example4Button, "Play consecutive tracks");
  }
}

void MusicExample::ShowMasterVolumeControls() { ShowPanel(panelMasterVols, true); }
void MusicExample::HideMasterControls() { ShowPanel(panelMasterVols, false); }
void MusicExample::AdjustMasterVolume() { AdjustVolume(sliderMasterVol, masterVolStatus, &Tonwick::SetMasterVol); }
void MusicExample::AdjustMusicVolume() { AdjustVolume(SliderMusicVol, masterMusicStatus, &Tonwick::SetMusicVol); }

// The compiler checks the member pointers but not the strings, so a rename has to be made in both.
void MusicExample::Describe(engine::TypeBuilder<MusicExample>& type) {
  type.Field("example2Button1", &MusicExample::example2Button1)
      .Field("example2Button2", &MusicExample::example2Button2)
      .Field("example2Button3", &MusicExample::example2Button3)
      .Field("example2Button4", &MusicExample::example2Button4)
      .Field("example4Button", &MusicExample::example4Button)
      .Field("panelMasterVols", &MusicExample::panelMasterVols)
      .Field("masterVolStatus", &MusicExample::masterVolStatus)
      .Field("masterMusicStatus", &MusicExample::masterMusicStatus)
      .Field("sliderMasterVol", &MusicExample::sliderMasterVol)
      .Field("SliderMusicVol", &MusicExample::SliderMusicVol)
      .Method("PlayAndForgetMusic", &MusicExample::PlayAndForgetMusic)
      .Method("PlayTrack1", &MusicExample::PlayTrack1)
      .Method("PlayTrack2", &MusicExample::PlayTrack2)
      .Method("PlayTrack3", &MusicExample::PlayTrack3)
      .Method("PlayTrack4", &MusicExample::PlayTrack4)
      .Method("PlayExample3", &MusicExample::PlayExample3)
      .Method("PlayExample4", &MusicExample::PlayExample4)
      .Method("ShowMasterVolumeControls", &MusicExample::ShowMasterVolumeControls)
      .Method("HideMasterControls", &MusicExample::HideMasterControls)
      .Method("AdjustMasterVolume", &MusicExample::AdjustMasterVolume)
      .Method("AdjustMusicVolume", &MusicExample::AdjustMusicVolume);
}

}  // namespace Vintrel::Tonwick
