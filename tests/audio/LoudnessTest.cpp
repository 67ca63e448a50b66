// Even loudness: the integrated loudness of known signals (short clips by their padded block), the gain rule with its
// cap and its answer for silence, the measurement cache (stamps, its file, a damaged file), and the normaliser on clips
// decoded by the decoder: measured once, taken from the cache after, measured again when the file changes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <numbers>
#include <vector>

#include "audio/AudioTestSupport.h"
#include "engine/audio/ClipDecoder.h"
#include "engine/audio/Loudness.h"
#include "support/LogCapture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
constexpr double kSilence = -std::numeric_limits<double>::infinity();

// A 1 kHz sine on both channels at `amplitude`, `seconds` long, at 48 kHz.
std::vector<float> Sine(double amplitude, double seconds) {
  const auto frames = static_cast<std::size_t>(seconds * 48000);
  std::vector<float> stereo(frames * 2);
  for (std::size_t i = 0; i < frames; ++i)
    stereo[2 * i] = stereo[2 * i + 1] =
        static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 48000));
  return stereo;
}

double DbToAmplitude(double db) { return std::pow(10.0, db / 20.0); }

struct LoudnessCase {
  const char* what;
  std::vector<float> stereo;
  double lufs;
};

TEST(LoudnessTest, IntegratedLoudnessOfKnownSignals) {
  // A stereo 1 kHz sine at -23 dBFS measures -23 LUFS (the reference level of EBU R128).
  const LoudnessCase cases[] = {
      {"reference level", Sine(DbToAmplitude(-23), 3), -23.0},
      {"6 dB louder", Sine(DbToAmplitude(-17), 3), -17.0},
      {"quiet", Sine(DbToAmplitude(-45), 3), -45.0},
      {"digital silence", std::vector<float>(48000 * 2, 0.0f), kSilence},
      // Shorter than one 400 ms gating block: its energy over one block, the rest silence.
      {"half a block", Sine(DbToAmplitude(-20), 0.2), -23.0},
      {"a 50 ms click", Sine(DbToAmplitude(-1), 0.05), -10.0},
      {"one block exactly", Sine(DbToAmplitude(-20), 0.4), -20.0},
      {"short and silent", std::vector<float>(4800 * 2, 0.0f), kSilence},
      {"nothing", {}, kSilence},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double measured = IntegratedLoudness(c.stereo, 48000);
    if (std::isinf(c.lufs)) EXPECT_EQ(measured, c.lufs);
    else EXPECT_NEAR(measured, c.lufs, 0.2);
  }
}

TEST(LoudnessTest, GainBringsAClipToTheTargetCappedAndLeavesSilenceAlone) {
  struct GainCase {
    double lufs;
    double gainDb;
  };
  const GainCase cases[] = {
      {-18.0, 0.0},
      {-24.0, 6.0},
      {-6.0, -12.0},
      {-18.0 - kMaxNormalisingGainDb, kMaxNormalisingGainDb},
      {-70.0, kMaxNormalisingGainDb},  // capped: raising a near-silent clip
                                       // would only raise its noise
      {kSilence, 0.0},                 // no division by zero for a silent or very short clip
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lufs);
    EXPECT_NEAR(20 * std::log10(NormalisingGain(c.lufs)), c.gainDb, 1e-4);
  }
  EXPECT_NEAR(20 * std::log10(NormalisingGain(-30.0, -23.0)), 7.0,
              1e-4);  // another target
}

