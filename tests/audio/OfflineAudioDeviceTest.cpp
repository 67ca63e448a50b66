// Tests of OfflineAudioDevice: whole buffers never ahead of the clock, where a sound started
// between two AdvanceTo calls begins, recording, and the WAV written from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/audio/OfflineAudioDevice.h"
#include "engine/core/Log.h"
#include "support/LogCapture.h"
#include "tests/audio/AudioTestSupport.h"

namespace engine {
namespace {

using ::testing::HasSubstr;

struct ClockStep {
  double seconds;
  std::int64_t expectedFrames;
};

struct ClockCase {
  const char* label;
  int bufferFrames;
  std::vector<ClockStep> steps;  // applied in order to one device
};

TEST(OfflineAudioDeviceTest, AdvanceToRendersWholeBuffersNeverAheadOfTheClock) {
  const ClockCase cases[] = {
      {"256-frame buffers",
       256,
       {{0.0, 0},
        {255.0 / 48000, 0},    // not a whole buffer yet
        {256.0 / 48000, 256},  // exactly one
        {0.3, 14336},          // 14400 frames of clock: 56 whole buffers
        {0.1, 14336},          // the clock going back renders nothing
        {14591.0 / 48000, 14336},
        {14592.0 / 48000, 14592},  // on the boundary
        {-1.0, 14592},
        {NAN, 14592}}},
      {"100-frame buffers", 100, {{0.0021, 100}, {0.01, 400}, {1.0, 48000}}},
  };
  for (const ClockCase& c : cases) {
    AudioEngine engine(48000);
    OfflineAudioDevice device(engine, c.bufferFrames);
    EXPECT_EQ(device.bufferFrames(), c.bufferFrames);
    EXPECT_EQ(device.sampleRate(), 48000);
    device.Start();
    for (const ClockStep& step : c.steps) {
      device.AdvanceTo(step.seconds);
      EXPECT_EQ(device.framesPlayed(), step.expectedFrames) << c.label << ", t=" << step.seconds;
    }
  }
}

TEST(OfflineAudioDeviceTest, RendersNothingWhileStopped) {
  AudioEngine engine(48000);
  OfflineAudioDevice device(engine, 256);
  device.AdvanceTo(1.0);
  EXPECT_EQ(device.framesPlayed(), 0);
  device.Start();
  device.AdvanceTo(0.01);
  EXPECT_EQ(device.framesPlayed(), 256);
  device.Stop();
  device.AdvanceTo(1.0);
  EXPECT_EQ(device.framesPlayed(), 256);
}

struct StartCase {
  double seconds;         // the frame time at which the sound is started
  std::int64_t boundary;  // where its first sample must land
};

// The frame loop calls AdvanceTo(t) first, then handles input that plays a sound: the sound's
// first sample is the first sample of the next buffer to be rendered.
TEST(OfflineAudioDeviceTest, ASoundStartedAfterAdvanceToBeginsAtTheNextBufferBoundary) {
  const StartCase cases[] = {{0.0, 0}, {256.0 / 48000, 256}, {300.0 / 48000, 256}, {1000.0 / 48000, 768}, {0.5, 23808}};
  for (const StartCase& c : cases) {
    AudioEngine engine(48000);
    OfflineAudioDevice device(engine, 256, OfflineRecording::Keep);
    device.Start();
    device.AdvanceTo(c.seconds);
    EXPECT_EQ(device.framesPlayed(), c.boundary) << "t=" << c.seconds;
    const auto clip = test::RampClip(600);
    engine.Play(clip, nullptr, 1.0f);
    device.AdvanceTo(c.seconds + 0.05);

    const auto& rec = device.recorded();
    const auto samples = clip->StereoSamples();
    ASSERT_GE(rec.size(), static_cast<std::size_t>(c.boundary + 600) * 2) << "t=" << c.seconds;
    for (std::int64_t i = 0; i < c.boundary * 2; ++i)
      ASSERT_EQ(rec[i], 0.0f) << "t=" << c.seconds << ": sound before the boundary, sample " << i;
    for (std::int64_t i = 0; i < 600 * 2; ++i)
      ASSERT_EQ(rec[c.boundary * 2 + i], samples[i]) << "t=" << c.seconds << ", " << i;
  }
}

// While nothing sounds the device mixes nothing, as the sound card device sleeps, yet keeps its
// place in game time: a sound played after a long silence starts at the next buffer boundary, as
// it would have on a device that never paused, and the silence is in the recording.
TEST(OfflineAudioDeviceTest, ASoundAfterALongSilenceStartsWithinOneBufferOfItsPlay) {
  constexpr int kBuffer = 256;
  AudioEngine engine(48000);
  OfflineAudioDevice device(engine, kBuffer, OfflineRecording::Keep);
  device.Start();
  engine.Play(test::ConstantClip(0.5f, 0.5f, 300), nullptr, 1.0f);
  device.AdvanceTo(0.1);
  const std::int64_t calls = engine.renderCalls();
  EXPECT_EQ(calls, 2) << "rendered beyond the clip's 300 frames";
  const double requested = 30.003;  // a frame's time, not on a buffer boundary
  for (double t = 0.1; t < requested; t += 1.0 / 60) device.AdvanceTo(t);
  device.AdvanceTo(requested);
  EXPECT_EQ(engine.renderCalls(), calls) << "mixed during the silence";

  const auto clip = test::RampClip(600);
  engine.Play(clip, nullptr, 1.0f);
  device.AdvanceTo(requested + 0.1);
  const auto& rec = device.recorded();
  ASSERT_EQ(rec.size(), static_cast<std::size_t>(device.framesPlayed()) * 2) << "the silence is recorded";
  std::size_t first = 300 * 2;
  while (first < rec.size() && rec[first] == 0.0f) ++first;
  ASSERT_LT(first, rec.size()) << "the sound never started";
  const auto startFrame = static_cast<std::int64_t>(first / 2);
  const auto requestFrame = static_cast<std::int64_t>(requested * 48000);
  EXPECT_EQ(startFrame % kBuffer, 0) << "not on a buffer boundary";
  EXPECT_LE(startFrame, requestFrame) << "started after the buffer its Play fell in";
  EXPECT_GT(startFrame, requestFrame - kBuffer) << "started a buffer or more before its Play";
  const auto samples = clip->StereoSamples();
  for (int i = 0; i < 600 * 2; ++i) ASSERT_EQ(rec[first + i], samples[i]) << "sample " << i;
}

struct WavCase {
  const char* label;
  WavSampleFormat format;
  int subtype;
  float tolerance;
};

void PrintTo(const WavCase& c, std::ostream* os) { *os << c.label; }

class OfflineAudioDeviceWavTest : public ::testing::TestWithParam<WavCase> {};

TEST_P(OfflineAudioDeviceWavTest, WritesTheRecordingAsAReadableStereoWav) {
  const WavCase& c = GetParam();
  AudioEngine engine(48000);
  OfflineAudioDevice device(engine, 128, OfflineRecording::Keep);
  device.Start();
  // Full scale on both sides (a clip driven into the limiter), then a ramp.
  engine.Play(test::ConstantClip(1.0f, -1.0f, 128), nullptr, 1.0f);
  device.AdvanceTo(128.0 / 48000);
  engine.Play(test::RampClip(256), nullptr, 1.0f);
  device.AdvanceTo(512.0 / 48000);
  ASSERT_EQ(device.recorded().size(), 512u * 2);

  test::TempDir dir;
  const std::string path = dir.File("take.wav");
  device.WriteWav(path, c.format);
  const test::SoundFile file = test::ReadSoundFile(path);
  EXPECT_EQ(file.channels, 2);
  EXPECT_EQ(file.rate, 48000);
  EXPECT_EQ(file.format, SF_FORMAT_WAV | c.subtype);
  ASSERT_EQ(file.samples.size(), device.recorded().size());
  for (std::size_t i = 0; i < file.samples.size(); ++i)
    ASSERT_NEAR(file.samples[i], device.recorded()[i], c.tolerance) << "sample " << i;
  // The limited full-scale start did not wrap to the other end.
  EXPECT_GT(file.samples[0], AudioLimiter::kThreshold);
  EXPECT_LT(file.samples[1], -AudioLimiter::kThreshold);
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same mix, kept and written at the end or streamed as it is rendered, gives the same file.
TEST_P(OfflineAudioDeviceWavTest, AStreamedWavIsByteForByteTheOneWrittenAtTheEnd) {
  const WavCase& c = GetParam();
  test::TempDir dir;
  const std::string kept = dir.File("kept.wav"), streamed = dir.File("streamed.wav");
  AudioEngine keptEngine(48000), streamedEngine(48000);
  OfflineAudioDevice keeping(keptEngine, 128, OfflineRecording::Keep);
  OfflineAudioDevice streaming(streamedEngine, 128);
  streaming.StreamWav(streamed, c.format);
  for (auto* device : {&keeping, &streaming}) {
    AudioEngine& engine = device == &keeping ? keptEngine : streamedEngine;
    device->Start();
    engine.Play(test::ConstantClip(1.0f, -1.0f, 300), nullptr, 1.0f);  // into the limiter
    device->AdvanceTo(0.01);
    engine.Play(test::RampClip(2000), nullptr, 1.0f);
    device->AdvanceTo(0.1);
  }
  keeping.WriteWav(kept, c.format);
  EXPECT_EQ(streaming.FinishWav(), 4736);  // 37 buffers of 128 frames
  const std::string bytes = FileBytes(streamed);
  EXPECT_GT(bytes.size(), 4736u * 4);
  EXPECT_TRUE(bytes == FileBytes(kept)) << "the streamed file differs from the one written whole";
}

INSTANTIATE_TEST_SUITE_P(Formats, OfflineAudioDeviceWavTest,
                         ::testing::Values(WavCase{"float", WavSampleFormat::Float32, SF_FORMAT_FLOAT, 0.0f},
                                           WavCase{"pcm16", WavSampleFormat::Pcm16, SF_FORMAT_PCM_16, 1.0f / 32768}),
                         [](const auto& info) { return std::string(info.param.label); });

// A streamed recording keeps nothing in memory but the render buffer, however long the run; one
// kept in memory grows with it (which is what the figure is there to show).
TEST(OfflineAudioDeviceTest, AStreamedRecordingHoldsNoMoreMemoryAsTheRunGrows) {
  test::TempDir dir;
  const std::string path = dir.File("long.wav");
  AudioEngine engine(48000);
  OfflineAudioDevice device(engine, 256);
  device.StreamWav(path, WavSampleFormat::Pcm16);
  device.Start();
  engine.Play(test::ConstantClip(0.5f, 0.5f, 48000), nullptr, 1.0f);
  device.AdvanceTo(1.0);
  const std::size_t held = device.bytesHeld();
  EXPECT_EQ(held, 256u * 2 * sizeof(float));
  device.AdvanceTo(30.0);
  EXPECT_EQ(device.bytesHeld(), held);
  EXPECT_EQ(device.FinishWav(), device.framesPlayed());
  EXPECT_EQ(static_cast<std::int64_t>(test::ReadSoundFile(path).samples.size()), device.framesPlayed() * 2);

  AudioEngine keptEngine(48000);
  OfflineAudioDevice keeping(keptEngine, 256, OfflineRecording::Keep);
  keeping.Start();
  keeping.AdvanceTo(1.0);
  const std::size_t keptAfterOneSecond = keeping.bytesHeld();
  keeping.AdvanceTo(30.0);
  EXPECT_GT(keeping.bytesHeld(), keptAfterOneSecond * 20);
}

// Past its size limit (4 GiB in a real run, 1000 frames here) a streamed recording ends with a
// complete header, says so in the log, and the device goes on rendering.
TEST(OfflineAudioDeviceTest, AStreamedRecordingEndsAtItsSizeLimitAndSaysSo) {
  test::TempDir dir;
  const std::string path = dir.File("capped.wav");
  AudioEngine engine(48000);
  OfflineAudioDevice device(engine, 256);
  device.StreamWav(path, WavSampleFormat::Pcm16, 1000 * 2 * 2);
  device.Start();
  engine.Play(test::RampClip(4800), nullptr, 1.0f);
  {
    testsupport::LogCapture log;
    device.AdvanceTo(0.1);
    EXPECT_TRUE(Log::Contains("WAV '" + path + "' reached its size limit of 4000 bytes of audio"));
  }
  EXPECT_EQ(device.framesPlayed(), 4608);
  EXPECT_EQ(device.FinishWav(), 1000);
  const test::SoundFile file = test::ReadSoundFile(path);
  ASSERT_EQ(file.samples.size(), 2000u);
  EXPECT_NEAR(file.samples[1998], 1000.0f / 4096, 1.0f / 32768);  // the 1000th frame of the ramp
  EXPECT_EQ(FileBytes(path).size(), 44u + 1000 * 4);              // the header's sizes match the data
}

TEST(OfflineAudioDeviceTest, WriteWavFailuresNameThePath) {
  test::TempDir dir;
  AudioEngine engine(48000);
  {
    OfflineAudioDevice recording(engine, 256, OfflineRecording::Keep);
    const std::string path = dir.File("no-such-folder/take.wav");
    try {
      recording.WriteWav(path);
      FAIL() << "expected AudioDeviceError";
    } catch (const AudioDeviceError& e) {
      EXPECT_THAT(e.what(), HasSubstr(path));
    }
  }
  {
    OfflineAudioDevice streaming(engine, 256);
    const std::string path = dir.File("no-such-folder/stream.wav");
    try {
      streaming.StreamWav(path, WavSampleFormat::Pcm16);
      FAIL() << "expected AudioDeviceError";
    } catch (const AudioDeviceError& e) {
      EXPECT_THAT(e.what(), HasSubstr(path));
    }
  }
  OfflineAudioDevice silent(engine, 256);
  silent.Start();
  silent.AdvanceTo(0.1);
  EXPECT_TRUE(silent.recorded().empty());
  const std::string path = dir.File("take.wav");
  try {
    silent.WriteWav(path);
    FAIL() << "expected AudioDeviceError";
  } catch (const AudioDeviceError& e) {
    EXPECT_THAT(e.what(), HasSubstr(path));
    EXPECT_THAT(e.what(), HasSubstr("not recording"));
  }
}

}  // namespace
}  // namespace engine
