// End to end: a headless board runs a script that waits for a command, and other processes talk to
// it through `soundboard play/list/...`: the played sound is in the board's WAV, bad input on its
// socket leaves it running and answering, the exit codes tell an unknown name (2) from no board
// (1), a second start with an option the board cannot take over (--headless) is still refused, and
// a board killed outright leaves a socket that the next one replaces.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <memory>

#include "E2eSupport.h"
#include "support/SoundFolder.h"

namespace fs = std::filesystem;

namespace {

using e2e::WaitFor;

// A connection that sends what the real client never would.
class Raw {
 public:
  explicit Raw(const fs::path& socket) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  ~Raw() { close(fd_); }
  void Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;  // the board closed on us, as it may
      sent += static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
};

// The board and the commands run as one made-up user, so that the commands find the board's
// socket in that user's runtime folder; a short scratch folder keeps the socket's path short.
class ControlEndToEndTest : public ::testing::Test {
 protected:
  // Starts a headless board on the data folder with `script`, its output in app.log.
  void StartBoard(const std::string& script, const std::string& extra = "") {
    std::ofstream(dir_ / "script.txt") << script;
    app_ = e2e::Start(dir_,
                      "--headless --seed 1 --ads-config none --data-dir " + data().string() + " --script " +
                          (dir_ / "script.txt").string() + " " + extra,
                      "app");
  }
  // Waits until the board answers `list`.
  bool BoardAnswers() {
    return WaitFor([&] { return Command("list").exitCode == 0; }, 30);
  }
  int WaitForBoardToEnd() { return app_->Wait(60); }
  e2e::RunResult Command(const std::string& args) {
    return e2e::Run(dir_, "--data-dir " + data().string() + " " + args);
  }
  std::string Log() { return app_->out(); }
  // The one socket in the runtime folder.
  fs::path Socket() {
    for (const auto& entry : fs::directory_iterator(testsupport::UserFolders(dir_).runtime / "soundboard"))
      return entry.path();
    return {};
  }
  fs::path data() const { return dir_ / "data"; }

  testsupport::TempDir scratch_{testsupport::TempName::Short};
  fs::path dir_ = scratch_.path();
  std::unique_ptr<testsupport::ChildProcess> app_;
};

TEST_F(ControlEndToEndTest, APlayFromAnotherProcessIsInTheWavAndBadInputLeavesTheBoardAnswering) {
  const auto wav = dir_ / "out.wav";
  StartBoard("wait 0.3\ntap \"Continue\"\nawait-command 120\nwait 1.5\nquit\n", "--audio-out " + wav.string());
  ASSERT_TRUE(BoardAnswers()) << Log();
  EXPECT_NE(Command("list").output.find("boing\n"), std::string::npos);

  const auto unknown = Command("play nosuch");
  EXPECT_EQ(unknown.exitCode, 2) << unknown.output;
  EXPECT_NE(unknown.output.find("nosuch"), std::string::npos) << unknown.output;
  const auto second = e2e::Run(dir_, "--headless --data-dir " + data().string());
  EXPECT_EQ(second.exitCode, 1) << second.output;
  EXPECT_NE(second.output.find("in use"), std::string::npos) << second.output;

  // Clients that hang stay connected to the end; the board must neither wait for them nor fall over.
  std::vector<std::unique_ptr<Raw>> hanging;
  const struct {
    const char* what;
    std::string bytes;
    int connections;
  } bad[] = {
      {"garbage", "\x1b[2J\xff\xfe\x01 rm -rf ~\n", 1},
      {"a line a megabyte long", std::string(1 << 20, 'x'), 1},
      {"an endless name", "play " + std::string(200000, 'b') + "\n", 1},
      {"half a line, then the close", "play boi", 1},
      {"a NUL in a command", std::string("stop-all\0\n", 10), 1},
      {"connects and says nothing", "", 1},
      {"a flood of connections that hang", "pl", 200},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.what);
    for (int i = 0; i < c.connections; ++i) {
      auto raw = std::make_unique<Raw>(Socket());
      raw->Send(c.bytes);
      if (c.bytes.empty() || c.connections > 1) hanging.push_back(std::move(raw));
    }
    const auto list = Command("list");
    ASSERT_EQ(list.exitCode, 0) << list.output << Log();
  }