// The pass over a file, block by block, gives the figure of the clip as it is played (mono on both
// sides): a mono file is not measured as one channel, 3 dB quieter.
TEST(LoudnessTest, APassOverTheFileMeasuresTheClipAsItIsPlayed) {
  const struct {
    const char* what;
    int channels;
    int rate;
    double seconds;
  } cases[] = {{"mono 44100 Hz", 1, 44100, 3}, {"stereo 48000 Hz", 2, 48000, 3}, {"short mono", 1, 44100, 0.1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const auto frames = static_cast<std::size_t>(c.seconds * c.rate);
    std::vector<float> pcm;
    for (std::size_t i = 0; i < frames; ++i)
      for (int ch = 0; ch < c.channels; ++ch)
        pcm.push_back(static_cast<float>((0.1 + 0.05 * ch) *
                                         std::sin(2 * std::numbers::pi * 800.0 * static_cast<double>(i) / c.rate)));
    const auto path = dir.File("tone.wav");
    test::WriteSoundFile(path, pcm, c.channels, c.rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    const auto clip = AudioClip::Open(path, 48000);
    clip->Decode();
    if (c.seconds > 1) {
      ASSERT_FALSE(clip->whole());  // read from its file, not from memory
    }
    EXPECT_NEAR(MeasureClipLoudness(*clip), IntegratedLoudness(clip->StereoSamples(), 48000), 0.01);
  }
}

TEST(LoudnessCacheTest, AnswersOnlyForTheSameStampAndKeepsItsFigures) {
  test::TempDir dir;
  const fs::path file = dir.path() / "cache" / "soundboard" / "loudness.json";
  const FileStamp stamp{1000, 42};
  {
    LoudnessCache cache(file);
    EXPECT_FALSE(cache.Find("/a.wav", stamp));
    cache.Store("/a.wav", stamp, -20.5);
    cache.Store("/silent.wav", stamp, kSilence);
    cache.Store("/name \"quoted\" é.wav", stamp, -30.0);
    EXPECT_EQ(cache.Find("/a.wav", stamp), -20.5);
    EXPECT_FALSE(cache.Find("/a.wav", FileStamp{1001, 42}));  // another size
    EXPECT_FALSE(cache.Find("/a.wav", FileStamp{1000, 43}));  // another modification time
  }                                                           // saved as it goes, creating its folder
  ASSERT_TRUE(fs::exists(file));
  LoudnessCache again(file);
  EXPECT_EQ(again.Find("/a.wav", stamp), -20.5);
  EXPECT_EQ(again.Find("/silent.wav", stamp), kSilence);
  EXPECT_EQ(again.Find("/name \"quoted\" é.wav", stamp), -30.0);
}

// Older files stored a clip shorter than one gating block as null, like silence: their null figures
// are measured again; their other figures, and the null figures of this version, are kept.
TEST(LoudnessCacheTest, NullFiguresOfAnOlderFileAreMeasuredAgain) {
  test::TempDir dir;
  const fs::path file = dir.path() / "loudness.json";
  test::WriteText(file.string(), R"({"clips": {"/short.wav": {"size": 9, "modified": 3, "lufs": null},)"
                                 R"( "/long.wav": {"size": 9, "modified": 3, "lufs": -21.5}}})");
  {
    LoudnessCache cache(file);
    EXPECT_FALSE(cache.Find("/short.wav", FileStamp{9, 3}));
    EXPECT_EQ(cache.Find("/long.wav", FileStamp{9, 3}), -21.5);
    cache.Store("/silent.wav", FileStamp{9, 3}, kSilence);
  }
  LoudnessCache again(file);
  EXPECT_FALSE(again.Find("/short.wav", FileStamp{9, 3}));
  EXPECT_EQ(again.Find("/long.wav", FileStamp{9, 3}), -21.5);
  EXPECT_EQ(again.Find("/silent.wav", FileStamp{9, 3}), kSilence);
}

TEST(LoudnessCacheTest, ADamagedFileIsLoggedAndReplaced) {
  testsupport::LogCapture log;
  test::TempDir dir;
  const fs::path file = dir.path() / "loudness.json";
  test::WriteText(file.string(), R"({"clips": {"/a.wav": {"size": "big"}}})");
  {
    LoudnessCache cache(file);
    EXPECT_FALSE(cache.Find("/a.wav", FileStamp{1, 1}));
    EXPECT_TRUE(Log::Contains("Loudness cache " + file.string() + " cannot be read"));
  }
  LoudnessCache replaced(file);
  EXPECT_FALSE(replaced.Find("/a.wav", FileStamp{1, 1}));
  EXPECT_EQ(Log::Captured().size(), 1u);  // the rewritten file reads cleanly
}

TEST(LoudnessCacheTest, ATemporaryFileLeftByAKilledSaveIsRemovedAtStart) {
  test::TempDir dir;
  const fs::path file = dir.path() / "loudness.json";
  const fs::path temporary = dir.path() / "loudness.json.tmp";
  test::WriteText(temporary.string(), R"({"clips": {"/a.wav")");
  LoudnessCache cache(file);
  EXPECT_FALSE(fs::exists(temporary));
}

class LoudnessNormaliserTest : public ::testing::Test {
 protected:
  // Opens `path`, prepares it and decodes it on a decoder; the clip once ready.
  std::shared_ptr<AudioClip> Decoded(const std::string& path, bool& measured) {
    auto clip = AudioClip::Open(path, 48000);
    auto step = normaliser.Prepare(*clip);
    measured = static_cast<bool>(step);
    decoder.Submit(clip, std::move(step));
    clip->WaitUntilDecoded();
    return clip;
  }

  test::TempDir dir;
  fs::path cacheFile = dir.path() / "cache" / "loudness.json";
  std::shared_ptr<LoudnessCache> cache = std::make_shared<LoudnessCache>(cacheFile);
  LoudnessNormaliser normaliser{cache};
  ClipDecoder decoder{2};
};

TEST_F(LoudnessNormaliserTest, AClipIsMeasuredOnceThenTakenFromTheCacheUntilItsFileChanges) {
  const std::string quiet = dir.File("quiet.wav");
  test::WriteSoundFile(quiet, Sine(DbToAmplitude(-30), 2), 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  bool measured = false;
  auto clip = Decoded(quiet, measured);
  ASSERT_TRUE(clip->ready());
  EXPECT_TRUE(measured);
  EXPECT_NEAR(20 * std::log10(clip->gain()), 12.0, 0.2);  // -30 LUFS up to -18

  auto again = AudioClip::Open(quiet, 48000);
  EXPECT_FALSE(normaliser.Prepare(*again));      // nothing left to measure
  EXPECT_FLOAT_EQ(again->gain(), clip->gain());  // known before the decode

  test::WriteSoundFile(quiet, Sine(DbToAmplitude(-20), 1), 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  auto changed = Decoded(quiet, measured);
  EXPECT_TRUE(measured);
  EXPECT_NEAR(20 * std::log10(changed->gain()), 2.0, 0.2);

  cache->Save();
  LoudnessNormaliser later(std::make_shared<LoudnessCache>(cacheFile));
  auto reopened = AudioClip::Open(quiet, 48000);
  EXPECT_FALSE(later.Prepare(*reopened));
  EXPECT_FLOAT_EQ(reopened->gain(), changed->gain());
  EXPECT_EQ(fs::directory_iterator(dir.path() / "cache")->path().filename(),
            "loudness.json");  // no leftovers
}

TEST_F(LoudnessNormaliserTest, ASilentClipPlaysAtUnityGain) {
  const std::string silent = dir.File("silent.wav");
  test::WriteSoundFile(silent, std::vector<float>(48000 * 2, 0.0f), 2, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  bool measured = false;
  EXPECT_FLOAT_EQ(Decoded(silent, measured)->gain(), 1.0f);
  auto again = AudioClip::Open(silent, 48000);
  EXPECT_FALSE(normaliser.Prepare(*again));  // silence is a figure too, not measured again
  EXPECT_FLOAT_EQ(again->gain(), 1.0f);
}

}  // namespace
}  // namespace engine
