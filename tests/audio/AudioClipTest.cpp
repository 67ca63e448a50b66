// Tests of AudioClip: decoding the formats libsndfile offers, resampling to the mixer rate
// (length and timing kept), the stereo layout, and errors that name the file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "engine/audio/AudioClip.h"
#include "engine/audio/ClipDecoder.h"
#include "tests/audio/AudioTestSupport.h"

namespace engine {
namespace {

using test::TempDir;
using test::WriteSoundFile;
using ::testing::HasSubstr;

// Clips are kept as 16-bit: a sample comes back within half a step of it.
constexpr float kStep = 1.0f / 32768;

// One file to write, load back and compare. Both tolerances are absolute: level is in linear
// amplitude, where full scale is 1, and seconds is in seconds.
struct DecodeCase {
  const char* label;
  const char* fileName;
  int format;
  int channels;
  int rate;
  double level;    // tolerance on the decoded RMS level: lossy codecs are not exact
  double seconds;  // tolerance on the length
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase; without it a failing case prints as raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

class AudioClipDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

// A tone of known level per side survives decoding, resampling and the stereo layout. (A tone
// rather than a steady level: lossy encoders filter out DC.)
TEST_P(AudioClipDecodeTest, DecodesToStereoAtTheMixerRateKeepingLengthAndLevels) {
  const DecodeCase& c = GetParam();
  // Zeroed first because sf_format_check reads the whole description; it needs format, channels
  // and rate together, as a codec may accept only some combinations.
  SF_INFO probe{};
  probe.format = c.format;
  probe.channels = c.channels;
  probe.samplerate = c.rate;
  // Codecs such as Vorbis, Opus and MP3 are build options of libsndfile, so a build without one
  // skips the case instead of failing it.
  if (!sf_format_check(&probe)) GTEST_SKIP() << "this libsndfile cannot write " << c.label;

  constexpr double kLeft = 0.25;
  constexpr double kRight = -0.5;       // twice as loud and of opposite phase
  // Exact for the rates listed, which are all even: 22050 Hz gives 11025 frames. An odd rate would
  // lose half a frame, which the length check could notice.
  const int sourceFrames = c.rate / 2;  // half a second
  std::vector<float> pcm;
  // Samples are interleaved, left then right; a mono case gets the left tone alone.
  for (int i = 0; i < sourceFrames; ++i) {
    const double tone = std::sin(2 * std::numbers::pi * 440.0 * i / c.rate);
    pcm.push_back(static_cast<float>(kLeft * tone));
    if (c.channels == 2) pcm.push_back(static_cast<float>(kRight * tone));
  }
  TempDir dir;
  const std::string path = dir.File(c.fileName);
  WriteSoundFile(path, pcm, c.channels, c.rate, c.format);

  const auto clip = AudioClip::Load(path, 48000);
  EXPECT_EQ(clip->sampleRate(), 48000);
  EXPECT_EQ(clip->sourceSampleRate(), c.rate);
  EXPECT_EQ(clip->sourceChannels(), c.channels);
  EXPECT_EQ(clip->name(), path);
  EXPECT_NEAR(clip->length(), 0.5, c.seconds);
  const auto s = clip->StereoSamples();
  // An ASSERT, not an EXPECT, because the loop below indexes both sides of each frame up to
  // frames() and would read past a shorter buffer.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(clip->frames()) * 2);

  // Measured over the middle: the edges ring after resampling or lossy coding.

  double leftSquares = 0, rightSquares = 0, product = 0;
  std::int64_t n = 0;
  // Takes the middle three fifths. For 24000 frames that is 4800 up to 19200, or 0.3 s, which
  // holds exactly 132 cycles of 440 Hz, so no partial cycle skews the RMS.
  for (std::int64_t i = clip->frames() / 5; i < clip->frames() * 4 / 5; ++i, ++n) {
    leftSquares += s[i * 2] * s[i * 2];
    rightSquares += s[i * 2 + 1] * s[i * 2 + 1];
    product += s[i * 2] * s[i * 2 + 1];
    if (c.channels == 1) {
      // Exact equality, since both sides of a mono clip must be the same stored value; a tolerance
      // would hide sides that were processed separately.
      ASSERT_EQ(s[i * 2], s[i * 2 + 1]) << "mono differs at frame " << i;
    }
  }
  const double expectedRight = c.channels == 2 ? kRight : kLeft;
  // A sine of amplitude A has an RMS of A / sqrt(2): 0.25 gives about 0.177 and 0.5 about 0.354.
  // The two levels differ, so swapped sides fail here.
  EXPECT_NEAR(std::sqrt(leftSquares / n), std::abs(kLeft) / std::sqrt(2.0), c.level);
  EXPECT_NEAR(std::sqrt(rightSquares / n), std::abs(expectedRight) / std::sqrt(2.0), c.level);
  // RMS loses the sign, so phase is judged by the summed product of the sides: positive when they
  // move together, as in mono, and negative for the inverted stereo tone.
  EXPECT_EQ(product > 0, kLeft * expectedRight > 0) << "phase of the right side";
}

// One frame at the mixer rate, allowed where the length goes through resampling. The 48000 Hz WAV
// is not resampled and gets 0.0, so its length must be exact.
constexpr double kFrame = 1.0 / 48000;
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioClipDecodeTest,
    ::testing::Values(
        DecodeCase{"WAV 16-bit mono 44100 Hz", "mono.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1e-4, kFrame},
        DecodeCase{"WAV float stereo 48000 Hz", "stereo.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 1e-6, 0.0},
        DecodeCase{"FLAC stereo 22050 Hz", "stereo.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, 22050, 1e-3, kFrame},
        DecodeCase{"Ogg Vorbis mono 44100 Hz", "mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, 0.02, 0.03},
        DecodeCase{"Ogg Opus stereo 48000 Hz", "stereo.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 2, 48000, 0.02, 0.03},
        DecodeCase{"MP3 mono 44100 Hz", "mono.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, 0.02, 0.06}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores and must be unique, so the file
      // name is used, not the label with its spaces: "mono.wav" becomes "mono_wav". A new case
      // needs a file name of its own.
      std::string name = info.param.fileName;
      for (char& ch : name)
        if (ch == '.') ch = '_';
      return name;
    });

// Resampling must keep pitch and timing: no speed change and no shift of the waveform.
TEST(AudioClipTest, ResampledSineKeepsPitchAndTiming) {
  constexpr int kRate = 44100;
  constexpr double kHz = 441.0;
  std::vector<float> pcm(kRate);
  for (int i = 0; i < kRate; ++i) pcm[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * kHz * i / kRate));
  TempDir dir;
  const std::string path = dir.File("sine.wav");
  WriteSoundFile(path, pcm, 1, kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

  const auto clip = AudioClip::Load(path, 48000);
  ASSERT_EQ(clip->frames(), 48000);
  const auto samples = clip->StereoSamples();
  // Leaves out a tenth of a second at each end, where the resampler lacks neighbouring samples. A
  // step of 37 against a period of about 109 frames visits many phases of the wave.
  for (int i = 4800; i < 43200; i += 37) {
    const double expected = 0.5 * std::sin(2 * std::numbers::pi * kHz * i / 48000.0);
    // The sine changes by up to 0.029 a frame (0.5 * 2 * pi * 441 / 48000), so a shift of more
    // than about a third of a frame breaks the 0.01 tolerance near a zero crossing.
    ASSERT_NEAR(samples[i * 2], expected, 0.01) << "frame " << i;
  }
}

TEST(AudioClipTest, KeepsTheFrontPairOfAFourChannelFile) {
  std::vector<float> pcm;
  // Four distinct values make a wrong pick visible: a mixdown of all channels or the rear pair
  // would not give 0.1 and 0.2.
  for (int i = 0; i < 1000; ++i) pcm.insert(pcm.end(), {0.1f, 0.2f, 0.3f, 0.4f});
  TempDir dir;
  const std::string path = dir.File("quad.wav");
  WriteSoundFile(path, pcm, 4, 48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT);

  const auto clip = AudioClip::Load(path, 48000);
  ASSERT_EQ(clip->frames(), 1000);
  EXPECT_EQ(clip->sourceChannels(), 4);
  const auto samples = clip->StereoSamples();
  EXPECT_NEAR(samples[500 * 2], 0.1f, kStep);
  EXPECT_NEAR(samples[500 * 2 + 1], 0.2f, kStep);
}

TEST(AudioClipTest, FromSamplesDuplicatesMonoAndSilencesNonFiniteSamples) {
  // The bad samples sit between good ones, so the test also shows that they are replaced in place
  // by silence and not dropped, which would shorten the clip.
  const std::vector<float> pcm = {0.5f, NAN, INFINITY, -0.5f};
  const auto clip = AudioClip::FromSamples("beep", pcm, 1, 48000, 48000);
  const std::vector<float> expected{0.5f, 0.5f, 0, 0, 0, 0, -0.5f, -0.5f};
  const auto samples = clip->StereoSamples();
  ASSERT_EQ(samples.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(samples[i], expected[i], kStep) << i;
  EXPECT_EQ(clip->name(), "beep");
}

TEST(AudioClipTest, FromSamplesRejectsAChannelCountOtherThanOneOrTwo) {
  // Twelve samples make two whole frames of six channels, leaving the channel count as the only
  // thing to reject.
  const std::vector<float> pcm(12, 0.0f);
  try {
    AudioClip::FromSamples("surround-beep", pcm, 6, 48000, 48000);
    FAIL() << "expected AudioClipError";
  } catch (const AudioClipError& e) {
    EXPECT_THAT(e.what(), HasSubstr("surround-beep"));
    EXPECT_THAT(e.what(), HasSubstr("1 or 2 channels"));
  }
}

struct BrokenCase {
  const char* label;
  const char* fileName;
  const char* reason;  // a fragment of the reason, or "" where libsndfile words it
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.label; }

class AudioClipBrokenFileTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(AudioClipBrokenFileTest, ThrowsAnErrorNamingTheFileAndTheReason) {
  const BrokenCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.File(c.fileName);
  const std::string name = c.fileName;
  // The file name selects what is written. "missing.wav" matches no branch, so its path stays
  // without a file.
  if (name == "notes.wav") {
    test::WriteText(path, "these are not the samples you are looking for\n");
  } else if (name == "truncated.wav") {
    const std::string whole = dir.File("whole.wav");
    WriteSoundFile(whole, std::vector<float>(4800, 0.1f), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // Twenty bytes end well inside the header, which takes at least 44 bytes in a PCM WAV, so no
    // sample data is left.
    test::WriteText(path, bytes.substr(0, 20));
  } else if (name == "empty.wav") {
    // The header is valid here and only the samples are absent, so the rejection has to come from
    // the frame count.
    WriteSoundFile(path, {}, 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  }

  try {
    AudioClip::Load(path, 48000);
    FAIL() << "expected AudioClipError for " << c.label;
  } catch (const AudioClipError& e) {
    const std::string message = e.what();
    EXPECT_THAT(message, HasSubstr(path));
    EXPECT_THAT(message, HasSubstr(c.reason));
    // Requires more than 30 characters beyond the path, so a message that merely repeats the file
    // name does not pass.
    EXPECT_GT(message.size(), path.size() + 30) << "no reason given: " << message;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AudioClipBrokenFileTest,
                         ::testing::Values(BrokenCase{"missing file", "missing.wav", ""},
                                           BrokenCase{"text posing as WAV", "notes.wav", ""},
                                           BrokenCase{"header cut short", "truncated.wav", ""},
                                           BrokenCase{"no frames", "empty.wav", "no audio frames"}),
                         [](const auto& info) {
                           std::string name = info.param.fileName;
                           // Cutting at the dot gives a valid test name, "missing" for
                           // "missing.wav"; the part before the dot must therefore differ between
                           // cases.
                           return name.substr(0, name.find('.'));
                         });

// An opened clip knows its length from the header before it is decoded, and the decode gives the
// samples a plain load gives, at that length; decoders on other threads do the same.
TEST(OpenedClipTest, LengthIsKnownAtOnceAndTheDecodeMatchesAPlainLoad) {
  TempDir dir;
  const std::string path = dir.File("tone.wav");
  std::vector<float> pcm(44100 / 2);
  for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<float>(0.25 * std::sin(0.05 * i));
  WriteSoundFile(path, pcm, 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);

  const auto loaded = AudioClip::Load(path, 48000);
  const auto opened = AudioClip::Open(path, 48000);
  // Open has not produced samples yet, so the frame count compared below can only come from the
  // header, already converted to the mixer rate.
  EXPECT_FALSE(opened->ready());
  EXPECT_EQ(opened->head(), nullptr);
  EXPECT_EQ(opened->frames(), loaded->frames());
  EXPECT_DOUBLE_EQ(opened->length(), loaded->length());
  opened->Decode();
  ASSERT_TRUE(opened->ready());
  const auto whole = loaded->StereoSamples();
  EXPECT_EQ(opened->StereoSamples(), whole);

  // Declared outside the block so that the clips outlive the decoder and can be compared after it
  // is destroyed.
  std::vector<std::shared_ptr<AudioClip>> many;
  {
    ClipDecoder decoder(3);
    for (int i = 0; i < 8; ++i) {
      many.push_back(AudioClip::Open(path, 48000));
      decoder.Submit(many.back());
    }
    // Waits while the decoder still exists; otherwise the comparison would depend on what its
    // destructor does with clips still queued.
    for (const auto& clip : many) clip->WaitUntilDecoded();
  }
  for (const auto& clip : many) EXPECT_EQ(clip->StereoSamples(), whole);
}

TEST(OpenedClipTest, AFileThatFailsLaterOrIsNeverDecodedSaysWhy) {
  TempDir dir;
  const std::string path = dir.File("short.wav");
  WriteSoundFile(path, std::vector<float>(4800, 0.5f), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const auto gone = AudioClip::Open(path, 48000);
  // Linux keeps a removed file readable through an open handle, so the failure expected below
  // shows that Decode opens the path again.
  std::filesystem::remove(path);
  // Decode does not throw on failure; it records the reason, to be read through failed() and
  // error().
  gone->Decode();
  EXPECT_TRUE(gone->failed());
  EXPECT_NE(gone->error().find(path), std::string::npos) << gone->error();

  WriteSoundFile(path, std::vector<float>(4800, 0.5f), 1, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const auto abandoned = AudioClip::Open(path, 48000);
  abandoned->Abandon("the app stopped");
  abandoned->WaitUntilDecoded();  // does not block once the clip has failed
  EXPECT_TRUE(abandoned->failed());
  EXPECT_NE(abandoned->error().find("the app stopped"), std::string::npos);
  // Open itself must read the header, so a file absent from the start is reported by exception and
  // no clip is made.
  EXPECT_THROW(AudioClip::Open(dir.File("missing.wav"), 48000), AudioClipError);
}

}  // namespace
}  // namespace engine
