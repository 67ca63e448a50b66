// A long run of the whole app in one process: the default board over the simulated ad network,
// with its real preference file, stepped at the fixed 1/60 s through random taps, holds, view
// switches, option changes (the effects slider, the boost), pop-ups closed with their buttons, the
// ads that taps and returns to the foreground bring, and app-state changes. Throughout, at most 16
// channel objects live and each one that has ended is gone from the scene; at the end every
// channel object is gone and the live scene objects are
// back to their count before the first action; resident memory after the first simulated minute
// stays within 10 % of what it was then. The suite runs a few simulated minutes
// (SOUNDBOARD_SOAK_MINUTES; `make soak` runs an hour); the sanitizers of the test build watch it
// all and report at exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ads/sdk/AdSdk.h"
#include "ads/sdk/NetworkSettings.h"
#include "ads/sdk/SimulatedAdNetwork.h"
#include "engine/core/Time.h"
#include "popup/BrambleWindow.h"
#include "reliability/ReliabilitySupport.h"
#include "services/sdk/Services.h"
#include "sound/Tonwick.h"
#include "support/AppFixture.h"

// AddressSanitizer keeps freed memory in a quarantine of up to 256 MiB to catch late uses, and
// resident memory grows with it for as long as a run frees memory. A small quarantine lets the
// memory check see the app's own memory; late uses of anything freed in the last 4 MiB of frees
// are still caught. ASAN_OPTIONS given at run time win over this.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }

namespace {

using Vintrel::Tonwick::Tonwick;

constexpr std::size_t kMaxChannels = 16;
// The grid's cells on the phone screen (layout units) that stay clear of the top bar and banner.
const float kColumns[] = {252, 540, 828};
const float kRows[] = {360, 624, 888, 1152, 1416};

// Resident memory of this process, in bytes.
std::int64_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

void CollectTree(const engine::SceneObject& object, const std::string& parent, std::multiset<std::string>& out) {
  const std::string path = parent.empty() ? object.name() : parent + "/" + object.name();
  out.insert(path);
  for (const auto& child : object.children()) CollectTree(*child, path, out);
}

class SoakTest : public AppFixture {
 protected:
  void StartBoard(std::uint32_t seed) {
    engine::RuntimeOptions options;
    options.resourceRoots = engine::Runtime::BuiltInResourceRoots();
    options.dataDir = Scratch().File("data");
    options.seed = seed;
    StartEngine(std::move(options));
    // A long run keeps no log in memory, like the app itself.
    engine::Log::StopCapture();
    ads::sdk::AdSdk::UseNetwork(std::make_shared<ads::sdk::SimulatedAdNetwork>(
        ads::sdk::NetworkSettings::Load(std::string(SOUNDBOARD_RESOURCE_DIR) + "/ads/network.json"),
        ads::sdk::SimulatedAdNetwork::Options{true, seed}));
    services::sdk::ServicesSettings services;
    services.dataDir = Scratch().File("data");
    services.cacheDir = Scratch().File("cache");
    services::sdk::ServicesPlatform::Use(services);
    // An earlier run gave the consent: the ads start at once, and taps draw for interstitials.
    rt->store().SetInt("ConsentSet", 1);
    rt->LoadScene("soundboard");
  }

  // One frame, then the channel check of every frame.
  void Step() {
    Frame();
    const auto* tonwick = Tonwick::Instance();
    ASSERT_NE(tonwick, nullptr);
    const std::size_t live = tonwick->sfxObjects.size() + tonwick->musicObjects.size();
    const std::size_t objects =
        Find("AudioContainerSFX")->children().size() + Find("AudioContainerMusic")->children().size();
    maxChannels_ = std::max(maxChannels_, live);
    ASSERT_LE(live, kMaxChannels) << "at " << engine::Time::time() << " s";
    ASSERT_EQ(objects, live) << "channel objects that their manager no longer tracks, at " << engine::Time::time()
                             << " s";
  }
  void StepFor(double seconds) {
    const double end = engine::Time::time() + seconds - 1e-9;
    while (engine::Time::time() < end && !HasFatalFailure()) Step();
  }
  void Press(engine::Vector2 at) {
    rt->input().PressPrimary(at);
    Step();
  }
  void Release() {
    rt->input().ReleasePrimary();
    Step();
  }
  void Tap(engine::Vector2 at) {
    Press(at);
    Release();
  }
  void Hold(engine::Vector2 at, double seconds) {
    Press(at);
    StepFor(seconds);
    Release();
  }
  void TapObject(engine::SceneObject* object) {
    if (object && object->activeInHierarchy()) Tap(CentreOf(object));
  }
  engine::SceneObject* Child(const char* root, const char* path) {
    auto* object = Find(root);
    auto* found = object ? object->transform().Find(path) : nullptr;
    return found ? &found->gameObject() : nullptr;
  }

  // Every pop-up open now, closed with its first button once it has settled in.
  void ClosePopups() {
    for (int guard = 0; guard < 64 && !Find("Bramble")->children().empty(); ++guard) {
      StepFor(0.3);
      auto* window = Find("Bramble")->children().front()->GetComponent<Vintrel::Bramble::Core::BrambleWindow>();
      ASSERT_NE(window, nullptr);
      TapObject(window->button1);
      StepFor(0.3);
    }
    ASSERT_TRUE(Find("Bramble")->children().empty()) << "a pop-up does not close with its button";
  }

