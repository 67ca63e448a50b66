// PlayingRing: the newest play's progress onto a ring made on first need.
#include "app/PlayingRing.h"

#include "app/ButtonSoundEffect.h"
#include "app/IconPlays.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Ring.h"

void PlayingRing::Refresh() {
  const auto* sound = gameObject()->GetComponent<ButtonSoundEffect>();
  const auto progress = NewestPlayProgress(sound ? sound->audioClipToPlay.get() : nullptr);
  if (!progress) {
    if (ring_ && ring_->gameObject()->activeSelf()) ring_->gameObject()->SetActive(false);
    return;
  }
  if (!ring_ && !MakeRing()) return;
  ring_->fillAmount = *progress;
  if (!ring_->gameObject()->activeSelf()) ring_->gameObject()->SetActive(true);
}

engine::Ring* PlayingRing::MakeRing() {
  const auto* sound = gameObject()->GetComponent<ButtonSoundEffect>();
  engine::SceneObject* art = sound ? sound->iconToAnimate : nullptr;
  if (!art)
    if (auto* child = gameObject()->transform().Find("Icon")) art = &child->gameObject();
  auto* object = engine::SceneObject::Create("Ring", gameObject());
  auto* rect = object->AddComponent<engine::RectTransform>();
  // The art's box as its template places it (not as it turns: the ring stays upright while the art
  // spins), grown on every side; without art, the icon's whole rect.
  if (const auto* box = art ? art->GetComponent<engine::RectTransform>() : nullptr) {
    rect->anchorMin = box->anchorMin;
    rect->anchorMax = box->anchorMax;
    rect->pivot = box->pivot;
    rect->anchoredPosition = box->anchoredPosition;
    const engine::Vector2 size = box->sizeDelta;
    rect->sizeDelta = {size.x + 2 * kOutset, size.y + 2 * kOutset};
  } else {
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
  }
  ring_ = object->AddComponent<engine::Ring>();
  ring_->color = kColour;
  ring_->trackColor = kTrackColour;
  ring_->thickness = kThickness;
  return ring_;
}