  const auto play = Command("play boing");
  ASSERT_EQ(play.exitCode, 0) << play.output;
  EXPECT_EQ(WaitForBoardToEnd(), 0) << Log();

  // The last 1.5 s of the run (and the frame or two that end it) begin with the command's play:
  // the boing is there, and the moments before it were silent.
  const auto mix = e2e::ReadWav(wav.string());
  ASSERT_GT(mix.rate, 0);
  const std::size_t frames = mix.samples.size() / mix.channels;
  const auto tail = static_cast<std::size_t>(1.6 * mix.rate);
  ASSERT_GT(frames, tail + mix.rate / 2);
  const auto peak = [&](std::size_t from, std::size_t to) {
    float p = 0;
    for (std::size_t i = from * mix.channels; i < to * mix.channels; ++i) p = std::max(p, std::abs(mix.samples[i]));
    return p;
  };
  EXPECT_LT(peak(frames - tail - mix.rate / 2, frames - tail), 0.001f);
  EXPECT_GT(peak(frames - tail, frames), 0.05f) << "the played sound is not in the WAV";

  const auto after = Command("play boing");
  EXPECT_EQ(after.exitCode, 1) << after.output;
  EXPECT_NE(after.output.find("no soundboard is running on the data folder " + data().string()), std::string::npos)
      << after.output;
}

TEST_F(ControlEndToEndTest, ABoardKilledOutrightLeavesASocketTheNextOneReplaces) {
  StartBoard("wait 0.3\ntap \"Continue\"\nawait-command 120\nquit\n");
  ASSERT_TRUE(BoardAnswers()) << Log();
  const auto socket = Socket();
  app_->Kill();
  ASSERT_TRUE(fs::exists(socket)) << "the killed board's socket is left behind";

  const auto stale = Command("favourite boing");
  EXPECT_EQ(stale.exitCode, 1) << stale.output;
  EXPECT_NE(stale.output.find("no soundboard is running"), std::string::npos) << stale.output;

  StartBoard("wait 0.3\nawait-command 120\nquit\n");
  ASSERT_TRUE(BoardAnswers()) << Log();
  const auto favourite = Command("favourite boing");
  EXPECT_EQ(favourite.exitCode, 0) << favourite.output;
  EXPECT_EQ(favourite.output, "boing added to favs\n");
  EXPECT_EQ(WaitForBoardToEnd(), 0) << Log();
  EXPECT_FALSE(fs::exists(socket)) << "a board that ends removes its socket";
}

// A folder board whose tabs share a label, through the `soundboard` command: `list` prints the
// labels and `list --keys` the keys, a shared label is exit code 2 naming both keys, and `stop`
// takes a label.
TEST_F(ControlEndToEndTest, AFolderBoardsIconsAnswerToTheirLabelsAndKeys) {
  const auto folder = dir_ / "sounds";
  fs::create_directories(folder / "Drums");
  fs::create_directories(folder / "Live");
  testsupport::WriteTone(folder / "snare.wav", testsupport::kWav);
  testsupport::WriteTone(folder / "Drums" / "kick.wav", testsupport::kWav);
  testsupport::WriteTone(folder / "Live" / "kick.wav", testsupport::kWav);
  StartBoard("wait 0.3\ntap \"Continue\"\nawait-command 120\nquit\n", "--board " + folder.string());
  ASSERT_TRUE(BoardAnswers()) << Log();
  EXPECT_EQ(Command("list").output, "snare\nkick\nkick\n");
  EXPECT_EQ(Command("list --keys").output, "snare.wav\nDrums|kick.wav\nLive|kick.wav\n");
  for (const char* verb : {"play", "stop", "favourite"}) {
    SCOPED_TRACE(verb);
    const auto shared = Command(std::string(verb) + " kick");
    EXPECT_EQ(shared.exitCode, 2) << shared.output;
    EXPECT_NE(shared.output.find("Drums|kick.wav, Live|kick.wav"), std::string::npos) << shared.output;
  }
  const auto stop = Command("stop snare");
  EXPECT_EQ(stop.exitCode, 0) << stop.output;
  EXPECT_EQ(WaitForBoardToEnd(), 0) << Log();
}

}  // namespace
