// PanelOptions: sliding in and out, the level slider and the boost switch on the mixer, and the
// panel's buttons.
#include "app/PanelOptions.h"

#include <algorithm>
#include <cmath>

#include "ads/AdManager.h"
#include "app/ButtonToggle.h"
#include "app/GameController.h"
#include "app/PlatformHelper.h"
#include "app/QrPicture.h"
#include "app/RemotePageChoice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/MicLevelChoice.h"
#include "engine/core/Context.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "services/PanelPrivacy.h"
#include "sound/Tonwick.h"

using Vintrel::Tonwick::Tonwick;

namespace {

// The value goes to the mixer unchanged, so callers pass decibels. Without a sound manager, or
// before it has a mixer, the call does nothing and the value is not kept here for later.
void SetMixer(const char* parameter, float decibels) {
  if (auto* sound = Tonwick::Instance(); sound && sound->audioMixer) sound->audioMixer->SetFloat(parameter, decibels);
}

}  // namespace

// The clip is looked up by name at each click. With no sound manager or no "iconclick" entry the
// button stays silent and its action still runs, so callers need no check of their own.
void PanelOptions::PlayClick() {
  auto* sound = Tonwick::Instance();
  if (!sound) return;
  std::shared_ptr<const engine::AudioClip> click;
  if (sound->sfxClips.TryGetValue("iconclick", click)) sound->_PlaySFX(click, 1.0f, Tonwick::LoopAudio::Off, nullptr);
}

void PanelOptions::OnEnable() {
  // The event is static and hands over only a bool, not which switch was flipped, so whatever
  // raises it changes the boost. That is why the phone remote's switch is used as a picture and
  // its button calls ToggleRemotePage instead. The handle is kept for OnDisable.
  boostSubscription_ = ButtonToggle::onToggle->Subscribe([this](bool isOn) { OnAudioBoostSwitch(isOn); });
  ShowRemotePage();
}

void PanelOptions::OnDisable() {
  ButtonToggle::onToggle->Unsubscribe(boostSubscription_);
  // The callback set in ListenToRemotePage captures this panel, so it is replaced with an empty
  // one before the panel can go away.
  if (auto* remote = engine::Service<RemotePageChoice>()) remote->SetOnChanged({});
}

// Brings each control in line with the stored state on the way in, since levels and switches may
// have changed while the panel was out.
void PanelOptions::SlideIn() {
  AdManager::HideBannerAd();
  if (animator) animator->Play("OptionsSlideIn");
  if (textVersion) textVersion->text = "Version " + PlatformHelper::getVersion().value_or("");
  // Raises the slider's change binding (AdjustSFXVol) when the value differs.
  if (sliderSFXVol) sliderSFXVol->SetValue(GameController::SFXVol);
  // The stored boost is only displayed here: the field and picture are set directly, without going
  // through OnAudioBoostSwitch, which would play a click.
  if (btnToggle) {
    btnToggle->isON = GameController::audioBoost;
    btnToggle->SetToggleImage();
  }
  ShowMicLevel();
  // OnEnable only draws the phone remote's section; from here on it also follows the choice's
  // changes, until OnDisable.
  ListenToRemotePage();
}

void PanelOptions::MicLevelDown() { StepMicLevel(-kMicLevelStepDb); }

void PanelOptions::MicLevelUp() { StepMicLevel(kMicLevelStepDb); }

// Rounds after adding the step, so an off-grid level moves to a nearby multiple: from 4 dB, up
// gives 7 / 3 = 2.33, rounded to 2, hence 6 dB; down gives 1 / 3 = 0.33, rounded to 0, hence 0 dB.
void PanelOptions::StepMicLevel(double decibels) {
  auto* level = engine::Service<engine::MicLevelChoice>();
  if (!level) return;
  PlayClick();
  // Steps land on whole multiples of the step, whatever level the settings file held.
  const double stepped = std::round((level->LevelDb() + decibels) / kMicLevelStepDb) * kMicLevelStepDb;
  // Clamping comes after the rounding, so a limit that is not a multiple of the step can still be
  // reached.
  level->SetLevelDb(std::clamp(stepped, level->MinDb(), level->MaxDb()));
  ShowMicLevel();
}

void PanelOptions::ShowMicLevel() {
  auto* level = engine::Service<engine::MicLevelChoice>();
  if (micLevelRow) micLevelRow->SetActive(level != nullptr);
  if (!level || !micLevelLabel) return;
  // Rounded to whole decibels for display only. The minus sign comes with the number and the plus
  // is added by hand, giving "+3", "0" and "-3".
  const long db = std::lround(level->LevelDb());
  micLevelLabel->SetText("Mic: " + std::string(db > 0 ? "+" : "") + std::to_string(db) + " dB");
}

