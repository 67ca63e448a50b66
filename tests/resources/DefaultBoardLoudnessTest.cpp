// The default board's sound at the output: every icon's clip played at once with the audio
// boost's +10 dB on the master stays below full scale (the master limiter), and one icon played
// alone at 0 dB comes out sample for sample as its clip. A headless Runtime recording offline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTypes.h"
#include "app/ButtonSoundEffect.h"
#include "app/PanelIcons.h"
#include "engine/audio/AudioLimiter.h"
#include "engine/core/SceneObject.h"
#include "sound/Tonwick.h"
#include "support/EngineFixture.h"

namespace {

using Vintrel::Tonwick::Tonwick;

class DefaultBoardLoudness : public testsupport::EngineFixture {
 protected:
  void SetUp() override {
    RegisterAppTypes();
    engine::RuntimeOptions options;
    options.audio = engine::AudioOutput::Recording;
    StartEngine(options).LoadScene("soundboard");
    rt->RunFor(0.3);  // the grid is built a tenth of a second in
    auto* mainUI = engine::SceneObject::Find("MainUI");
    ASSERT_NE(mainUI, nullptr);
    icons = mainUI->GetComponent<PanelIcons>()->buttons1;
    ASSERT_FALSE(icons.empty());
  }

  static std::shared_ptr<const engine::AudioClip> ClipOf(const std::string& icon) {
    auto* object = engine::SceneObject::Find(icon);
    return object ? object->GetComponent<ButtonSoundEffect>()->audioClipToPlay : nullptr;
  }
  // A tap's sound: what an icon's Fire asks of the sound manager.
  static void PlayIcon(const std::string& icon) {
    Tonwick::Instance()->_PlaySFX(ClipOf(icon), 1.0f, Tonwick::LoopAudio::Off, nullptr);
  }
  // Interleaved samples recorded from frame `from` on.
  std::vector<float> RecordedSince(std::size_t from) const {
    const auto& all = rt->offlineAudio()->recorded();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
  std::size_t Mark() const { return rt->offlineAudio()->recorded().size(); }

  std::vector<std::string> icons;
};

TEST_F(DefaultBoardLoudness, EveryIconAtOnceAtPlusTenDecibelsStaysBelowFullScaleAndOneAloneIsUntouched) {
  Tonwick::SetMasterVol(10.0f);
  const std::size_t loudFrom = Mark();
  for (const auto& icon : icons) PlayIcon(icon);
  rt->RunFor(2.0);
  const std::vector<float> loud = RecordedSince(loudFrom);
  float peak = 0.0f;
  for (std::size_t i = 0; i < loud.size(); ++i) {
    ASSERT_LT(std::abs(loud[i]), 1.0f) << "sample " << i << " at or over full scale";
    peak = std::max(peak, std::abs(loud[i]));
  }
  EXPECT_GT(peak, engine::AudioLimiter::kThreshold) << "the mix never got loud: nothing was limited";

  // After a silence, one icon at the normal level: its clip, untouched by the limiter.
  Tonwick::SetMasterVol(0.0f);
  rt->RunFor(1.0);
  for (const auto& icon : {icons.front(), icons.back()}) {
    SCOPED_TRACE(icon);
    const auto clip = ClipOf(icon);
    ASSERT_NE(clip, nullptr);
    const std::size_t from = Mark();  // the next buffer carries the Play's first sample
    PlayIcon(icon);
    rt->RunFor(clip->length() + 0.1);
    const std::vector<float> alone = RecordedSince(from);
    const auto samples = clip->StereoSamples();
    ASSERT_GE(alone.size(), samples.size());
    // The manager ends the play after the clip's length in game time, which the device trails
    // by up to a buffer, so the last buffer of the clip may be faded out; all before it is exact.
    const std::size_t exact = samples.size() - 2 * static_cast<std::size_t>(rt->audioDevice()->bufferFrames());
    for (std::size_t i = 0; i < exact; ++i) ASSERT_EQ(alone[i], samples[i]) << "sample " << i;
    for (std::size_t i = exact; i < samples.size(); ++i)
      ASSERT_LE(std::abs(alone[i]), std::abs(samples[i])) << "sample " << i;
    for (std::size_t i = samples.size(); i < alone.size(); ++i) ASSERT_EQ(alone[i], 0.0f) << "sample " << i;
  }
}

}  // namespace
