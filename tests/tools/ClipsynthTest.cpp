// Tests of the clip recipes and of the WAV files the build generates from them: level, length,
// clean edges, a prompt onset, determinism, mutual distinctness, and that the files on disk load
// with libsndfile as 48 kHz 16-bit clips identical to a fresh rendering.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "tools/clipsynth/ClipWav.h"
#include "tools/clipsynth/Recipes.h"

namespace clipsynth {
namespace {

// Judges each clip on two routes: a recipe rendered in memory and the WAV file the build wrote for
// it. One list of names comes from the build as comma-separated text, the other from the recipe
// table, and the first test holds them equal, order included, because the later suites take their
// parameters from one list or the other. RecipeTest renders its clip anew for each test and
// measures the samples; the spectral helpers compare all recipes pair by pair; the last suite ties
// the files back to the recipes.
std::vector<std::string> CmakeClipNames() {
  std::vector<std::string> names;
  std::stringstream list(SOUNDBOARD_CLIP_NAMES_CSV);
  for (std::string name; std::getline(list, name, ',');) names.push_back(name);
  return names;
}

std::vector<std::string> RecipeNames() {
  std::vector<std::string> names;
  for (const Recipe& r : AllRecipes()) names.emplace_back(r.name);
  return names;
}

double DbToLinear(double db) { return std::pow(10.0, db / 20.0); }

TEST(RecipeTableTest, MatchesTheClipListOfTheBuildAndFindsEveryName) {
  EXPECT_EQ(RecipeNames(), CmakeClipNames());
  // Compares addresses, so FindRecipe must return a pointer into the table that AllRecipes gives
  // out, not to a copy. Two recipes of one name would fail here too, since a lookup can return
  // only one of them.
  for (const Recipe& r : AllRecipes()) EXPECT_EQ(FindRecipe(r.name), &r);
  EXPECT_EQ(FindRecipe("no-such-clip"), nullptr);
  EXPECT_EQ(FindRecipe(""), nullptr);
}

class RecipeTest : public ::testing::TestWithParam<std::string> {
 protected:
  // A fatal failure in SetUp makes googletest skip the test body, so the tests may dereference
  // recipe_ and call front() and back() without checks of their own.
  void SetUp() override {
    recipe_ = FindRecipe(GetParam());
    ASSERT_NE(recipe_, nullptr);
    clip_ = RenderClip(*recipe_);
    ASSERT_FALSE(clip_.empty());
  }
  const Recipe* recipe_ = nullptr;
  Samples clip_;
};

TEST_P(RecipeTest, LengthIsWithinBounds) {
  const double seconds = static_cast<double>(clip_.size()) / kSampleRate;
  // At 48 kHz the three ranges are 1920 to 4800 samples, 960000 to 2880000, and 12000 to 72000. A
  // new name that starts with "track" falls under the long range.
  if (GetParam() == "iconclick") {
    EXPECT_GE(seconds, 0.04);
    EXPECT_LE(seconds, 0.1);
  } else if (GetParam().starts_with("track")) {  // the music of the example screens
    EXPECT_GE(seconds, 20.0);
    EXPECT_LE(seconds, 60.0);
  } else {
    EXPECT_GE(seconds, 0.25);
    EXPECT_LE(seconds, 1.5);
  }
}

TEST_P(RecipeTest, PeaksNearMinusThreeDbfsWithoutClipping) {
  // Comes before the peak because a NaN compares false with everything, so a search for the
  // largest value can step over it.
  for (float s : clip_) ASSERT_TRUE(std::isfinite(s));
  const double peak = Peak(clip_);
  EXPECT_LT(peak, 1.0);
  // The tolerance of 0.1 dB is about 1.2 percent in amplitude.
  EXPECT_NEAR(20.0 * std::log10(peak), kClipPeakDbfs, 0.1);
}

TEST_P(RecipeTest, EdgesAreFadedSoNeitherEndClicks) {
  const double peak = Peak(clip_);
  EXPECT_EQ(clip_.front(), 0.0f);
  EXPECT_EQ(clip_.back(), 0.0f);
  // At a peak of 0.708 (-3 dB) each of these samples may reach 0.0708, so the level has to climb
  // from zero over several samples instead of jumping.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_LE(std::abs(clip_[i]), 0.1 * peak) << "sample " << i;
    EXPECT_LE(std::abs(clip_[clip_.size() - 1 - i]), 0.1 * peak) << "sample " << i << " from the end";
  }
}

TEST_P(RecipeTest, IsAudibleWithinTwoMilliseconds) {
  // 96 samples at 48 kHz. The fade-in counts as part of them, so a fade that is too slow fails
  // here even though it satisfies the edge test; -30 dB is an amplitude of about 0.032.
  const std::size_t window = std::min<std::size_t>(clip_.size(), kSampleRate * 2 / 1000);
  double loudest = 0.0;
  for (std::size_t i = 0; i < window; ++i) loudest = std::max(loudest, static_cast<double>(std::abs(clip_[i])));
  EXPECT_GT(loudest, DbToLinear(-30.0));
}

// Exact equality: state carried over from one rendering to the next would break it, and with it
// the comparison of the files on disk with a fresh rendering.
TEST_P(RecipeTest, RendersTheSameSamplesEveryTime) { EXPECT_EQ(RenderClip(*recipe_), clip_); }

// The clip name becomes part of the test name, where googletest accepts only letters, digits and
// underscores and no duplicates; a name with a hyphen would stop the test program at start.
INSTANTIATE_TEST_SUITE_P(AllClips, RecipeTest, ::testing::ValuesIn(RecipeNames()),
                         [](const auto& info) { return info.param; });

// Magnitude spectrogram on a fixed time grid (so that timing counts as well as timbre), pooled
// into third-octave bands from 50 Hz up.
std::vector<double> Fingerprint(const Samples& clip) {
  // Must stay a power of two, as the radix-2 transform below halves it down to single samples.
  constexpr std::size_t kFrame = 1024;
  constexpr std::size_t kFrames = 72;  // 1.5 s at a hop of kFrame
  // 27 thirds of an octave are nine octaves, 50 Hz to 25600 Hz, which covers everything up to half
  // of 48 kHz.
  constexpr int kBands = 27;
  // One row of bands after another: frame 2, band 5 is at 2 * 27 + 5 = 59. Frames past the end of
  // a clip stay zero, so all prints have the same length and a difference in duration shows.
  std::vector<double> out(kFrames * kBands, 0.0);
  std::vector<std::complex<double>> bins(kFrame);
  for (std::size_t f = 0; f < kFrames && f * kFrame < clip.size(); ++f) {
    for (std::size_t i = 0; i < kFrame; ++i) {
      const std::size_t at = f * kFrame + i;
      // The window falls to zero at the frame's start and is 1 in its middle; without it, the cut
      // at the frame edges would smear a tone over distant bands.
      const double hann = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / kFrame);
      bins[i] = at < clip.size() ? clip[at] * hann : 0.0;
    }
    // In-place radix-2 FFT.
    for (std::size_t i = 1, j = 0; i < kFrame; ++i) {
      // Steps j through the indices with their ten bits reversed by carrying from the top bit
      // down: i = 1, 2, 3 gives j = 512, 256, 768.
      std::size_t bit = kFrame >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      // Only when i is the smaller, or each pair would be swapped twice and end up where it began.
      if (i < j) std::swap(bins[i], bins[j]);
    }
    // Each pass joins neighbouring transforms of len / 2 points into one of len points, from 2 up
    // to 1024 in ten passes. It relies on the reordering above.
    for (std::size_t len = 2; len <= kFrame; len <<= 1) {
      const std::complex<double> step = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
      for (std::size_t i = 0; i < kFrame; i += len) {
        std::complex<double> w = 1.0;
        for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
          const std::complex<double> u = bins[i + k];
          const std::complex<double> v = bins[i + k + len / 2] * w;
          bins[i + k] = u + v;
          bins[i + k + len / 2] = u - v;
        }
      }
    }
    // Bin 0 is the constant offset, and the bins above the middle mirror the lower ones for real
    // input.
    for (std::size_t k = 1; k < kFrame / 2; ++k) {
      const double hz = static_cast<double>(k) * kSampleRate / kFrame;
      // Bin 10 is 468.75 Hz and 3 * log2(9.375) is 9.69, so band 9. Bin 1, at 46.875 Hz, gives
      // -0.28; floor makes that -1 and it is dropped, where a plain cast would put it in band 0.
      const int band = static_cast<int>(std::floor(3.0 * std::log2(hz / 50.0)));
      if (band >= 0 && band < kBands) out[f * kBands + static_cast<std::size_t>(band)] += std::abs(bins[k]);
    }
  }
  return out;
}

