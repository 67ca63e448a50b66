// The soundboard binary end to end (a child process per case, the made-up user of the test's
// scratch folder, working in it): exit codes, what it prints, the WAV and the scene dump it writes. Also the mode
// plan that picks headless, demo script and audio file from the command line and the display.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/platform/DataFolderLock.h"
#include "main/Program.h"
#include "support/ChildProcess.h"
#include "support/SoundFolder.h"
#include "support/TempDir.h"
#include "support/TestInChild.h"
#include "support/WaitFor.h"

namespace soundboard {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(SOUNDBOARD_TEST_SOURCE_DIR) + "/fixtures";

using testsupport::ReadWholeFile;

class BinaryTest : public ::testing::Test {
 protected:
  // Runs the binary to its end as the made-up user of `dir`, in `dir`, with `env` over the user's
  // environment (a value sets, none removes).
  testsupport::ChildRun Run(const std::vector<std::string>& args,
                            const std::map<std::string, std::optional<std::string>>& env = {}) {
    testsupport::ChildOptions options;
    options.scratch = dir;
    options.args = args;
    options.env = env;
    auto run = testsupport::RunChild(SOUNDBOARD_BINARY, options, 300);
    if (run.exitCode == -1) ADD_FAILURE() << "the binary " << run.status;
    return run;
  }

  std::vector<std::string> Headless(const std::string& script) {
    return {"--headless",
            "--scene",
            kFixtures + "/plain.json",
            "--script",
            kFixtures + "/scripts/" + script,
            "--data-dir",
            (dir / "data").string()};
  }

  // A 16-bit stereo WAV with some audio frames.
  static void ExpectPcm16Wav(const fs::path& file) {
    const std::string bytes = ReadWholeFile(file);
    ASSERT_GT(bytes.size(), 44u) << file;
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    EXPECT_EQ(static_cast<unsigned char>(bytes[22]), 2u);   // channels
    EXPECT_EQ(static_cast<unsigned char>(bytes[34]), 16u);  // bits per sample
  }