  // The path of every live scene object (a path twice for two objects of one name).
  std::multiset<std::string> LiveObjects() const {
    std::multiset<std::string> paths;
    for (const auto& root : rt->engine().roots()) CollectTree(*root, "", paths);
    for (const auto& root : rt->engine().keptRoots()) CollectTree(*root, "", paths);
    return paths;
  }
  // Back to the state of the baseline: all icons shown, no pop-up, no full-screen ad, every sound
  // played out.
  void Settle() {
    StepFor(8.0);  // a full-screen ad closes by itself and lets the taps below through
    ClosePopups();
    // (Every options action has closed its panel; Back on a closed panel would slide it through.)
    // A removal in the all-icons view leaves the favourites on the grid: through the favourites
    // view and back rebuilds the whole board.
    TapObject(Child("MainUI", "TopBar/ButtonFavs"));
    TapObject(Child("MainUI", "TopBar/ButtonExitFavs"));
    StepFor(10.0);  // longer than any clip and the headless close of a full-screen ad
    ClosePopups();
  }

  void RandomAction(std::mt19937& rng) {
    const engine::Vector2 cell{kColumns[rng() % 3], kRows[rng() % 5]};
    const unsigned pick = rng() % 100;
    if (pick < 40) {
      Tap(cell);
    } else if (pick < 45) {
      // A burst of taps fills the channel pool, so the oldest sounds are cut off.
      for (int n = 10 + static_cast<int>(rng() % 20); n > 0 && Find("Bramble")->children().empty(); --n)
        Tap({kColumns[rng() % 3], kRows[rng() % 5]});
    } else if (pick < 65) {
      Hold(cell, std::uniform_real_distribution<double>(1.05, 1.6)(rng));
      ClosePopups();
    } else if (pick < 75) {
      TapObject(Child("MainUI", "TopBar/ButtonFavs"));
      TapObject(Child("MainUI", "TopBar/ButtonExitFavs"));
    } else if (pick < 85) {
      TapObject(Child("MainUI", "TopBar/ButtonOptions"));
      StepFor(0.6);
      if (auto* slider = Child("CanvasOptions", "PanelOptions/Card/SliderSFXVol")) {
        const auto rect = slider->GetComponent<engine::RectTransform>()->worldRect();
        const float x = rect.x + std::uniform_real_distribution<float>(0.0f, 1.0f)(rng) * rect.width;
        Tap({x, rect.y + rect.height / 2});
      }
      if (rng() % 2) TapObject(Child("CanvasOptions", "PanelOptions/Card/ToggleBoost"));
      TapObject(Child("CanvasOptions", "PanelOptions/Card/ButtonExitOptions"));
      StepFor(0.6);
    } else if (pick < 95) {
      rt->input().SetFocus(false);
      StepFor(std::uniform_real_distribution<double>(0.1, 2.0)(rng));
      rt->input().SetFocus(true);
      Step();
    } else {
      StepFor(std::uniform_real_distribution<double>(2.0, 8.0)(rng));  // a full-screen ad may close by itself
    }
    StepFor(std::uniform_real_distribution<double>(0.0, 0.8)(rng));
  }

  std::size_t maxChannels_ = 0;
};

TEST_F(SoakTest, AnHourOfRandomUseKeepsChannelsObjectsAndMemoryBounded) {
  const long minutes = reliability::EnvNumber("SOUNDBOARD_SOAK_MINUTES", 3);
  const auto seed = reliability::SoakSeed();
  SCOPED_TRACE("seed " + std::to_string(seed) + " (SOUNDBOARD_SOAK_SEED repeats the run)");
  std::mt19937 rng(seed);
  StartBoard(seed);
  StepFor(3.0);  // the grid is built, the ads have started and the banner shows
  ASSERT_FALSE(Find("MainUI")->transform().Find("Viewport/Content")->gameObject().children().empty());
  const auto baselineObjects = LiveObjects();

  std::int64_t residentAfterMinute = 0, residentPeak = 0;
  double nextSample = 60.0;
  int actions = 0;
  while (engine::Time::time() < minutes * 60.0 && !HasFatalFailure()) {
    RandomAction(rng);
    ++actions;
    if (engine::Time::time() >= nextSample) {
      const auto resident = ResidentBytes();
      if (residentAfterMinute == 0) residentAfterMinute = resident;
      residentPeak = std::max(residentPeak, resident);
      EXPECT_LT(resident, residentAfterMinute * 11 / 10)
          << "resident memory grew by more than 10 % since the first minute, at " << engine::Time::time() << " s";
      nextSample += 60.0;
    }
  }
  ASSERT_FALSE(HasFatalFailure());
  Settle();
  ASSERT_FALSE(HasFatalFailure());

  EXPECT_TRUE(Find("AudioContainerSFX")->children().empty());
  EXPECT_TRUE(Find("AudioContainerMusic")->children().empty());
  EXPECT_TRUE(Tonwick::Instance()->sfxObjects.empty());
  const auto live = LiveObjects();
  std::vector<std::string> extra, missing;
  std::set_difference(live.begin(), live.end(), baselineObjects.begin(), baselineObjects.end(),
                      std::back_inserter(extra));
  std::set_difference(baselineObjects.begin(), baselineObjects.end(), live.begin(), live.end(),
                      std::back_inserter(missing));
  EXPECT_EQ(live.size(), baselineObjects.size()) << "scene objects outlive their use";
  EXPECT_TRUE(extra.empty() && missing.empty())
      << "objects that were not there at the start: " << ::testing::PrintToString(extra)
      << "; gone since: " << ::testing::PrintToString(missing);
  std::cout << "[ soak     ] " << minutes << " simulated minutes, " << actions << " actions, "
            << rt->engine().frameCount() << " frames, at most " << maxChannels_ << " channels; resident "
            << residentAfterMinute / 1024 << " KiB after the first minute, peak " << residentPeak / 1024 << " KiB\n";
}

}  // namespace