// Both vectors must have the same length. Scaling either one cancels out, so loudness does not
// count: (1, 0) against (1, 1) gives 0.707, and so does (5, 0). Magnitudes are not negative, so
// the result lies between 0 and 1; an all-zero print gives NaN, which fails the comparison in the
// test below.
double CosineSimilarity(const std::vector<double>& a, const std::vector<double>& b) {
  double ab = 0.0, aa = 0.0, bb = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    ab += a[i] * b[i];
    aa += a[i] * a[i];
    bb += b[i] * b[i];
  }
  return ab / std::sqrt(aa * bb);
}

TEST(RecipeSetTest, ClipsAreMutuallyDistinct) {
  const auto recipes = AllRecipes();
  std::vector<std::vector<double>> prints;
  for (const Recipe& r : recipes) prints.push_back(Fingerprint(RenderClip(r)));
  for (std::size_t i = 0; i < recipes.size(); ++i) {
    for (std::size_t j = i + 1; j < recipes.size(); ++j) {
      EXPECT_LT(CosineSimilarity(prints[i], prints[j]), 0.8) << recipes[i].name << " vs " << recipes[j].name;
    }
  }
}

TEST(ClipWavTest, ConvertsToPcm16WithRoundingAndClamping) {
  const Samples in{0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 2.0f, -3.0f, 1.0f / 32767.0f};
  // Full scale is 32767 on both sides, so -1 becomes -32767. 0.5 is 16383.5 before rounding and
  // must give 16384, where cutting off would give 16383.
  const std::vector<std::int16_t> expected{0, 32767, -32767, 16384, -16384, 32767, -32767, 1};
  EXPECT_EQ(ToPcm16(in), expected);
}

