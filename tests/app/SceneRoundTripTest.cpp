// Saving a live scene object writes its resources back as the paths they were loaded from.
#include <gtest/gtest.h>

#include "engine/scene/SceneLoader.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

namespace {

class SceneRoundTripTest : public AppFixture {};

TEST_F(SceneRoundTripTest, SavedSoundManagerNamesItsMixerAndClipsByResourcePath) {
  Start("grid");
  const auto saved = engine::SaveObject(*Find("Tonwick"));
  const auto& tonwick = saved["components"][0];
  EXPECT_EQ(tonwick["audioMixer"], "mixers/Main");
  EXPECT_EQ(tonwick["sfxClips"]["keys"], nlohmann::json::array({"iconclick"}));
  EXPECT_EQ(tonwick["sfxClips"]["values"], nlohmann::json::array({"clips/iconclick"}));
  // The saved form loads again (a second manager destroys itself, but its fields load first).
  EXPECT_NO_THROW(engine::Instantiate(engine::SceneAsset{"saved", saved}));
}

}  // namespace
