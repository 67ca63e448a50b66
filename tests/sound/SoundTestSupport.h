// Helpers of the sound-manager tests: a fixture with the engine fixture's runtime mixing offline in
// step with game time on a parsed mixer, a scripted random source and a Tonwick on a scene object;
// clips made in memory; a scratch folder with sound files. Single-threaded test use only.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/OfflineAudioDevice.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "sound/Tonwick.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace sound_test {

using Vintrel::Tonwick::AudioClipPtr;
using Vintrel::Tonwick::Tonwick;
using LoopAudio = Tonwick::LoopAudio;

// Groups as the app's mixer has them; the three volumes start at distinct levels so that a test
// can tell an unchanged parameter from one that was set.
inline constexpr const char* kMixerJson = R"({
  "name": "Main",
  "groups": [ { "name": "Master", "children": [ { "name": "SFX" }, { "name": "Music" } ] } ],
  "exposed": [
    { "name": "MasterVol", "group": "Master", "value": -3 },
    { "name": "SFXVol", "group": "Master/SFX", "value": -6 },
    { "name": "MusicVol", "group": "Master/Music", "value": -9 }
  ]
})";

inline constexpr int kRate = 48000;

// A clip of `seconds` of a constant level, made in memory.
inline AudioClipPtr MakeClip(const std::string& name, double seconds) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate), 0.25f);
  return engine::AudioClip::FromSamples(name, samples, 1, kRate, kRate);
}

// Replaces the engine's draw: queued values first, then counting up from the start of the range
// asked for (1, 2, 3, ... for sound-effect ids). Remembers every range asked for.
class ScriptedRandom {
 public:
  ScriptedRandom() {
    engine::Random::SetSource([this](int lo, int hi) { return Next(lo, hi); });
  }
  ~ScriptedRandom() { engine::Random::SetSource({}); }
  ScriptedRandom(const ScriptedRandom&) = delete;
  ScriptedRandom& operator=(const ScriptedRandom&) = delete;

  void Queue(std::initializer_list<int> values) { queue_.insert(queue_.end(), values); }
  int draws() const { return static_cast<int>(ranges_.size()); }
  const std::vector<std::pair<int, int>>& ranges() const { return ranges_; }

 private:
  int Next(int lo, int hi) {
    ranges_.emplace_back(lo, hi);
    if (!queue_.empty()) {
      const int v = queue_.front();
      queue_.pop_front();
      return v;
    }
    return lo + (counter_++ % (hi - lo));
  }
  std::deque<int> queue_;
  int counter_ = 0;
  std::vector<std::pair<int, int>> ranges_;
};

using LogCapture = testsupport::LogCapture;

// The engine fixture's runtime mixing offline on the test mixer, with a Tonwick on a scene object.
class TonwickFixture : public testsupport::EngineFixture {
 protected:
  explicit TonwickFixture(engine::RuntimeOptions options = {}) : EngineFixture(std::move(options)) {
    audio.SetMixer(mixer);
    managerObject = engine::SceneObject::Create("Sound");
    manager = managerObject->AddComponent<Tonwick>();
    manager->audioMixer = mixer;
  }

  void Run(double seconds) { Seconds(seconds); }

  engine::SceneObject* Container(const char* name) const {
    auto* t = managerObject->transform().Find(name);
    return t ? &t->gameObject() : nullptr;
  }

  // A music channel as a music play leaves it: an object under the music container, listed last.
  engine::SceneObject* AddMusicChannel(int id) {
    auto* go = engine::SceneObject::Create("Music_" + std::to_string(id), Container("AudioContainerMusic"));
    manager->musicObjects.emplace_back(id, go);
    return go;
  }

  // A completion callback that records the ids it is called with into `calls`.
  Tonwick::CompletionCallback Record(std::vector<int>& calls) {
    return [&calls](int id) { calls.push_back(id); };
  }

  ScriptedRandom random;
  std::shared_ptr<engine::AudioMixer> mixer = engine::AudioMixer::Parse(kMixerJson, "test mixer");
  engine::AudioEngine& audio = rt->audio();
  engine::OfflineAudioDevice& device = *rt->offlineAudio();
  engine::Engine& engine = rt->engine();
  engine::SceneObject* managerObject = nullptr;
  Tonwick* manager = nullptr;
  AudioClipPtr clip = MakeClip("tick", 0.1);
};

using TempDir = testsupport::TempDir;

// Writes a mono 16-bit WAV of `seconds` of a constant level; fails the test on error.
inline void WriteWav(const std::string& path, double seconds) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  std::vector<float> samples(static_cast<std::size_t>(seconds * kRate), 0.25f);
  const auto frames = static_cast<sf_count_t>(samples.size());
  EXPECT_EQ(sf_writef_float(file, samples.data(), frames), frames);
  EXPECT_EQ(sf_close(file), 0);
}

}  // namespace sound_test
