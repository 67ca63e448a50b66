// End to end: a board made from a folder of a 50 ms click near full scale, a 1 s shout and a 20 s
// quiet track, each tapped in turn in a headless run recorded with --audio-out: every one comes out
// near the board's -18 LUFS. The click is shorter than one 400 ms gating block, so it is measured
// (by the board and here) as its block padded with silence; the others by their integrated loudness.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "E2eSupport.h"
#include "support/SoundFolder.h"

namespace {

namespace fs = std::filesystem;

// Integrated loudness of frames [from, from + seconds) of a stereo WAV (silence past its end).
double LoudnessOf(const e2e::Wav& wav, long from, double seconds) {
  ebur128_state* state = ebur128_init(2, static_cast<unsigned long>(wav.rate), EBUR128_MODE_I);
  std::vector<float> part(static_cast<std::size_t>(seconds * wav.rate) * 2, 0.0f);
  for (std::size_t i = 0; i < part.size() && static_cast<std::size_t>(from) * 2 + i < wav.samples.size(); ++i)
    part[i] = wav.samples[static_cast<std::size_t>(from) * 2 + i];
  ebur128_add_frames_float(state, part.data(), part.size() / 2);
  double lufs = 0;
  ebur128_loudness_global(state, &lufs);
  ebur128_destroy(&state);
  return lufs;
}

// The first frame from `from` on whose level exceeds -80 dBFS on either side, or -1.
long SoundFrom(const e2e::Wav& wav, long from) {
  for (std::size_t i = static_cast<std::size_t>(std::max(0L, from)) * 2; i < wav.samples.size(); ++i)
    if (std::abs(wav.samples[i]) > 1e-4f) return static_cast<long>(i / 2);
  return -1;
}

TEST(ShortClipLoudnessEndToEndTest, AClickAShoutAndAQuietTrackAllPlayNearTheTarget) {
  testsupport::TempDir scratch;
  const fs::path dir = scratch.path();
  const fs::path board = dir / "Sounds";
  fs::create_directories(board);
  const auto amplitude = [](double dbfs) { return static_cast<float>(std::pow(10.0, dbfs / 20.0)); };
  testsupport::WriteTone(board / "click.wav", testsupport::kWav, 0.05, amplitude(-0.5), 48000);
  testsupport::WriteTone(board / "shout.wav", testsupport::kWav, 1.0, amplitude(-3.0), 48000);
  testsupport::WriteTone(board / "track.wav", testsupport::kWav, 20.0, amplitude(-30.0), 48000);
  // The consent panel first, then each file in turn with a gap after it; the track is heard for 3 s.
  const fs::path script = dir / "play.txt";
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 0.5\ntap click.wav\nwait 1\ntap shout.wav\n"
                           "wait 1.5\ntap track.wav\nwait 3\nquit\n";
  const std::string wavPath = (dir / "out.wav").string();
  const auto run =
      e2e::Run(dir, "--headless --seed 3 --ads-config none --data-dir " + (dir / "data").string() + " --board " +
                        board.string() + " --script " + script.string() + " --audio-out " + wavPath);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const auto wav = e2e::ReadWav(wavPath);
  ASSERT_EQ(wav.channels, 2);

  // Each sound starts after the silence that follows the one before.
  const long click = SoundFrom(wav, 0);
  ASSERT_GE(click, 0) << "the WAV is silent\n" << run.output;
  const long shout = SoundFrom(wav, click + static_cast<long>(0.5 * wav.rate));
  ASSERT_GE(shout, 0) << "the shout is missing";
  const long track = SoundFrom(wav, shout + static_cast<long>(1.2 * wav.rate));
  ASSERT_GE(track, 0) << "the track is missing";
  const double clickLufs = LoudnessOf(wav, click, 0.4);  // its one block, the silence after it included
  const double shoutLufs = LoudnessOf(wav, shout, 1.0);
  const double trackLufs = LoudnessOf(wav, track, 3.0);  // a steady tone: any 3 s of it measure as all of it
  EXPECT_NEAR(clickLufs, -18.0, 2.0);
  EXPECT_NEAR(shoutLufs, -18.0, 2.0);
  EXPECT_NEAR(trackLufs, -18.0, 2.0);
}

}  // namespace
