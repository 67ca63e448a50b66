// The app's six-icon grid scene (tests/app/fixtures), headless and built, for the tests of what
// reaches the board from outside the window.
#pragma once

#include "support/AppFixture.h"

class BoardFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    engine::RuntimeOptions options;
    options.resourceRoots = RootsWith(std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/../app/fixtures");
    Start("grid", options);
    Seconds(0.2);
  }
};
