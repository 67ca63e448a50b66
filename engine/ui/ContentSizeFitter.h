// Sizes its object to the preferred size of the object's layout group, per axis. The UI system
// fits every object bottom-up before the groups place their children. Main thread only.
#pragma once

#include "engine/core/Component.h"

namespace engine {

enum class FitMode { Unconstrained, PreferredSize };

class ContentSizeFitter : public Behaviour {
 public:
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;

  // Sets the fitted axes of the object's size; the others keep their sizeDelta.
  void Fit();
};

}  // namespace engine