  testsupport::TempDir scratch_;
  fs::path dir = scratch_.path();
};

TEST_F(BinaryTest, VersionAndBadOption) {
  auto version = Run({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "soundboard 1.0.0\n");

  // The parser's message has to arrive on standard error, with its exit code as that of the
  // process.
  auto bad = Run({"--device", "watch"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("--device: expected phone, tablet or WxH@DPI"), std::string::npos) << bad.err;
}

TEST_F(BinaryTest, ScriptedRunWritesAudioAndDumpAndQuits) {
  auto args = Headless("good.txt");
  const auto wav = dir / "out" / "run.wav";
  args.insert(args.end(),
              {"--audio-out", wav.string(), "--screenshot", "end.png", "--seed", "7", "--device", "tablet"});
  const auto run = Run(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "Wrote the audio of this run to " + wav.string() + "\n");
  ExpectPcm16Wav(wav);
  // The script's screenshot step and the one at the end, both PNGs in the working folder.
  for (const char* shot : {"shot.png", "end.png"}) EXPECT_EQ(ReadWholeFile(dir / shot).substr(0, 4), "\x89PNG") << shot;
  EXPECT_TRUE(fs::exists(dir / "data" / "preferences.db"));

  // The dump was written to the run's working folder, with the tablet's screen as the canvas.
  const auto dump = nlohmann::json::parse(ReadWholeFile(dir / "scene.json"));
  ASSERT_EQ(dump["objects"].size(), 2u);
  EXPECT_EQ(dump["objects"][1]["name"], "Board");
  EXPECT_EQ(dump["objects"][1]["rect"], nlohmann::json::array({0, 0, 1536, 2048}));
}

struct FailureCase {
  const char* what;
  std::vector<std::string> args;  // after --headless --data-dir
  int exitCode;
  std::string err;  // fragment of standard error
};

TEST_F(BinaryTest, FailuresExitWithTheirCodeAndMessage) {
  const auto endless = (dir / "endless.txt").string();
  std::ofstream(endless) << "wait 0.5\nwait 1e12\n";
  const auto badAds = (dir / "ads.json").string();
  std::ofstream(badAds) << R"({"formats": {"banner": {"fill": 2}}})";
  const auto badServices = (dir / "services.json").string();
  std::ofstream(badServices) << R"({"timeoutSeconds": 0})";
  const std::vector<FailureCase> cases = {
      {"bad script line",
       {"--scene", kFixtures + "/plain.json", "--script", kFixtures + "/scripts/bad.txt"},
       2,
       "script " + kFixtures + "/scripts/bad.txt line 4: unknown command 'jump'"},
      {"missing script",
       {"--scene", kFixtures + "/plain.json", "--script", "nowhere.txt"},
       2,
       "script nowhere.txt: cannot be read"},
      {"wait beyond a day",
       {"--scene", kFixtures + "/plain.json", "--script", endless},
       2,
       "script " + endless + " line 2: wait: at most 86400 seconds"},
      {"script folder",
       {"--scene", kFixtures + "/plain.json", "--script", kFixtures},
       2,
       "script " + kFixtures + ": is a folder, not a script file"},
      {"failed expectation",
       {"--scene", kFixtures + "/plain.json", "--script", kFixtures + "/scripts/fails.txt"},
       3,
       "line 3: expect \"Nope\" failed: no visible text contains it (visible texts: \"Play\", \"Ready\")"},
      {"missing scene", {"--scene", "no-such-board"}, 1, "scene \"no-such-board\" not found"},
      {"scene folder", {"--scene", kFixtures}, 1, "scene " + kFixtures + " is a folder, not a scene file"},
      {"bad ad settings",
       {"--scene", kFixtures + "/plain.json", "--ads-config", badAds},
       1,
       "--ads-config: ad network settings " + badAds + ": \"formats.banner.fill\": expected"},
      {"missing ad settings",
       {"--scene", kFixtures + "/plain.json", "--ads-config", "nowhere.json"},
       1,
       "ad network settings nowhere.json: cannot be read"},
      {"bad services settings",
       {"--scene", kFixtures + "/plain.json", "--services-config", badServices},
       1,
       "--services-config: services settings " + badServices + ": \"timeoutSeconds\": expected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--headless", "--data-dir", (dir / "data").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = Run(args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    // A bad script is refused before anything is built, the data folder included.
    if (c.exitCode == 2) {
      EXPECT_FALSE(fs::exists(dir / "data"));
    }
  }
}

// The holder is this test in a child process: it takes the data folder's lock, says so, and waits
// to be killed.
constexpr const char* kLockedFolder = "SOUNDBOARD_TEST_LOCKED_FOLDER";

// --no-ads and "ads": false in the settings file both make a run without ads: taps skip the draw.
TEST_F(BinaryTest, ARunWithoutAdsSkipsTheDrawOfEveryTap) {
  struct NoAdsCase {
    const char* what;
    std::vector<std::string> args;
    const char* settings;  // the settings file's text, or none
    bool withoutAds;
  };
  const NoAdsCase kCases[] = {
      {"--no-ads", {"--no-ads"}, nullptr, true},
      {"settings file", {}, R"({"ads": false})", true},
      {"with ads", {}, R"({"ads": true})", false},
  };
  {
    std::ofstream script(dir / "taps.txt");
    script << "wait 0.2\ntap \"Continue\"\nwait 0.5\ntap boing\nwait 0.3\ntap laser\nquit\n";
  }
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto config = dir / c.what;
    if (c.settings) {
      fs::create_directories(config / "soundboard");
      std::ofstream(config / "soundboard" / "settings.json") << c.settings;
    }
    std::vector<std::string> args{"--headless",
                                  "--seed",
                                  "1",
                                  "--script",
                                  (dir / "taps.txt").string(),
                                  "--data-dir",
                                  (dir / c.what / "data").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = Run(args, {{"XDG_CONFIG_HOME", config.string()}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err.find("this run is without ads: the interstitial draw is skipped") != std::string::npos,
              c.withoutAds)
        << run.err;
  }
}

TEST_F(BinaryTest, ADataFolderInUseRefusesASecondStartUntilItsHolderDies) {
  if (testsupport::InTestChild()) {
    const engine::DataFolderLock lock(std::getenv(kLockedFolder));
    std::cout << "locked" << std::endl;
    for (;;) pause();
  }
  const auto data = dir / "data";
  fs::create_directories(data);
  const auto holder = testsupport::StartTestInChild(dir / "holder", {{kLockedFolder, data.string()}});
  ASSERT_TRUE(
      testsupport::WaitFor([&] { return holder->out().find("locked\n") != std::string::npos || holder->Ended(); }, 60));
  ASSERT_FALSE(holder->Ended()) << holder->Describe() << ":\n" << holder->out();
  const std::vector<std::string> args = {
      "--headless", "--scene", kFixtures + "/plain.json", "--data-dir", data.string(), "--log-level", "off"};
  const auto refused = Run(args);
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  EXPECT_NE(refused.err.find("data folder " + data.string() + " is in use by another running soundboard (process " +
                             std::to_string(holder->pid()) + ")"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(data / "preferences.db")) << "the store was opened";
  // A start a board could take over finds none listening there: it says so and ends, unanswered.
  const auto plain = Run({"--data-dir", data.string(), "--log-level", "off"});
  EXPECT_EQ(plain.exitCode, 1) << plain.err;
  EXPECT_NE(plain.err.find("but no board answers on its control socket"), std::string::npos) << plain.err;
  EXPECT_FALSE(fs::exists(data / "preferences.db")) << "the store was opened";

  // Killed, the holder leaves its lock file behind but not its lock.
  holder->Kill();
  const auto started = Run(args);
  EXPECT_EQ(started.exitCode, 0) << started.err;
  EXPECT_TRUE(fs::exists(data / "preferences.db"));
}

TEST_F(BinaryTest, HeadlessWithoutScriptRunsAndEnds) {
  const auto run = Run({"--headless", "--scene", kFixtures + "/plain.json", "--log-level", "off"},
                       {{"XDG_DATA_HOME", std::nullopt}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  // Without --data-dir the data folder is the XDG default under HOME.
  EXPECT_TRUE(fs::exists(dir / "home" / ".local" / "share" / "soundboard" / "preferences.db"));
}

TEST_F(BinaryTest, WithoutDisplayRunsHeadlessAndWritesTheDefaultAudio) {
  const auto run = Run({"--scene", kFixtures + "/plain.json", "--script", kFixtures + "/scripts/good.txt"},
                       {{"XDG_CACHE_HOME", (dir / "cache").string()}, {"XDG_DATA_HOME", (dir / "xdgdata").string()}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto wav = dir / "cache" / "soundboard" / "demo.wav";
  EXPECT_EQ(run.out,
            "No display found: running the default board headless with the demo script.\n"
            "Wrote the audio of this run to " +
                wav.string() + "\n");
  ExpectPcm16Wav(wav);
  EXPECT_TRUE(fs::exists(dir / "xdgdata" / "soundboard" / "preferences.db"));
}

TEST_F(BinaryTest, ADisplayWithoutAWindowFallsBackToHeadless) {
  // With a display set, the plan is to open a window, and the fallback can only come from the
  // failed attempt to do so. SDL_VIDEODRIVER holds SDL to X11, as another video driver might open
  // a window after all.
  const auto wav = dir / "w.wav";
  // A display that is set but cannot be reached (no X server answers there).
  const auto run = Run({"--scene", kFixtures + "/plain.json", "--script", kFixtures + "/scripts/good.txt",
                        "--audio-out", wav.string(), "--data-dir", (dir / "data").string()},
                       {{"DISPLAY", "unix:/nonexistent/X11-socket:0"}, {"SDL_VIDEODRIVER", "x11"}});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // rfind with position 0 is a test for a prefix. The reason that follows comes from the system
  // and may differ, so only the text before and after it is compared.
  EXPECT_EQ(run.out.rfind("Running headless: cannot open a window: ", 0), 0u) << run.out;
  EXPECT_NE(run.out.find(".\nWrote the audio of this run to " + wav.string() + "\n"), std::string::npos) << run.out;
  ExpectPcm16Wav(wav);
}

// A notice of nullopt means that the plan has nothing to tell the user, and a planned audio of
// nullopt means that no file is written.
struct PlanCase {
  const char* what;
  bool headless;
  std::optional<std::string> display;
  std::optional<std::string> audioOut;
  std::optional<std::string> notice;
  std::optional<std::string> plannedAudio;
};

// Files dropped on a folder board's window in a headless run: the sound is copied into the board's
// folder and the rest named; then a folder dropped on it ends the run and the program goes on with
// that folder's board, with the options of the run but its board and script.
TEST_F(BinaryTest, ADropCopiesSoundsAndAFolderOpensItsBoard) {
  const fs::path board = dir / "My Sounds", outside = dir / "Downloads";
  fs::create_directories(board);
  fs::create_directories(outside);
  testsupport::WriteTone(outside / "clap.wav", testsupport::kWav);
  std::ofstream(outside / "notes.txt") << "not a sound";
  std::ofstream(dir / "drop.txt") << "drop \"" << (outside / "clap.wav").string() << "\" \""
                                  << (outside / "notes.txt").string() << "\"\n"
                                  << "expect \"not a sound: notes.txt\"\n"
                                  << "drop \"" << outside.string() << "\"\n"
                                  << "expect \"never reached\"\n";
  const auto run = Run({"--headless", "--board", board.string(), "--script", (dir / "drop.txt").string(), "--data-dir",
                        (dir / "data").string(), "--log-level", "info"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(board / "clap.wav"));
  EXPECT_FALSE(fs::exists(board / "notes.txt"));
  // The second run is the board of the dropped folder, which holds one sound.
  EXPECT_NE(run.err.find("Board Downloads: 1 sound"), std::string::npos) << run.err;
}

TEST(BoardArguments, TheNextBoardKeepsTheOptionsButBoardSceneAndScript) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> next;
  };
  const Case kCases[] = {
      {{"app"}, {"app", "--board=/d"}},
      {{"app", "--board", "/old", "--device", "tablet"}, {"app", "--device", "tablet", "--board=/d"}},
      {{"app", "--scene=main", "--script", "s.txt", "--headless"}, {"app", "--headless", "--board=/d"}},
      {{"app", "--board=/old", "--script=s.txt", "--virtual-mic", "--audio-device", "USB"},
       {"app", "--virtual-mic", "--audio-device", "USB", "--board=/d"}},
      // A folder given without an option (the desktop's "open with") names the board too; an
      // option's value that looks like one stays.
      {{"app", "/old", "--data-dir", "/data", "--log-level=debug"},
       {"app", "--data-dir", "/data", "--log-level=debug", "--board=/d"}},
      {{"app", "--continuous", "/old", "--", "-odd"}, {"app", "--continuous", "--board=/d"}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ArgumentsForBoard(c.args, "/d"), c.next) << testing::PrintToString(c.args);
}

TEST(RunPlan, ModeFollowsHeadlessAndTheDisplay) {
  const std::string noDisplay = "No display found: running the default board headless with the demo script.";
  const std::vector<PlanCase> cases = {
      {"headless", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"headless with audio", true, ":0", "a.wav", std::nullopt, "a.wav"},
      {"no display", false, std::nullopt, std::nullopt, noDisplay, "/c/soundboard/demo.wav"},
      {"no display, own audio", false, std::nullopt, "a.wav", noDisplay, "a.wav"},
      {"display: a window, only what was asked for", false, ":0", std::nullopt, std::nullopt, std::nullopt},
      {"display with audio", false, ":0", "a.wav", std::nullopt, "a.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CommandLine cmd;
    cmd.headless = c.headless;
    // A script is given in each case, so the result does not depend on whether the demo script can
    // be found in the resources.
    cmd.script = "steps.txt";
    cmd.audioOut = c.audioOut;
    Environment env;
    env.xdgCacheHome = "/c";
    env.display = c.display;
    const auto plan = PlanRun(cmd, env);
    // A window is planned only when --headless is absent and a display is set. Setting --headless
    // wins over a display, as the second row with ":0" shows.
    EXPECT_EQ(plan.window, !c.headless && c.display.has_value());
    EXPECT_EQ(plan.notice, c.notice);
    EXPECT_EQ(plan.scriptFile, "steps.txt");
    EXPECT_EQ(plan.audioOut, c.plannedAudio);
  }
}

TEST(RunPlan, AFolderBoardWithoutADisplayRunsHeadlessWithoutTheDemoScript) {
  CommandLine cmd;
  cmd.board = "sounds";
  Environment env;
  env.xdgCacheHome = "/c";
  // With a board folder neither the demo script nor the default audio file is filled in, though
  // the cache folder for one is known.
  auto plan = PlanRun(cmd, env);
  EXPECT_FALSE(plan.window);
  EXPECT_EQ(plan.notice, "No display found: running the board headless for 10 s of game time.");
  EXPECT_FALSE(plan.scriptFile);
  EXPECT_FALSE(plan.audioOut);
  // The same command line with a script of its own: the script is kept, and the notice no longer
  // speaks of 10 s.
  cmd.script = "steps.txt";
  plan = PlanRun(cmd, env);
  EXPECT_EQ(plan.scriptFile, "steps.txt");
  EXPECT_EQ(plan.notice, "No display found: running the board headless.");
}

TEST(RunPlan, HeadlessWithoutScriptHasNone) {
  CommandLine cmd;
  cmd.headless = true;
  // The empty Environment offers no folder from which a default audio path could be built, so the
  // call also shows that a headless plan gets by without one.
  EXPECT_FALSE(PlanRun(cmd, Environment{}).scriptFile);
}

TEST(RunPlan, WithoutHeadlessOrScriptTheDemoScriptRuns) {
  CommandLine cmd;
  Environment env;
  env.xdgCacheHome = "/c";
  // Both outcomes are accepted, since the demo script may be absent from the resources. Either it
  // is found and the plan must use that very path, or both the lookup and the plan must throw.
  try {
    const std::string demo = LocateDemoScript();
    EXPECT_TRUE(fs::is_regular_file(demo));
    EXPECT_EQ(PlanRun(cmd, env).scriptFile, demo);
  } catch (const std::runtime_error& e) {
    // Resources without the demo script: the error says what is missing.
    EXPECT_NE(std::string(e.what()).find("scripts/demo.txt"), std::string::npos) << e.what();
    EXPECT_THROW(PlanRun(cmd, env), std::runtime_error);
  }
}

}  // namespace
}  // namespace soundboard
