// ButtonToggle and TextLink: the options panel's two small widgets.
#include "app/ButtonToggle.h"

#include "app/TextLink.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

void ButtonToggle::Toggle() {
  isON = !isON;
  SetToggleImage();
  // Raised after isON and the picture have changed, so a subscriber that looks at the button finds
  // it in its new state. The event is shared by the toggles of the context and carries the state,
  // not which button was pressed.
  if (onToggle->HasSubscribers()) onToggle->Raise(isON);
}

void ButtonToggle::SetToggleImage() {
  if (auto* image = gameObject()->GetComponent<engine::Image>()) image->sprite = isON ? imageOn : imageOff;
}

void ButtonToggle::Describe(engine::TypeBuilder<ButtonToggle>& type) {
  type.Field("isON", &ButtonToggle::isON)
      .Field("imageOn", &ButtonToggle::imageOn)
      .Field("imageOff", &ButtonToggle::imageOff)
      .Method("Toggle", &ButtonToggle::Toggle)
      .Method("SetToggleImage", &ButtonToggle::SetToggleImage);
}

void TextLink::TextLinkPressed() {
  if (!textLink) return;
  // Saved at the press, not at start-up, so a colour set on the text in the meantime is what the
  // release brings back.
  normalColor = textLink->color;
  textLink->color = pressedDownColor;
}

void TextLink::TextLinkReleased() {
  // Without an earlier press there is no saved colour and the text keeps its own; the link below
  // opens either way.
  if (textLink && normalColor) textLink->color = *normalColor;
  engine::Application::OpenURL(link);
}

void TextLink::Describe(engine::TypeBuilder<TextLink>& type) {
  type.Field("textLink", &TextLink::textLink)
      .Field("link", &TextLink::link)
      .Field("pressedDownColor", &TextLink::pressedDownColor)
      .Method("TextLinkPressed", &TextLink::TextLinkPressed)
      .Method("TextLinkReleased", &TextLink::TextLinkReleased);
}
