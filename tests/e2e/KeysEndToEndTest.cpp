// End to end: the binary's board from the keyboard alone, headless and scripted, on the built-in
// board and on a folder board that makes only the rows in sight. The arrows and End highlight the
// last icon (the scene dump finds the frame on it), Return plays it (the recording is silent before
// and sounds after), Tab and Return press the options button, and Escape quits over the options
// panel (the run never reaches the step after it, which would fail).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "E2eSupport.h"
#include "support/SoundFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kScript =
    "wait 0.2\n"
    "tap \"Continue\"\n"
    "wait 0.5\n"
    "key down\n"
    "key end\n"
    "dump focus.json\n"
    "key return\n"
    "wait 1.5\n"
    "key tab\n"
    "key return\n"
    "wait 1\n"
    "expect \"Options\"\n"
    "key escape\n"
    "expect \"no text of the app reads this\"\n";

// The loudest sample of the recording between two moments of its timeline.
float PeakBetween(const e2e::Wav& wav, double from, double to) {
  float peak = 0;
  const auto first = static_cast<std::size_t>(from * wav.rate) * static_cast<std::size_t>(wav.channels);
  const auto last = std::min(wav.samples.size(), static_cast<std::size_t>(to * wav.rate) * wav.channels);
  for (std::size_t i = first; i < last; ++i) peak = std::max(peak, std::abs(wav.samples[i]));
  return peak;
}

TEST(KeysEndToEndTest, ArrowsReturnTabAndEscapeWorkTheBoardWithoutTheMouse) {
  struct BoardCase {
    const char* what;
    std::string board;     // extra arguments
    std::string lastIcon;  // the path of the last icon, below the grid's content
  };
  const BoardCase cases[] = {
      {"the built-in board", "", "/tada/FocusFrame"},
      {"a folder board of 200 files", "--board 'My Sounds'", "/sound_200.wav/FocusFrame"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testsupport::TempDir dir;
    const auto& scratch = dir.path();
    testsupport::MakeBigBoard(scratch / "My Sounds", 200);
    {
      std::ofstream script(scratch / "keys.txt");
      script << kScript;
    }
    const auto run = e2e::Run(
        scratch, "--headless --no-ads --data-dir data --audio-out out.wav --script keys.txt " + c.board, scratch);
    ASSERT_EQ(run.exitCode, 0) << run.output;

    std::ifstream dump(scratch / "focus.json");
    const std::string tree{std::istreambuf_iterator<char>(dump), {}};
    EXPECT_NE(tree.find(c.lastIcon), std::string::npos) << "the frame is on the last icon";

    const auto wav = e2e::ReadWav((scratch / "out.wav").string());
    ASSERT_GT(wav.rate, 0);
    EXPECT_LT(PeakBetween(wav, 0.0, 0.5), 0.001f) << "nothing plays before Return";
    EXPECT_GT(PeakBetween(wav, 0.5, 2.2), 0.01f) << "Return plays the highlighted icon";
  }
}

}  // namespace
