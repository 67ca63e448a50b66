// The analytics component: starts the services platform and the consent check before its first
// frame, and offers the consent operations the scene's controls call. A consent-check failure is
// swallowed; the app goes on without analytics. Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/reflect/TypeBuilderFwd.h"

class Analytics : public engine::Behaviour {
 public:
  static void ShowPrivacyPageURL();
  void OptOut();
  void OptIn(const std::string& id);

  static void Describe(engine::TypeBuilder<Analytics>& type);

 protected:
  void Start() override;

 private:
  engine::Routine Setup();
};