void PanelOptions::ListenToRemotePage() {
  if (auto* remote = engine::Service<RemotePageChoice>()) remote->SetOnChanged([this] { ShowRemotePage(); });
  ShowRemotePage();
}

// Moves the layout by the difference between the wanted gap and the one already applied, so
// repeated calls do not add up. With a section 200 high and an area 150 high, None to Area moves
// by 150, Area to Section by 50 more, and Section to None by -200, which restores the start. The
// caller must have checked remoteSection.
void PanelOptions::CloseRemoteGap(Gap gap) {
  auto* section = remoteSection->GetComponent<engine::RectTransform>();
  auto* card = remoteSection->parent() ? remoteSection->parent()->GetComponent<engine::RectTransform>() : nullptr;
  // Leaves before remoteGap_ changes, so a later call that finds both rectangles still applies the
  // whole shift.
  if (!section || !card) return;
  auto* area = remoteArea ? remoteArea->GetComponent<engine::RectTransform>() : nullptr;
  const float shift = gap == Gap::Section ? section->sizeDelta.y : gap == Gap::Area && area ? area->sizeDelta.y : 0.0f;
  const float by = shift - remoteGap_;
  if (by == 0.0f) return;
  remoteGap_ = shift;
  // The card's parts are placed from its top: those below the section move up, and the card,
  // centred, loses the section's height.
  for (const auto& child : remoteSection->parent()->children())
    if (auto* rect = child->GetComponent<engine::RectTransform>();
        rect && child.get() != remoteSection && rect->anchoredPosition.y > section->anchoredPosition.y)
      rect->anchoredPosition.y -= by;
  card->sizeDelta.y -= by;
}

void PanelOptions::ToggleRemotePage() {
  auto* remote = engine::Service<RemotePageChoice>();
  if (!remote) return;
  PlayClick();
  // The choice holds the state and the panel keeps no copy; the redraw below reads it back, so the
  // switch shows what the choice now says.
  remote->Choose(!remote->chosen());
  ShowRemotePage();
}

void PanelOptions::NewRemoteAddress() {
  auto* remote = engine::Service<RemotePageChoice>();
  // With no address in use there is no token to replace, so the button neither clicks nor acts.
  if (!remote || remote->Url().empty()) return;
  PlayClick();
  remote->NewToken();
  ShowRemotePage();
}

// Draws the whole section from the choice's present state, so it can be called at any time. Off
// shows the note alone; on with an address shows the address, code and new-address button; on
// without one shows the reason instead.
void PanelOptions::ShowRemotePage() {
  auto* remote = engine::Service<RemotePageChoice>();
  if (remoteSection) remoteSection->SetActive(remote != nullptr);
  const bool on = remote && remote->chosen();
  if (remoteSection) CloseRemoteGap(!remote ? Gap::Section : !on ? Gap::Area : Gap::None);
  if (!remote) return;
  // Left empty while the remote is off, which also hides the code and the new-address button
  // below.
  const std::string url = on ? remote->Url() : "";
  if (remoteToggle) {
    remoteToggle->isON = on;
    remoteToggle->SetToggleImage();
  }
  if (remoteAddress) remoteAddress->SetText(!on ? kRemoteOffNote : url.empty() ? "" : AddressWithoutToken(url));
  if (remoteArea) remoteArea->SetActive(on);
  if (remoteMessage) {
    const std::string problem = remote->problem();
    remoteMessage->SetText(problem.empty() ? kNoReachableAddress : problem);
    remoteMessage->gameObject()->SetActive(on && url.empty());
  }
  if (remoteNewAddress) remoteNewAddress->SetActive(!url.empty());
  if (!remoteQr) return;
  remoteQr->gameObject()->SetActive(!url.empty());
  // The picture is rebuilt only when the address differs from the one last drawn, as this method
  // runs on every change, enabling and slide-in. Turning the remote off counts as a change to the
  // empty address and clears the sprite.
  if (url == qrUrl_) return;
  qrUrl_ = url;
  const auto picture = url.empty() ? std::nullopt : board::QrPicture(url, kRemoteQrSide);
  remoteQr->sprite = picture ? engine::SpriteFromPixels(*picture) : engine::Sprite{};
  // Drawn at its own size: every module lands on whole pixels of the emulated screen.
  if (auto* rect = remoteQr->gameObject()->GetComponent<engine::RectTransform>(); rect && picture)
    rect->sizeDelta = {static_cast<float>(picture->width), static_cast<float>(picture->height)};
}

void PanelOptions::SlideOut() {
  if (animator) animator->Play("OptionsSlideOut");
  AdManager::ShowBannerAd();
}

