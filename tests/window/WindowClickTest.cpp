// The real program in a real window: under Xvfb with SDL's disk audio driver (the mix goes to a
// file, in real time), a click on an icon made with xdotool, its press and release sent together
// while the app idles between two frames, is handled as a tap: its sound is in the mix. A
// screenshot shows the grid with three icons to a row, sized by the cell rule.
#include <gtest/gtest.h>

#include <SDL_image.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
  }
  return out;
}

bool Have(const char* program) { return !Capture(std::string("command -v ") + program).empty(); }

template <class F>
bool WaitFor(F&& condition, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

const json* FindPath(const json& node, const std::string& path) {
  if (node.value("path", "") == path) return &node;
  for (const auto& child : node["children"])
    if (const auto* found = FindPath(child, path)) return found;
  return nullptr;
}

class WindowClickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Have("Xvfb") || !Have("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    dir_ = fs::temp_directory_path() / ("soundboard-window-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    display_ = 100 + getpid() % 100;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(display_))) ++display_;
    xvfb_ = fork();
    if (xvfb_ == 0) {
      const std::string d = ":" + std::to_string(display_);
      freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", d.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    ASSERT_TRUE(WaitFor([&] { return fs::exists("/tmp/.X11-unix/X" + std::to_string(display_)); }, 10))
        << "Xvfb did not start";
  }
  void TearDown() override {
    if (app_ > 0) {
      kill(app_, SIGKILL);
      waitpid(app_, nullptr, 0);
    }
    if (xvfb_ > 0) {
      kill(xvfb_, SIGTERM);
      waitpid(xvfb_, nullptr, 0);
    }
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string Display() const { return ":" + std::to_string(display_); }
  std::string X(const std::string& args) { return Capture("DISPLAY=" + Display() + " xdotool " + args); }

  fs::path dir_;
  int display_ = 0;
  pid_t xvfb_ = -1;
  pid_t app_ = -1;
};

