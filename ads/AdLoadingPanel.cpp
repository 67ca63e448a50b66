// AdLoadingPanel: the spinner's turn.
#include "ads/AdLoadingPanel.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/reflect/TypeRegistry.h"

// Scales each step by the frame time, so the speed does not depend on the frame rate: a 0.5 s
// frame turns 180 degrees.
void AdLoadingPanel::Update() {
  if (imageSpinner) imageSpinner->transform().Rotate({0, 0, -360.0f * engine::Time::deltaTime()});
}

void AdLoadingPanel::Describe(engine::TypeBuilder<AdLoadingPanel>& type) {
  type.Field("imageSpinner", &AdLoadingPanel::imageSpinner);
}
