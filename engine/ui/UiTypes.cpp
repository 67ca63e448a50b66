// The UI's types in the registry: names equal to the class names, fields in declaration order.
#include "engine/ui/UiTypes.h"

#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/EventDispatcher.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {
namespace {

template <class G>
void RegisterLayoutGroup(const char* name) {
  TypeRegistry::Global()
      .Register<G>(name)
      .template Field<RectOffset>("padding", &G::padding)
      .template Field<float>("spacing", &G::spacing)
      .template Field<Alignment>("childAlignment", &G::childAlignment)
      .template Field<bool>("childControlWidth", &G::childControlWidth)
      .template Field<bool>("childControlHeight", &G::childControlHeight)
      .template Field<bool>("childForceExpandWidth", &G::childForceExpandWidth)
      .template Field<bool>("childForceExpandHeight", &G::childForceExpandHeight);
}

}  // namespace

void RegisterUiTypes() {
  auto& r = TypeRegistry::Global();
  r.Register<RectTransform>("RectTransform")
      .Field("anchorMin", &RectTransform::anchorMin)
      .Field("anchorMax", &RectTransform::anchorMax)
      .Field("pivot", &RectTransform::pivot)
      .Field("anchoredPosition", &RectTransform::anchoredPosition)
      .Field("sizeDelta", &RectTransform::sizeDelta);
  r.Register<Canvas>("Canvas").Field("sortingOrder", &Canvas::sortingOrder).Field("overrideSorting", &Canvas::overrideSorting);
  r.Register<CanvasGroup>("CanvasGroup")
      .Field("alpha", &CanvasGroup::alpha)
      .Field("interactable", &CanvasGroup::interactable)
      .Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
  r.Register<RectMask>("RectMask");
  r.Register<Image>("Image")
      .Field("sprite", &Image::sprite)
      .Field<Color>("color", &Image::color)
      .Field<bool>("raycastTarget", &Image::raycastTarget)
      .Field("preserveAspect", &Image::preserveAspect);
  r.Register<Text>("Text")
      .Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field<Color>("color", &Text::color)
      .Field("alignment", &Text::alignment)
      .Field("bold", &Text::bold)
      .Field<bool>("raycastTarget", &Text::raycastTarget)
      .Method("SetText", &Text::SetText);
  r.Register<Button>("Button").Field<bool>("interactable", &Button::interactable).Field("onClick", &Button::onClick);
  r.Register<PointerEvents>("PointerEvents")
      .Field("onPointerDown", &PointerEvents::onPointerDown)
      .Field("onPointerUp", &PointerEvents::onPointerUp);
  r.Register<Slider>("Slider")
      .Field<bool>("interactable", &Slider::interactable)
      .Field("minValue", &Slider::minValue)
      .Field("maxValue", &Slider::maxValue)
      .Field("value", &Slider::value)
      .Field("wholeNumbers", &Slider::wholeNumbers)
      .Field("onValueChanged", &Slider::onValueChanged)
      .Method("SetValue", &Slider::SetValue);
  RegisterLayoutGroup<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  RegisterLayoutGroup<VerticalLayoutGroup>("VerticalLayoutGroup");
  r.Register<ContentSizeFitter>("ContentSizeFitter")
      .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
      .Field("verticalFit", &ContentSizeFitter::verticalFit);
  r.Register<EventDispatcher>("EventDispatcher").Field("dragThreshold", &EventDispatcher::dragThreshold);
  r.Register<ScrollRect>("ScrollRect")
      .Field("content", &ScrollRect::content)
      .Field("viewport", &ScrollRect::viewport)
      .Field("vertical", &ScrollRect::vertical)
      .Field("horizontal", &ScrollRect::horizontal)
      .Field("scrollSensitivity", &ScrollRect::scrollSensitivity)
      .Field("inertia", &ScrollRect::inertia)
      .Field("decelerationRate", &ScrollRect::decelerationRate)
      .Field("elasticity", &ScrollRect::elasticity)
      .Method("SetNormalizedPosition", &ScrollRect::SetNormalizedPosition)
      .Method("StopMovement", &ScrollRect::StopMovement);
  r.Register<Animator>("Animator")
      .Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .Method("Play", &Animator::Play);
}

}  // namespace engine
