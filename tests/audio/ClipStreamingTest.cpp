// Tests of how a play reads its clip past the head: streamed from the file (long clips) or from the
// clip cache (short ones), the same as the whole clip decoded at once; the head sounding while the
// stream worker is held; a starved stream's silence, its one log line and its end at the clip's
// length; and the cache's cap over an hour of random taps.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/OfflineAudioDevice.h"
#include "support/LogCapture.h"
#include "tests/audio/AudioTestSupport.h"

namespace engine {
namespace {

using test::TempDir;
using test::WriteSoundFile;

// A file of `seconds` whose sound changes all along it (a sweep, the sides apart), so that a frame
// out of place shows. Opened and its head decoded, as a board opens its clips.
std::shared_ptr<AudioClip> SweepClip(TempDir& dir, const std::string& name, double seconds, int channels, int rate,
                                     int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  const auto frames = static_cast<int>(seconds * rate);
  std::vector<float> pcm;
  pcm.reserve(static_cast<std::size_t>(frames) * channels);
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double tone = std::sin(2 * std::numbers::pi * (200.0 + 40.0 * t) * t);
    pcm.push_back(static_cast<float>(0.5 * tone));
    if (channels == 2) pcm.push_back(static_cast<float>(-0.25 * tone + 0.1 * std::sin(t)));
  }
  const std::string path = dir.File(name);
  WriteSoundFile(path, pcm, channels, rate, format);
  auto clip = AudioClip::Open(path, 48000);
  clip->Decode();
  EXPECT_TRUE(clip->ready()) << clip->error();
  return clip;
}

std::vector<float> RecordedFrom(const OfflineAudioDevice& device, std::int64_t frame) {
  const auto& rec = device.recorded();
  return {rec.begin() + frame * 2, rec.end()};
}

int LinesWith(const std::string& text) {
  int n = 0;
  for (const auto& line : Log::Captured())
    if (line.text.find(text) != std::string::npos) ++n;
  return n;
}

struct WholeCase {
  const char* label;
  double seconds;
  int channels;
  int rate;
  bool streamed;
};

// Played one after another through the offline device, each clip sounds sample for sample as its
// whole decode (the limiter stays out: the sweeps are below its threshold), however it was read.
TEST(ClipStreamingTest, EachClipPlaysTheSameStreamedOrCachedAsDecodedWhole) {
  const WholeCase cases[] = {
      {"mono 44100 Hz, streamed", 24.0, 1, 44100, true},
      {"stereo 48000 Hz, streamed", 21.0, 2, 48000, true},
      {"stereo 22050 Hz, read into the cache", 3.0, 2, 22050, false},
  };
  TempDir dir;
  AudioEngine engine(48000);
  engine.SetUndecodedClips(UndecodedClips::Wait);
  OfflineAudioDevice device(engine, 512, OfflineRecording::Keep);
  device.Start();
  double t = 0.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto clip =
        SweepClip(dir, std::string("sweep") + std::to_string(c.rate) + ".wav", c.seconds, c.channels, c.rate);
    ASSERT_EQ(clip->streamed(), c.streamed);
    ASSERT_FALSE(clip->whole());
    const std::int64_t from = device.framesPlayed();
    const VoiceId id = engine.Play(clip, nullptr, 1.0f);
    t += clip->length() + 0.05;
    for (double step = static_cast<double>(from) / 48000; step < t; step += 1.0 / 60) device.AdvanceTo(step);
    device.AdvanceTo(t);
    EXPECT_FALSE(engine.IsPlaying(id));
    const auto played = RecordedFrom(device, from);
    const auto whole = clip->StereoSamples();
    ASSERT_GE(played.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(played[i], whole[i]) << "sample " << i;
    for (std::size_t i = whole.size(); i < played.size(); ++i) ASSERT_EQ(played[i], 0.0f) << "past the end, " << i;
    engine.ReleaseFinishedVoices();
  }
  EXPECT_EQ(engine.clipCache().entries(), 1u) << "only the short clip is cached";
}

// With the stream worker held, a tap on a clip nothing has read yet sounds its head in the first
// buffer after the play; the rest, which cannot arrive, is silence, said once in the log, and the
// play still ends at the clip's length. Released, the next play is whole again.
TEST(ClipStreamingTest, AStarvedPlaySoundsItsHeadThenSilenceLogsOnceAndEndsAtTheClipsLength) {
  constexpr int kBuffer = 256;
  const struct {
    const char* label;
    double seconds;
  } cases[] = {{"short clip, cache fill held", 2.0}, {"long clip, stream held", 20.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    testsupport::LogCapture log;
    AudioEngine engine(48000);  // a real device's policy: nothing waits
    OfflineAudioDevice device(engine, kBuffer, OfflineRecording::Keep);
    device.Start();
    const auto clip = SweepClip(dir, "tap.wav", c.seconds, 2, 48000);
    const auto whole = clip->StereoSamples();
    const std::int64_t head = clip->head()->frames;
    engine.HoldStreams();
    device.AdvanceTo(0.01);
    const std::int64_t from = device.framesPlayed();
    const VoiceId id = engine.Play(clip, nullptr, 1.0f);
    device.AdvanceTo(0.01 + static_cast<double>(kBuffer) / 48000);
    const auto first = RecordedFrom(device, from);
    ASSERT_EQ(first.size(), static_cast<std::size_t>(kBuffer) * 2);
    for (int i = 0; i < kBuffer * 2; ++i) ASSERT_EQ(first[i], whole[i]) << "first buffer, sample " << i;

    // Past the head nothing has come: silence, told once however long it lasts.
    std::int64_t endFrame = -1;
    for (int frame = 1; frame < static_cast<int>((c.seconds + 0.1) * 60); ++frame) {
      device.AdvanceTo(0.01 + frame / 60.0);
      engine.ReleaseFinishedVoices();
      if (endFrame < 0 && !engine.IsPlaying(id)) endFrame = device.framesPlayed();
    }
    const auto played = RecordedFrom(device, from);
    for (std::int64_t i = 0; i < head * 2; ++i) ASSERT_EQ(played[i], whole[i]) << "head, sample " << i;
    for (std::size_t i = static_cast<std::size_t>(head) * 2; i < played.size(); ++i)
      ASSERT_EQ(played[i], 0.0f) << "after the head, sample " << i;
    EXPECT_EQ(LinesWith("'" + clip->name() + "' was not read from its file in time"), 1);
    // It ends in the buffer that holds the clip's last frame.
    ASSERT_GE(endFrame, 0) << "never ended";
    EXPECT_GE(endFrame - from, clip->frames());
    EXPECT_LT(endFrame - from, clip->frames() + kBuffer + 48000 / 60);

    engine.ResumeStreams();
    engine.SetUndecodedClips(UndecodedClips::Wait);
    const std::int64_t again = device.framesPlayed();
    engine.Play(clip, nullptr, 1.0f);
    device.AdvanceTo(static_cast<double>(again) / 48000 + c.seconds + 0.05);
    const auto replayed = RecordedFrom(device, again);
    ASSERT_GE(replayed.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(replayed[i], whole[i]) << "after resume, sample " << i;
    EXPECT_EQ(LinesWith("was not read from its file in time"), 1) << "the whole play is not starved";
  }
}

// An hour of game time of random taps on a board of short clips whose whole would not fit: the
// cache never holds more than its cap, every tap plays to its end without a gap, and the least
// recently played make room.
TEST(ClipStreamingTest, TheCacheCapHoldsOverAnHourOfRandomTaps) {
  constexpr int kClips = 60;
  constexpr std::size_t kCap = 1u << 20;  // 1 MiB: about 9 of the clips, at 115 KB each
  TempDir dir;
  std::vector<std::shared_ptr<AudioClip>> clips;
  for (int i = 0; i < kClips; ++i) {
    std::vector<float> pcm(static_cast<std::size_t>(48000 * 0.6) * 2, 0.1f * static_cast<float>(i % 7 + 1) / 7);
    const std::string path = dir.File("clip" + std::to_string(i) + ".wav");
    WriteSoundFile(path, pcm, 2, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    clips.push_back(AudioClip::Open(path, 48000));
    clips.back()->Decode();
  }
  testsupport::LogCapture log;
  AudioEngine engine(48000, 16);
  engine.SetUndecodedClips(UndecodedClips::Wait);
  engine.SetClipCacheBytes(kCap);
  OfflineAudioDevice device(engine, 4096);
  device.Start();
  std::mt19937 draw(20270102);
  std::uniform_int_distribution<int> pick(0, kClips - 1);
  std::uniform_real_distribution<double> pause(0.05, 2.5);
  std::size_t most = 0;
  int taps = 0;
  std::vector<VoiceId> playing;
  for (double t = 0.0; t < 3600.0; t += pause(draw), ++taps) {
    device.AdvanceTo(t);
    engine.ReleaseFinishedVoices();
    std::erase_if(playing, [&](VoiceId id) { return !engine.IsPlaying(id); });
    if (playing.size() >= 12) continue;  // the board's channel pool keeps it to a few at once
    const VoiceId id = engine.Play(clips[static_cast<std::size_t>(pick(draw))], nullptr, 0.5f);
    ASSERT_NE(id, kNoVoice) << "tap " << taps;
    playing.push_back(id);
    most = std::max(most, engine.clipCache().bytes());
    ASSERT_LE(engine.clipCache().bytes(), kCap) << "tap " << taps << " at " << t << " s";
  }
  EXPECT_GT(most, kCap / 2) << "the cache was barely used";
  EXPECT_GT(taps, 2000);
  EXPECT_EQ(LinesWith("was not read from its file in time"), 0);
}

// The heads of a board's clips are bounded: once they hold their budget, the clips opened after
// keep a shorter head, so that 20,000 files cost at most 240 MB of heads; a clip that goes gives
// its head's bytes back.
TEST(ClipStreamingTest, HeadsPastTheirBudgetAreShorter) {
  TempDir dir;
  const std::string path = dir.File("stereo.wav");
  WriteSoundFile(path, std::vector<float>(48000 * 2, 0.25f), 2, 48000, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
  const std::size_t before = AudioClip::headBytes();
  const auto full = static_cast<std::int64_t>(AudioClip::kHeadSeconds * 48000);
  const auto shortHead = static_cast<std::int64_t>(AudioClip::kShortHeadSeconds * 48000);
  std::vector<std::shared_ptr<AudioClip>> clips;
  while (AudioClip::headBytes() + static_cast<std::size_t>(full) * 4 <= AudioClip::kHeadBudgetBytes) {
    clips.push_back(AudioClip::Open(path, 48000));
    clips.back()->Decode();
    ASSERT_EQ(clips.back()->head()->frames, full);
  }
  for (int i = 0; i < 3; ++i) {
    clips.push_back(AudioClip::Open(path, 48000));
    clips.back()->Decode();
    EXPECT_EQ(clips.back()->head()->frames, shortHead);
  }
  EXPECT_LE(AudioClip::headBytes(), AudioClip::kHeadBudgetBytes + 3 * static_cast<std::size_t>(shortHead) * 4);
  clips.clear();
  EXPECT_EQ(AudioClip::headBytes(), before);
}

}  // namespace
}  // namespace engine