TEST_F(WindowClickTest, ClickOnAnIconIsATapAndTheScreenshotShowsTheGrid) {
  const auto script = dir_ / "window.txt";
  const auto layout = dir_ / "layout.json";
  const auto shot = dir_ / "grid.png";
  const auto log = dir_ / "app.log";
  const auto mix = dir_ / "mix.raw";
  // Real time in a window: the grid is up after 1 s; the click comes while the script waits.
  std::ofstream(script) << "wait 0.3\ntap \"Continue\"\nwait 1.0\ndump " << layout.string() << "\nwait 4.0\nscreenshot " << shot.string()
                        << "\nquit\n";
  app_ = fork();
  if (app_ == 0) {
    setenv("DISPLAY", Display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", mix.c_str(), 1);
    freopen(log.c_str(), "w", stdout);
    dup2(fileno(stdout), 2);
    execl(SOUNDBOARD_BINARY, SOUNDBOARD_BINARY, "--log-level", "debug", "--seed", "1", "--ads-config", "none",
          "--data-dir", dir_.c_str(), "--script", script.c_str(), nullptr);
    _exit(127);
  }
  ASSERT_TRUE(WaitFor([&] { return fs::exists(layout) && fs::file_size(layout) > 0; }, 30)) << "no layout dump";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto tree = json::parse(std::ifstream(layout));
  const json* boing = nullptr;
  for (const auto& root : tree["objects"])
    if (!boing) boing = FindPath(root, "MainUI/Viewport/Content/RowTemplate/boing");
  ASSERT_NE(boing, nullptr) << tree.dump().substr(0, 400);
  const float lx = boing->at("rect")[0].get<float>() + boing->at("rect")[2].get<float>() / 2;
  const float ly = boing->at("rect")[1].get<float>() + boing->at("rect")[3].get<float>() / 2;

  const std::string id = X("search --sync --onlyvisible --name '^Soundboard$' | head -n 1");
  ASSERT_FALSE(id.empty()) << "no window";
  const std::string window = id.substr(0, id.find('\n'));
  std::istringstream geometry(X("getwindowgeometry --shell " + window));
  int width = 0, height = 0;
  for (std::string line; std::getline(geometry, line);) {
    if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
  }
  ASSERT_GT(width, 0);
  // The emulated 1080 x 1920 screen is scaled to fit the window, centred.
  const double scale = std::min(width / 1080.0, height / 1920.0);
  const int wx = static_cast<int>(std::lround((width - 1080 * scale) / 2 + lx * scale));
  const int wy = static_cast<int>(std::lround((height - 1920 * scale) / 2 + ly * scale));
  X("mousemove --window " + window + " " + std::to_string(wx) + " " + std::to_string(wy));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  X("click --window " + window + " 1");

  int status = 0;
  ASSERT_TRUE(WaitFor([&] { return waitpid(app_, &status, WNOHANG) == app_; }, 40)) << "the app did not quit";
  app_ = -1;
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text.str();
  EXPECT_NE(text.str().find("plays"), std::string::npos) << "the click did not play a sound:\n" << text.str();
  EXPECT_NE(text.str().find("clips/boing"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("timing: first sound at"), std::string::npos) << "no voice started:\n" << text.str();
  // The mix (48 kHz stereo float; an idle device may write nothing while silent) holds the tap's
  // sound: nothing else plays on this board.
  std::ifstream raw(mix, std::ios::binary);
  std::vector<float> samples;
  for (float v; raw.read(reinterpret_cast<char*>(&v), sizeof v);) samples.push_back(v);
  ASSERT_FALSE(samples.empty()) << "the disk audio driver wrote nothing";
  float peak = 0;
  for (float v : samples) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.05f) << "the click's sound is not in the mix";

  // The screenshot: rows of three icons of one 240-unit cell (1080 px at 420 dpi), drawn over
  // the background; between neighbours only background.
  SDL_Surface* loaded = IMG_Load(shot.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  ASSERT_EQ(image->w, 1080);
  ASSERT_EQ(image->h, 1920);
  auto pixel = [&](int x, int y) {
    const auto* p = static_cast<const Uint8*>(image->pixels) + y * image->pitch + x * 4;
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  const auto background = pixel(20, 1900);
  auto differs = [&](std::array<int, 3> c) {
    return std::abs(c[0] - background[0]) + std::abs(c[1] - background[1]) + std::abs(c[2] - background[2]) > 60;
  };
  const json* content = nullptr;
  for (const auto& root : tree["objects"])
    if (!content) content = FindPath(root, "MainUI/Viewport/Content");
  ASSERT_NE(content, nullptr);
  ASSERT_EQ(content->at("children").size(), 6u);
  for (const auto& row : content->at("children")) {
    ASSERT_EQ(row["children"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& r = row["children"][i]["rect"];
      EXPECT_FLOAT_EQ(r[2].get<float>(), 240.0f);
      EXPECT_FLOAT_EQ(r[3].get<float>(), 240.0f);
      // The icon's picture sits in the upper part of its cell.
      const int cx = static_cast<int>(r[0].get<float>() + 120), cy = static_cast<int>(r[1].get<float>() + 100);
      EXPECT_TRUE(differs(pixel(cx, cy))) << row["children"][i]["name"];
      if (i > 0) {
        const auto& prev = row["children"][i - 1]["rect"];
        const int gapX = static_cast<int>((prev[0].get<float>() + prev[2].get<float>() + r[0].get<float>()) / 2);
        EXPECT_FALSE(differs(pixel(gapX, cy))) << "no gap before " << row["children"][i]["name"];
      }
    }
  }
  SDL_FreeSurface(image);
}

}  // namespace

namespace {

// A board made from a folder names its window after the folder; the built-in board's window keeps
// its own title (the test above finds it by that title).
TEST_F(WindowClickTest, AFolderBoardsWindowIsTitledWithTheFoldersName) {
  const auto folder = dir_ / "Party Sounds";
  fs::create_directories(folder);
  fs::copy_file(fs::path(SOUNDBOARD_GENERATED_DIR) / "clips" / "boing.wav", folder / "boing.wav");
  const auto script = dir_ / "title.txt";
  std::ofstream(script) << "wait 10\nquit\n";
  app_ = fork();
  if (app_ == 0) {
    setenv("DISPLAY", Display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    freopen((dir_ / "title.log").c_str(), "w", stdout);
    dup2(fileno(stdout), 2);
    execl(SOUNDBOARD_BINARY, SOUNDBOARD_BINARY, "--ads-config", "none", "--data-dir", (dir_ / "data").c_str(),
          "--script", script.c_str(), "--board", folder.c_str(), nullptr);
    _exit(127);
  }
  // The dash between the two names is matched by ".+": xdotool's pattern may not take UTF-8.
  const std::string id = Capture("DISPLAY=" + Display() + " timeout 30 xdotool search --sync --name '^Party Sounds .+ Soundboard$'");
  std::stringstream log;
  log << std::ifstream(dir_ / "title.log").rdbuf();
  ASSERT_FALSE(id.empty()) << "no window titled after the folder:\n" << log.str();
  EXPECT_EQ(X("getwindowname " + id.substr(0, id.find('\n'))), "Party Sounds \u2014 Soundboard\n");
}

}  // namespace
