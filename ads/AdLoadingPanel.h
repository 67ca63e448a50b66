// The ad-loading overlay's component: turns its spinner clockwise, one turn a second, on every
// frame while the overlay is shown. Main thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/reflect/TypeBuilderFwd.h"

class AdLoadingPanel : public engine::Behaviour {
 public:
  engine::SceneObject* imageSpinner = nullptr;

  static void Describe(engine::TypeBuilder<AdLoadingPanel>& type);

 protected:
  void Update() override;
};
