// The options panel that slides in over the grid: the build's version, the sound-effects level
// slider, the audio-boost switch (+10 dB on the mixer's "MasterVol", which the output limiter
// keeps from clipping), and buttons for the store page of the current platform, the maker's page,
// share (a click only), the privacy settings, closing the panel and quitting. The banner is hidden
// while the panel is in. In runs that mix the microphone into the virtual one, a level stepper for
// it (the context's MicLevelChoice, in steps of kMicLevelStepDb; hidden otherwise). In runs that
// offer the phone remote (the context's RemotePageChoice; hidden otherwise), its switch, and while
// it is on the address a phone opens (without its token), the QR code of the whole address and a
// button for a new address, all following the choice's changes; where the board cannot listen,
// the reason in place of the code. The store and maker addresses are settings of the scene. Main
// thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/reflect/TypeBuilderFwd.h"

namespace engine {
class Animator;
class Image;
class Slider;
class Text;
}  // namespace engine
class ButtonToggle;
class PanelPrivacy;

class PanelOptions : public engine::Behaviour {
 public:
  engine::Animator* animator = nullptr;
  engine::Slider* sliderSFXVol = nullptr;
  ButtonToggle* btnToggle = nullptr;
  engine::Text* textVersion = nullptr;
  engine::SceneObject* buttonShareApp = nullptr;
  engine::SceneObject* panelIconsViewPort = nullptr;
  PanelPrivacy* panelPrivacy = nullptr;
  // The microphone's level: its row (shown only when the run mixes a microphone in) and its label.
  engine::SceneObject* micLevelRow = nullptr;
  engine::Text* micLevelLabel = nullptr;
  // The phone remote: its section (hidden without a RemotePageChoice), its switch (a picture only:
  // the switch's button calls ToggleRemotePage), the address line, the part shown while it is on,
  // and in it the code, the reason it does not listen and the new-address button.
  engine::SceneObject* remoteSection = nullptr;
  ButtonToggle* remoteToggle = nullptr;
  engine::Text* remoteAddress = nullptr;
  engine::SceneObject* remoteArea = nullptr;
  engine::Image* remoteQr = nullptr;
  engine::Text* remoteMessage = nullptr;
  engine::SceneObject* remoteNewAddress = nullptr;
  // The pages opened, per store and for the maker.
  std::string googlePlayUrl;
  std::string appStoreUrl;
  std::string amazonAppstoreUrl;
  std::string windowsStoreUrl;
  std::string facebookUrl;

  void SlideIn();
  void SlideOut();
  void AdjustSFXVol();
  void ShowFacebook();
  void RateApp();
  void ShareApp();
  void DisplayPrivacy();
  void ExitOptions();
  void QuitApp();
  void MicLevelDown();
  void MicLevelUp();
  void ToggleRemotePage();
  void NewRemoteAddress();

  static constexpr double kMicLevelStepDb = 3.0;
  // The most pixels the code's picture takes per side.
  static constexpr int kRemoteQrSide = 300;
  // The address line while the phone remote is off.
  static constexpr const char* kRemoteOffNote = "Play the board from a phone";

  // "iconclick" on the sound manager, as every button of the panel but privacy and quit plays it.
  static void PlayClick();

  static void Describe(engine::TypeBuilder<PanelOptions>& type);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnAudioBoostSwitch(bool isOn);
  void StepMicLevel(double decibels);
  void ShowMicLevel();
  void ShowRemotePage();
  void ListenToRemotePage();
  // The room of what the phone remote does not show closes (its whole section without a choice,
  // the part under the switch while it is off): the parts below move up and the card shrinks.
  enum class Gap { None, Area, Section };
  void CloseRemoteGap(Gap gap);
  engine::Event<bool>::Handle boostSubscription_ = 0;
  std::string qrUrl_;       // the address the code's picture shows
  float remoteGap_ = 0.0f;  // how far the parts below the section have moved up
};
