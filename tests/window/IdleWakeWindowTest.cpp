// The real program asleep in a window: a change made on another thread reaches the screen in the
// frame it brings, though nothing looks for changes now and then. Under Xvfb the app falls asleep
// with nothing due but the end of its script (its debug log says so); then a control command plays
// an icon or toggles a favourite, a file is added to its --board folder, or an icon played while
// its clip is still decoding waits for the decode. Each time the log shows the change taken in and
// a frame presented before the loop sleeps again. Judged by the order of the app's log lines (only
// whole lines of the log it appends to), never by a time.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "XvfbFixture.h"
#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;
constexpr std::size_t kNone = std::string::npos;

// The first line at or after `from` that holds `text`, or kNone.
std::size_t Find(const Lines& lines, const std::string& text, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (lines[i].find(text) != std::string::npos) return i;
  return kNone;
}

// A sleep with nothing due but the script's long wait: the loop is idle, the board settled.
bool IdleSleep(const std::string& line) {
  static const std::regex sleep("loop: asleep until (an event|a deadline in ([0-9.]+) s)");
  std::smatch m;
  if (!std::regex_search(line, m, sleep)) return false;
  return !m[2].matched || std::stod(m[2]) > 60;
}

std::size_t FindIdle(const Lines& lines, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (IdleSleep(lines[i])) return i;
  return kNone;
}

// Frames presented after line `from` before the loop's next sleep (kNone: the log's end).
int PresentedBeforeSleep(const Lines& lines, std::size_t from) {
  const std::size_t sleep = Find(lines, "loop: asleep", from + 1);
  int presented = 0;
  for (std::size_t i = from + 1; i < std::min(sleep, lines.size()); ++i)
    if (lines[i].find("timing: frame presented") != std::string::npos) ++presented;
  return presented;
}

// A mono 440 Hz tone at 8 kHz: upsampled to the mixer's rate, a long one takes the decoder's worker
// a good while, and it must still be decoding well after it was played.
void WriteLongTone(const fs::path& file, double seconds) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
  // A second holds whole periods of the tone: the same block, second after second.
  std::vector<float> block(8000);
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = 0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 8000));
  for (long second = 0; second < static_cast<long>(seconds); ++second)
    sf_writef_float(out, block.data(), static_cast<sf_count_t>(block.size()));
  ASSERT_EQ(sf_close(out), 0);
}

class IdleWakeWindowTest : public windowtest::XvfbTest {
 protected:
  void SetUp() override {
    XvfbTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    data_ = dir_ / "data";
  }
  void TearDown() override {
    app_.reset();
    XvfbTest::TearDown();
  }

