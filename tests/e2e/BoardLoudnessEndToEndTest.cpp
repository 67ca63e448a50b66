// End to end: a quiet file and a loud one on a board made from a folder, each tapped in turn in a
// headless run recorded with --audio-out, come out within 1 LU of each other (EBU R128 integrated
// loudness of the WAV, measured with libebur128); with --no-normalise they come out as recorded.
// The measurements go under the data folder's cache, never into the board's folder.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <vector>

#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;

// A stereo 1 kHz sine at 48 kHz: at `dbfs` it measures `dbfs` LUFS.
void WriteSine(const fs::path& file, double dbfs, double seconds) {
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr) << file;
  const double amplitude = std::pow(10.0, dbfs / 20.0);
  std::vector<float> samples(static_cast<std::size_t>(seconds * 48000) * 2);
  for (std::size_t i = 0; i < samples.size() / 2; ++i)
    samples[2 * i] = samples[2 * i + 1] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000));
  sf_writef_float(out, samples.data(), static_cast<sf_count_t>(samples.size() / 2));
  ASSERT_EQ(sf_close(out), 0);
}

// Integrated loudness of frames [from, to) of a stereo WAV.
double LoudnessOf(const e2e::Wav& wav, long from, long to) {
  ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(wav.rate), EBUR128_MODE_I);
  const long end = std::min<long>(to, static_cast<long>(wav.samples.size() / 2));
  if (from < end) ebur128_add_frames_float(state, wav.samples.data() + from * 2, static_cast<std::size_t>(end - from));
  double lufs = 0;
  ebur128_loudness_global(state, &lufs);
  ebur128_destroy(&state);
  return lufs;
}

struct Played {
  double quiet = 0;
  double loud = 0;
};

class BoardLoudnessEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(board_);
    WriteSine(board_ / "quiet.wav", -34.0, 1.5);
    WriteSine(board_ / "loud.wav", -8.0, 1.5);
    // The first run closes the consent panel; the runs after it open on the board.
    std::ofstream(firstScript_) << "wait 0.3\ntap \"Continue\"\n" << kTaps;
    std::ofstream(script_) << kTaps;
  }

  // Plays the two files through the board; the loudness each came out at.
  Played Play(const std::string& extra) {
    const fs::path& script = ranBefore_ ? script_ : firstScript_;
    ranBefore_ = true;
    const std::string wavPath = (dir_ / "out.wav").string();
    const auto run =
        e2e::Run(dir_, "--headless --seed 3 --ads-config none --data-dir " + (dir_ / "data").string() + " --board " +
                           board_.string() + " --script " + script.string() + " --audio-out " + wavPath + extra);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto wav = e2e::ReadWav(wavPath);
    EXPECT_EQ(wav.channels, 2);
    const long first = e2e::FirstSoundFrame(wav, 1e-4f);
    EXPECT_GE(first, 0) << "the WAV is silent\n" << run.output;
    if (first < 0 || wav.channels != 2) return {};
    // The quiet file sounds 1.5 s from its tap, the loud one from 2 s (and a frame) after it.
    const long second = first + static_cast<long>(1.9 * wav.rate);
    return {LoudnessOf(wav, first, second), LoudnessOf(wav, second, second + 2 * wav.rate)};
  }

  testsupport::TempDir scratch_;  // the run's settings and caches stay in the test's folder
  fs::path dir_ = scratch_.path();
  fs::path board_ = dir_ / "Sounds";
  static constexpr const char* kTaps = "wait 0.5\ntap quiet.wav\nwait 2\ntap loud.wav\nwait 2\nquit\n";
  fs::path firstScript_ = dir_ / "first.txt";
  fs::path script_ = dir_ / "play.txt";
  bool ranBefore_ = false;
};

TEST_F(BoardLoudnessEndToEndTest, AQuietAndALoudFilePlayAtTheSameLoudnessUnlessToldNotTo) {
  const Played even = Play("");
  EXPECT_NEAR(even.quiet, even.loud, 1.0);
  EXPECT_NEAR(even.loud, -18.0, 1.0);
  EXPECT_TRUE(fs::exists(dir_ / "data" / "cache" / "loudness.json"));
  const Played again = Play("");  // from the cache this time
  EXPECT_NEAR(again.quiet, even.quiet, 0.1);
  EXPECT_NEAR(again.loud, even.loud, 0.1);

  const Played asRecorded = Play(" --no-normalise");
  EXPECT_NEAR(asRecorded.quiet, -34.0, 1.0);
  EXPECT_NEAR(asRecorded.loud, -8.0, 1.0);
  // Nothing was written into the board's folder.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(board_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"loud.wav", "quiet.wav"}));
}

}  // namespace
