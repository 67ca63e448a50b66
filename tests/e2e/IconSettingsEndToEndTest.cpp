// End to end: the icons' settings in the settings file shape what a headless run records and what
// its board shows. A folder board of one steady 480 Hz tone in several files (a tap starts on a
// frame's boundary, a whole number of the tone's cycles, so two plays of it add up in phase to
// twice its level): each file's re-tap mode gives its own pattern of silence, one play and two,
// and each file's volume its level. On the built-in board a label from the file is drawn,
// listed and names the icon for `soundboard play` and `favourite`.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "E2eSupport.h"
#include "support/SoundFolder.h"

namespace {

namespace fs = std::filesystem;

constexpr double kFrame = 1.0 / 60;
constexpr double kToneSeconds = 1.0;

// The settings file of the made-up user of `scratch`.
void WriteSettings(const fs::path& scratch, const nlohmann::json& settings) {
  const auto folder = testsupport::UserFolders(scratch).config / "soundboard";
  fs::create_directories(folder);
  std::ofstream(folder / "settings.json") << settings.dump(2);
}

// A script that taps icons at known moments of game time: `at` is when each tap's sound starts.
class TapScript {
 public:
  TapScript() {
    text_ = "wait 0.3\ntap \"Continue\"\nwait 0.5\n";
    clock_ = 0.3 + 2 * kFrame + 0.5;
  }
  void Wait(double seconds) {
    text_ += "wait " + std::to_string(seconds) + "\n";
    clock_ += seconds;
  }
  // A tap runs a frame pressed and a frame released: its sound is mixed from the frame after.
  double Tap(const std::string& icon) {
    text_ += "tap " + icon + "\n";
    clock_ += 2 * kFrame;
    return clock_;
  }
  std::string Text() const { return text_ + "quit\n"; }

 private:
  std::string text_;
  double clock_ = 0;
};

double Rms(const e2e::Wav& wav, double from, double to) {
  const auto first = static_cast<std::size_t>(std::max(0.0, from) * wav.rate) * wav.channels;
  const auto last = std::min(wav.samples.size(), static_cast<std::size_t>(to * wav.rate) * wav.channels);
  double sum = 0;
  for (std::size_t i = first; i < last; i += wav.channels) sum += wav.samples[i] * wav.samples[i];
  return last > first ? std::sqrt(sum / static_cast<double>((last - first) / wav.channels)) : 0.0;
}

enum class Level { Silent, One, Two };

const char* NameOf(Level level) {
  switch (level) {
    case Level::Silent: return "silent";
    case Level::One: return "one play";
    case Level::Two: return "two plays";
  }
  return "?";
}

// `rms` as a count of plays of a tone whose one play measures `one`; none fits: shown as such.
std::string Heard(double rms, double one) {
  if (rms < 0.05 * one) return NameOf(Level::Silent);
  if (rms > 0.85 * one && rms < 1.15 * one) return NameOf(Level::One);
  if (rms > 1.85 * one && rms < 2.15 * one) return NameOf(Level::Two);
  return std::to_string(rms / one) + " of one play";
}

class IconSettingsEndToEndTest : public ::testing::Test {
 protected:
  // Runs the board of `folder` (none: the built-in board) headless with `script`, recorded.
  e2e::RunResult RunBoard(const std::string& script, const std::string& board = "") {
    std::ofstream(dir_ / "script.txt") << script;
    return e2e::Run(dir_, "--headless --seed 1 --no-ads --data-dir " + (dir_ / "data").string() + board + " --script " +
                              (dir_ / "script.txt").string() + " --audio-out " + wav().string());
  }
  fs::path wav() const { return dir_ / "out.wav"; }