  testsupport::ChildOptions Options(std::vector<std::string> args, const std::string& name) const {
    testsupport::ChildOptions options;
    options.scratch = dir_;
    options.args = std::move(args);
    options.name = name;
    options.env = {{"DISPLAY", Display()}, {"SDL_AUDIODRIVER", "dummy"}};
    return options;
  }
  // The app in the window on `script`, with `extra` options; its log is its standard error.
  void StartApp(const std::string& script, std::vector<std::string> extra = {}) {
    std::ofstream(dir_ / "script.txt") << script;
    std::vector<std::string> args = {
        "--log-level", "debug",      "--seed",       "1",        "--ads-config",
        "none",        "--data-dir", data_.string(), "--script", (dir_ / "script.txt").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    app_.emplace(SOUNDBOARD_BINARY, Options(args, "app"));
    ASSERT_TRUE(app_->started()) << app_->error();
  }
  // A control command to the running app: its exit code, its output in `out`.
  int Command(const std::vector<std::string>& command, std::string* out = nullptr) {
    std::vector<std::string> args = {"--data-dir", data_.string()};
    args.insert(args.end(), command.begin(), command.end());
    testsupport::ChildProcess child(SOUNDBOARD_BINARY, Options(args, "command"));
    const int code = child.Wait(60);
    if (out) *out = child.out();
    return code;
  }
  // The whole lines of the app's log so far (a last line still being written is left out).
  Lines Log() const {
    const std::string text = testsupport::ReadWholeFile(dir_ / "app.err");
    Lines lines;
    std::istringstream in(text.substr(0, text.rfind('\n') + 1));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string LogText() const { return testsupport::ReadWholeFile(dir_ / "app.err"); }
  // Waits for the app to fall asleep idle after line `from`; that sleep's line, or kNone.
  std::size_t WaitForIdle(std::size_t from) {
    std::size_t idle = kNone;
    windowtest::WaitFor([&] { return (idle = FindIdle(Log(), from)) != kNone; }, 60);
    return idle;
  }
  // Waits for the line holding `text` after line `from`, and for the loop's next sleep after it
  // (what the change started has run its course); the line, or kNone.
  std::size_t WaitForHandled(const std::string& text, std::size_t from) {
    std::size_t at = kNone;
    windowtest::WaitFor(
        [&] {
          const Lines lines = Log();
          at = Find(lines, text, from);
          return at != kNone && Find(lines, "loop: asleep", at + 1) != kNone;
        },
        60);
    return at;
  }

  fs::path data_;
  std::optional<testsupport::ChildProcess> app_;
};

TEST_F(IdleWakeWindowTest, ControlCommandsReachTheScreenInTheFrameTheyBring) {
  StartApp("wait 0.3\ntap \"Continue\"\nwait 300\nquit\n");
  const std::size_t idle = WaitForIdle(0);
  ASSERT_NE(idle, kNone) << "the app never fell asleep idle:\n" << LogText();

  ASSERT_EQ(Command({"play", "boing"}), 0) << LogText();
  const std::size_t played = WaitForHandled("control: play boing", idle);
  ASSERT_NE(played, kNone) << "the command never reached the sleeping app:\n" << LogText();
  // The frame that ran the command showed the icon turning, and the spin went on frame by frame.
  EXPECT_GE(PresentedBeforeSleep(Log(), played), 2) << LogText();

  const std::size_t idleAgain = WaitForIdle(played);
  ASSERT_NE(idleAgain, kNone) << LogText();
  ASSERT_EQ(Command({"favourite", "boing"}), 0) << LogText();
  const std::size_t toggled = WaitForHandled("favourites save frame", idleAgain);
  ASSERT_NE(toggled, kNone) << "the favourite never reached the sleeping app:\n" << LogText();
  EXPECT_GE(PresentedBeforeSleep(Log(), toggled), 1) << "the favourite was not shown before the loop slept:\n"
                                                     << LogText();
}

TEST_F(IdleWakeWindowTest, AFileAddedAndAClipDecodedLateReachTheSleepingBoard) {
  const fs::path folder = dir_ / "Board";
  fs::create_directories(folder);
  fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", folder / "boing.wav");
  StartApp("wait 300\nquit\n", {"--board", folder.string()});
  const std::size_t idle = WaitForIdle(0);
  ASSERT_NE(idle, kNone) << "the app never fell asleep idle:\n" << LogText();

  // Written aside (a hidden name the board leaves out), then renamed in at once.
  WriteLongTone(folder / ".long.part", 480);
  fs::rename(folder / ".long.part", folder / "zz long.wav");
  const std::size_t listed = WaitForHandled("listed again", idle);
  ASSERT_NE(listed, kNone) << "the folder's change never reached the sleeping app:\n" << LogText();
  EXPECT_GE(PresentedBeforeSleep(Log(), listed), 1) << "the new icon was not shown before the loop slept:\n"
                                                    << LogText();
  std::string names;
  ASSERT_EQ(Command({"list", "--keys"}, &names), 0);
  EXPECT_NE(names.find("zz long.wav"), std::string::npos) << names;

  // Played at once, the long clip is still decoding: the spin ends, the loop sleeps, and the decode
  // finishing wakes it to start the sound.
  ASSERT_EQ(Command({"play", "zz long.wav"}), 0) << LogText();
  const std::size_t decoded = WaitForHandled("decoded; its waiting play starts now", listed);
  ASSERT_NE(decoded, kNone) << "the finished decode never reached the sleeping app:\n" << LogText();
  const Lines lines = Log();
  const std::size_t waiting = Find(lines, "zz long.wav' is still decoding", listed);
  ASSERT_NE(waiting, kNone) << "the clip was decoded before it was played: the test needs a longer one\n" << LogText();
  ASSERT_LT(waiting, decoded);
  EXPECT_NE(Find(lines, "loop: asleep", waiting), kNone);
  EXPECT_LT(Find(lines, "loop: asleep", waiting), decoded)
      << "the decode finished before the loop fell asleep: the test needs a longer clip\n"
      << LogText();
  EXPECT_NE(lines[decoded].find("zz long.wav"), std::string::npos) << lines[decoded];
}

}  // namespace