TEST(ClipWavTest, WritingToAMissingFolderThrowsNamingThePath) {
  const testsupport::TempDir dir;
  // The scratch folder is new and empty, so the parent of x.wav does not exist, and WriteWav must
  // not create it.
  const std::filesystem::path path = dir.path() / "clipsynth-no-such-dir" / "x.wav";
  try {
    WriteWav(path, Samples(10, 0.0f));
    FAIL() << "expected an exception";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("clipsynth-no-such-dir"), std::string::npos) << e.what();
  }
}

class GeneratedClipTest : public ::testing::TestWithParam<std::string> {};

TEST_P(GeneratedClipTest, LoadsAs48kHz16BitMatchingAFreshRendering) {
  const std::filesystem::path path = std::filesystem::path(SOUNDBOARD_GENERATED_DIR) / "clips" / (GetParam() + ".wav");
  // libsndfile wants the format field to be zero when a file is opened for reading.
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  // With no handle to ask, a null argument gets the reason for the last failed open.
  ASSERT_NE(file, nullptr) << path << ": " << sf_strerror(nullptr);
  EXPECT_EQ(info.samplerate, 48000);
  EXPECT_EQ(info.channels, 1);
  EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  // One value per frame is the right size for mono, where a frame is a single sample.
  std::vector<std::int16_t> pcm(static_cast<std::size_t>(info.frames));
  EXPECT_EQ(sf_readf_short(file, pcm.data(), info.frames), info.frames);
  sf_close(file);

  const Recipe* recipe = FindRecipe(GetParam());
  ASSERT_NE(recipe, nullptr);
  // Compares length and every sample, so a file left over from an earlier form of its recipe
  // fails.
  EXPECT_EQ(pcm, ToPcm16(RenderClip(*recipe)));
}

INSTANTIATE_TEST_SUITE_P(AllClips, GeneratedClipTest, ::testing::ValuesIn(CmakeClipNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace clipsynth