// Runs on slider changes, including the one SlideIn may cause. The slider's value is used as
// decibels as it stands, so its range must be in decibels too.
void PanelOptions::AdjustSFXVol() {
  if (!sliderSFXVol) return;
  const float v = sliderSFXVol->value;
  GameController::SFXVol = v;
  SetMixer("SFXVol", v);
}

void PanelOptions::OnAudioBoostSwitch(bool isOn) {
  PlayClick();
  GameController::audioBoost = isOn;
  SetMixer("MasterVol", isOn ? 10.0f : 0.0f);
}

void PanelOptions::ShowFacebook() {
  PlayClick();
  engine::Application::OpenURL(facebookUrl);
}

// The click sounds even when no page follows: APPLETV, MAC and NOTSPECIFIED match no branch. The
// Amazon address is a prefix completed by the package id, while the others are opened whole.
void PanelOptions::RateApp() {
  PlayClick();
  auto* helper = PlatformHelper::Instance();
  if (!helper) return;
  using P = PlatformHelper::Platform;
  if (helper->platform == P::GOOGLE) engine::Application::OpenURL(googlePlayUrl);
  else if (helper->platform == P::IOS) engine::Application::OpenURL(appStoreUrl);
  else if (helper->platform == P::AMAZON) engine::Application::OpenURL(amazonAppstoreUrl + helper->amazonPackageId);
  else if (helper->platform == P::WINDOWS_STORE) engine::Application::OpenURL(windowsStoreUrl);
}

void PanelOptions::ShareApp() { PlayClick(); }

void PanelOptions::DisplayPrivacy() {
  if (panelPrivacy) panelPrivacy->Open();
}

// The click belongs here and not in SlideOut, which can thus also be called silently.
void PanelOptions::ExitOptions() {
  PlayClick();
  SlideOut();
}

void PanelOptions::QuitApp() { engine::Application::Quit(); }

// The strings are the names under which scene data and button bindings find these members, so a
// string must stay the same even when its C++ member is renamed.
void PanelOptions::Describe(engine::TypeBuilder<PanelOptions>& type) {
  type.Field("animator", &PanelOptions::animator)
      .Field("sliderSFXVol", &PanelOptions::sliderSFXVol)
      .Field("btnToggle", &PanelOptions::btnToggle)
      .Field("textVersion", &PanelOptions::textVersion)
      .Field("buttonShareApp", &PanelOptions::buttonShareApp)
      .Field("panelIconsViewPort", &PanelOptions::panelIconsViewPort)
      .Field("panelPrivacy", &PanelOptions::panelPrivacy)
      .Field("micLevelRow", &PanelOptions::micLevelRow)
      .Field("micLevelLabel", &PanelOptions::micLevelLabel)
      .Field("remoteSection", &PanelOptions::remoteSection)
      .Field("remoteToggle", &PanelOptions::remoteToggle)
      .Field("remoteAddress", &PanelOptions::remoteAddress)
      .Field("remoteArea", &PanelOptions::remoteArea)
      .Field("remoteQr", &PanelOptions::remoteQr)
      .Field("remoteMessage", &PanelOptions::remoteMessage)
      .Field("remoteNewAddress", &PanelOptions::remoteNewAddress)
      .Field("googlePlayUrl", &PanelOptions::googlePlayUrl)
      .Field("appStoreUrl", &PanelOptions::appStoreUrl)
      .Field("amazonAppstoreUrl", &PanelOptions::amazonAppstoreUrl)
      .Field("windowsStoreUrl", &PanelOptions::windowsStoreUrl)
      .Field("facebookUrl", &PanelOptions::facebookUrl)
      .Method("SlideIn", &PanelOptions::SlideIn)
      .Method("SlideOut", &PanelOptions::SlideOut)
      .Method("AdjustSFXVol", &PanelOptions::AdjustSFXVol)
      .Method("ShowFacebook", &PanelOptions::ShowFacebook)
      .Method("RateApp", &PanelOptions::RateApp)
      .Method("ShareApp", &PanelOptions::ShareApp)
      .Method("DisplayPrivacy", &PanelOptions::DisplayPrivacy)
      .Method("ExitOptions", &PanelOptions::ExitOptions)
      .Method("QuitApp", &PanelOptions::QuitApp)
      .Method("MicLevelDown", &PanelOptions::MicLevelDown)
      .Method("MicLevelUp", &PanelOptions::MicLevelUp)
      .Method("ToggleRemotePage", &PanelOptions::ToggleRemotePage)
      .Method("NewRemoteAddress", &PanelOptions::NewRemoteAddress);
}
