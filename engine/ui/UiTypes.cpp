// The UI's types in the registry, under their class names; each class describes its own fields
// and methods.
#include "engine/ui/UiTypes.h"

#include "engine/reflect/TypeRegistry.h"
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
#include "engine/ui/Ring.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine {

// Enters the UI component classes in the global type registry, each under the string by which
// scene files and event bindings refer to it. The strings are part of the saved format: changing
// one leaves existing scenes naming a type that is no longer registered.
void RegisterUiTypes() {
  auto& r = TypeRegistry::Global();
  // The template argument picks the class and the string its public name; nothing here checks that
  // the two agree, so a new component needs both written with care.
  r.Register<RectTransform>("RectTransform");
  r.Register<Canvas>("Canvas");
  r.Register<CanvasGroup>("CanvasGroup");
  r.Register<RectMask>("RectMask");
  r.Register<Image>("Image");
  r.Register<Text>("Text");
  r.Register<Button>("Button");
  r.Register<PointerEvents>("PointerEvents");
  r.Register<Slider>("Slider");
  r.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup");
  r.Register<VerticalLayoutGroup>("VerticalLayoutGroup");
  r.Register<ContentSizeFitter>("ContentSizeFitter");
  r.Register<EventDispatcher>("EventDispatcher");
  r.Register<ScrollRect>("ScrollRect");
  r.Register<Animator>("Animator");
  r.Register<Ring>("Ring");
}

}  // namespace engine