  // Short: the board's socket lives in the scratch folder's runtime folder.
  testsupport::TempDir scratch_{testsupport::TempName::Short};
  fs::path dir_ = scratch_.path();
};

// Each mode's file: a tap while silent, a re-tap half-way through the sound, a tap long after, and
// one more 2 s later (a loop's sound then still plays). What is heard between them, in windows
// placed away from every start and end (the times after each tap, in seconds).
struct ModeCase {
  const char* file;
  const char* mode;
  Level heard[5];
};
constexpr double kWindows[5][2] = {
    {0.1, 0.3},  // after the re-tap: the first play, if it goes on, with the second
    {0.7, 0.9},  // after the re-tap, past the first play's end
    {0.1, 0.3},  // after the third tap, onto silence
    {1.3, 1.5},  // after the third tap, past one clip's length
    {0.1, 0.3},  // after the fourth tap
};
constexpr int kWindowTap[5] = {1, 1, 2, 2, 3};
const ModeCase kModeCases[] = {
    {"over.wav", "play-over", {Level::Two, Level::One, Level::One, Level::Silent, Level::One}},
    {"restart.wav", "restart", {Level::One, Level::One, Level::One, Level::Silent, Level::One}},
    {"stop.wav", "stop", {Level::Silent, Level::Silent, Level::One, Level::Silent, Level::One}},
    {"loop.wav", "loop", {Level::Silent, Level::Silent, Level::One, Level::One, Level::Silent}},
};
struct VolumeCase {
  const char* file;
  int volumeDb;
};
const VolumeCase kVolumeCases[] = {{"plain.wav", 0}, {"quiet.wav", -12}, {"loud.wav", 6}};

TEST_F(IconSettingsEndToEndTest, EachFilesModeAndVolumeShapeWhatIsRecorded) {
  const fs::path board = dir_ / "Tones";
  fs::create_directories(board);
  nlohmann::json icons = nlohmann::json::object();
  for (const auto& c : kModeCases) {
    testsupport::WriteTone(board / c.file, testsupport::kWav, kToneSeconds, 0.1f, 48000, 480.0);
    icons[c.file] = {{"mode", c.mode}};
  }
  for (const auto& c : kVolumeCases) {
    testsupport::WriteTone(board / c.file, testsupport::kWav, kToneSeconds, 0.1f, 48000, 480.0);
    if (c.volumeDb != 0) icons[c.file] = {{"volumeDb", c.volumeDb}};
  }
  WriteSettings(dir_, {{"icons", {{fs::canonical(board).string(), icons}}}});

  TapScript script;
  std::vector<double> volumeTaps;
  for (const auto& c : kVolumeCases) {
    volumeTaps.push_back(script.Tap(c.file));
    script.Wait(1.5);
  }
  std::vector<std::vector<double>> modeTaps;
  for (const auto& c : kModeCases) {
    auto& taps = modeTaps.emplace_back();
    for (const double gap : {0.5, 2.0, 2.0, 1.5}) {
      taps.push_back(script.Tap(c.file));
      script.Wait(gap);
    }
  }
  const auto run = RunBoard(script.Text(), " --board " + board.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto mix = e2e::ReadWav(wav().string());
  ASSERT_EQ(mix.channels, 2);
  // The script's clock, set by the first sound heard (the frames before the board is up differ).
  const long first = e2e::FirstSoundFrame(mix, 1e-4f);
  ASSERT_GE(first, 0) << "the WAV is silent\n" << run.output;
  const double shift = static_cast<double>(first) / mix.rate - volumeTaps.front();

  const double one = Rms(mix, volumeTaps[0] + shift + 0.2, volumeTaps[0] + shift + 0.8);
  for (std::size_t i = 1; i < std::size(kVolumeCases); ++i) {
    SCOPED_TRACE(kVolumeCases[i].file);
    const double rms = Rms(mix, volumeTaps[i] + shift + 0.2, volumeTaps[i] + shift + 0.8);
    EXPECT_NEAR(20 * std::log10(rms / one), kVolumeCases[i].volumeDb, 0.2);
  }
  for (std::size_t m = 0; m < std::size(kModeCases); ++m) {
    const auto& c = kModeCases[m];
    for (int w = 0; w < 5; ++w) {
      SCOPED_TRACE(testing::Message() << c.mode << ", window " << w);
      const double tap = modeTaps[m][kWindowTap[w]] + shift;
      EXPECT_EQ(Heard(Rms(mix, tap + kWindows[w][0], tap + kWindows[w][1]), one), NameOf(c.heard[w]));
    }
  }
}

// A label set in the settings file, read at the start: drawn in place of the template's, listed,
// and the name that plays the icon and makes it a favourite.
TEST_F(IconSettingsEndToEndTest, ALabelFromTheFileIsDrawnListedAndNamesTheIcon) {
  WriteSettings(dir_, {{"icons", {{"built-in", {{"boing", {{"label", "Spring"}}}}}}}});
  std::ofstream(dir_ / "script.txt") << "wait 0.3\ntap \"Continue\"\nwait 0.5\nexpect \"Spring\"\n"
                                        "expect-not \"Boing\"\nawait-command 120\nawait-command 120\nwait 0.5\nquit\n";
  const auto data = (dir_ / "data").string();
  auto app = e2e::Start(dir_,
                        "--headless --seed 1 --no-ads --data-dir " + data + " --script " +
                            (dir_ / "script.txt").string() + " --audio-out " + wav().string(),
                        "app");
  const auto command = [&](const std::string& args) { return e2e::Run(dir_, "--data-dir " + data + " " + args); };
  ASSERT_TRUE(e2e::WaitFor([&] { return command("list").exitCode == 0; }, 30)) << app->out();
  const auto list = command("list");
  EXPECT_NE(list.output.find("airhorn\nSpring\nlaser\n"), std::string::npos) << list.output;
  EXPECT_EQ(command("play Boing").exitCode, 2) << "the template's label no longer names it";
  EXPECT_EQ(command("play Spring").exitCode, 0);
  EXPECT_EQ(command("favourite Spring").output, "Spring added to favs\n");
  EXPECT_EQ(app->Wait(60), 0) << app->out();
  EXPECT_GE(e2e::FirstSoundFrame(e2e::ReadWav(wav().string()), 1e-3f), 0) << "the play is in the WAV";
}

}  // namespace
