// End to end: a scripted tap on the default board is heard within one audio buffer of its release.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "E2eSupport.h"

namespace {

// The release time is read from the run's debug log and the start of the sound from the recorded
// WAV, so the check holds only while both count seconds from the same zero. Without --log-level
// debug the run may not print the release lines that the pattern looks for.
TEST(TapLatencyTest, FirstSoundStartsWithinOneBufferOfTheRelease) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  const auto wavPath = (dir / "out.wav").string();
  const auto run = e2e::Run(dir, "--headless --seed 7 --ads-config none --log-level debug --data-dir " +
                                     (dir / "data").string() + " --script " + std::string(SOUNDBOARD_TEST_SOURCE_DIR) +
                                     "/fixtures/tap.txt --audio-out " + wavPath);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // The last release is the icon's; the first closed the consent panel.
  const std::regex released("released at ([0-9.]+) s");
  // Stays -1 when no line matches, which the assertion after the loop tells apart from a release
  // at 0 s.
  double releasedAt = -1;
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), released); it != std::sregex_iterator();
       ++it)
    releasedAt = std::stod((*it)[1]);
  ASSERT_GE(releasedAt, 0) << run.output;

  const auto wav = e2e::ReadWav(wavPath);
  ASSERT_EQ(wav.rate, 48000);
  ASSERT_GT(wav.samples.size(), 0u);
  const long first = e2e::FirstSoundFrame(wav, 0.01f);
  ASSERT_GE(first, 0) << "the WAV is silent";
  const double startsAt = static_cast<double>(first) / wav.rate;
  // 256 / 48000 s is about 5.3 ms. 256 frames is the default of --audio-buffer, which this run
  // does not set, so a new default has to be carried over to here.
  const double buffer = 256.0 / 48000.0;
  EXPECT_LE(std::abs(startsAt - releasedAt), buffer)
      << "sound at " << startsAt << " s, release at " << releasedAt << " s";
  // Silence before the tap: nothing else played.
  EXPECT_GT(startsAt, 0.4);
}

// Three runs that fail for different reasons, each with its own exit code: 2 for a script that
// cannot be parsed, 1 for a scene that cannot be built, 3 for a script whose expectation is not
// met.
TEST(TapLatencyTest, BadScriptAndBadSceneFailWithTheirExitCodes) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  const auto data = (dir / "data").string();
  const auto script = dir / "bad.txt";
  std::ofstream(script) << "wait 0.1\nfrobnicate boing\n";
  auto run = e2e::Run(dir, "--headless --data-dir " + data + " --script " + script.string());
  EXPECT_EQ(run.exitCode, 2) << run.output;
  EXPECT_NE(run.output.find("line 2"), std::string::npos) << run.output;

  const auto scene = dir / "scene.json";
  // The JSON is well formed and only the component type is unknown; the message has to name both
  // the type and the scene file.
  std::ofstream(scene) << R"({"objects": [{"name": "A", "components": [{"type": "NoSuchComponent"}]}]})";
  run = e2e::Run(dir, "--headless --data-dir " + data + " --scene " + scene.string());
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("NoSuchComponent"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(scene.string()), std::string::npos) << run.output;

  const auto expectScript = dir / "expect.txt";
  std::ofstream(expectScript) << "wait 0.3\nexpect \"no such text anywhere\"\n";
  run = e2e::Run(dir, "--headless --data-dir " + data + " --script " + expectScript.string());
  EXPECT_EQ(run.exitCode, 3) << run.output;
}

}  // namespace
