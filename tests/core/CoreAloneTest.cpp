// Core linked on its own, without the type registry: objects, components and frames work, a
// message finds no receiver and says so, and a type name is the C++ one. That this test links
// at all is the check that core does not depend on reflection.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "engine/core/ComponentTypes.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

class Counter : public Behaviour {
 public:
  int updates = 0;
  void Update() override { ++updates; }
};

class CoreAloneTest : public ::testing::Test {
 protected:
  testsupport::LogCapture log;
  Context context;
  Engine engine;
};

TEST_F(CoreAloneTest, ObjectsRunAndMessagesFindNoReceiverWithoutARegistry) {
  ASSERT_EQ(ComponentTypes::Installed(), nullptr);
  auto* root = SceneObject::Create("MainUI");
  auto* icon = SceneObject::Create("Icon", root);
  auto* counter = icon->AddComponent<Counter>();
  engine.RunFrame(1.0f / 60);
  EXPECT_EQ(counter->updates, 1);
  EXPECT_EQ(counter->TypeName(), typeid(Counter).name());

  icon->SendMessage("Count", 1);
  EXPECT_TRUE(Log::Contains("SendMessage Count has no receiver on 'MainUI/Icon'"));
}

}  // namespace
