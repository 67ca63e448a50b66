// The command line: accepted options and their values, each bad value's message (naming the
// option) with exit code 2, --help/--version, and the default folders from the environment.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/CommandLine.h"

namespace soundboard {
namespace {

// The program name goes in first because the parser, like main, gets it as argv[0]. It has to be
// inserted before the pointers are collected, since inserting moves the strings. The pointers are
// good only until this function returns, and argv has no closing null, so the parser must go by
// the count.
ParseResult Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "soundboard");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The optional options are checked for being empty as well: that is how the program tells an
// option that was not given from one given a value, such as no seed from seed 0.
TEST(CommandLine, DefaultsWithoutArguments) {
  const auto r = Parse({});
  ASSERT_TRUE(r.options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.options->scene, "soundboard");
  EXPECT_EQ(r.options->device.width, engine::DeviceProfile::Phone().width);
  EXPECT_FALSE(r.options->headless);
  EXPECT_FALSE(r.options->script);
  EXPECT_FALSE(r.options->audioOut);
  EXPECT_FALSE(r.options->dataDir);
  EXPECT_FALSE(r.options->logLevel);
  EXPECT_FALSE(r.options->seed);
  EXPECT_EQ(r.options->audioBufferFrames, 256);
  EXPECT_FALSE(r.options->continuous);
  EXPECT_TRUE(r.options->normalise);
}

// Takes the options together in one call, so it also shows that they do not get in each other's
// way. Options that exclude one another, such as --no-ads beside --ads-config, cannot be added
// here and have tests of their own.
TEST(CommandLine, EveryOptionIsRead) {
  const auto r =
      Parse({"--scene",       "boards/mine.json", "--device",       "1000x1600@160",  "--headless", "--script",
             "steps.txt",     "--audio-out",      "out/run.WAV",    "--screenshot",   "shot.png",   "--data-dir",
             "/tmp/d",        "--log-level",      "debug",          "--seed",         "4294967295", "--audio-buffer",
             "512",           "--continuous",     "--no-normalise", "--ads-config",   "none",       "--services-config",
             "svc.json",      "--remote-config",  "none",           "--color-scheme", "light",      "--remote-page",
             "127.0.0.1:8080"});
  ASSERT_TRUE(r.options) << r.error;
  const CommandLine& c = *r.options;
  EXPECT_EQ(c.scene, "boards/mine.json");
  EXPECT_EQ(c.device.width, 1000);
  // "1000x1600@160" is read as width, height and then dots per inch.
  EXPECT_EQ(c.device.height, 1600);
  EXPECT_FLOAT_EQ(c.device.dpi, 160.0f);
  EXPECT_TRUE(c.headless);
  EXPECT_EQ(c.script, "steps.txt");
  // The upper-case ending shows that .wav is matched in any case, while the path itself is kept as
  // typed.
  EXPECT_EQ(c.audioOut, "out/run.WAV");
  EXPECT_EQ(c.screenshot, "shot.png");
  EXPECT_EQ(c.dataDir, "/tmp/d");
  EXPECT_EQ(c.logLevel, engine::LogLevel::Debug);
  // 4294967295 is 2^32 - 1, the largest seed taken; one more is among the bad command lines below.
  EXPECT_EQ(c.seed, 4294967295u);
  EXPECT_EQ(c.audioBufferFrames, 512);
  EXPECT_TRUE(c.continuous);
  EXPECT_FALSE(c.normalise);
  // The text is split into the address and a numeric port. The address part may be left out, as
  // the message for a bad value, "[ADDR:]PORT", says.
  EXPECT_EQ(c.remotePage, (control::RemoteAddress{"127.0.0.1", 8080}));
  EXPECT_EQ(c.adsConfig, "none");
  EXPECT_EQ(c.servicesConfig, "svc.json");
  EXPECT_EQ(c.remoteConfig, "none");
  EXPECT_EQ(c.colorScheme, "light");
}

// The option turns off a flag that is on by default, so the plain run is checked first.
TEST(CommandLine, NoAdsRunsWithoutAdvertising) {
  EXPECT_TRUE(Parse({}).options->ads);
  const auto r = Parse({"--no-ads"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_FALSE(r.options->ads);
  EXPECT_NE(Parse({"--help"}).output.find("--no-ads"), std::string::npos);
}

// The parser looks at the folder itself and refuses one that is missing or has no scenes/ in it,
// so this needs the real resource folder and not a made-up path.
TEST(CommandLine, ResourcesTakesAResourceFolder) {
  const auto r = Parse({"--resources", SOUNDBOARD_RESOURCE_DIR});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->resources, SOUNDBOARD_RESOURCE_DIR);
  EXPECT_FALSE(Parse({}).options->resources);
}

// --mic-through and --no-monitor pass only because --virtual-mic is on the same line; each without
// it is an error, as the bad command lines show. --list-audio-devices still yields options, unlike
// --help, so the listing is left to the caller.
TEST(CommandLine, TheSoundOptionsAreRead) {
  const auto plain = Parse({});
  ASSERT_TRUE(plain.options);
  EXPECT_FALSE(plain.options->audioDevice);
  EXPECT_FALSE(plain.options->listAudioDevices);
  EXPECT_FALSE(plain.options->virtualMic);
  EXPECT_TRUE(plain.options->monitor);
  const auto r =
      Parse({"--audio-device", "Built-in Audio Analog Stereo", "--virtual-mic", "--mic-through", "--no-monitor"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->audioDevice, "Built-in Audio Analog Stereo");
  EXPECT_TRUE(r.options->virtualMic);
  EXPECT_TRUE(r.options->micThrough);
  EXPECT_FALSE(r.options->monitor);
  const auto list = Parse({"--list-audio-devices"});
  ASSERT_TRUE(list.options);
  EXPECT_TRUE(list.options->listAudioDevices);
}

// A value may follow its option after a space or an equals sign, and both forms may be mixed in
// one command line. A seed of 0 is a given seed, not a missing one.
TEST(CommandLine, NamedDevicesAndEqualsSyntax) {
  const auto tablet = Parse({"--device=tablet"});
  ASSERT_TRUE(tablet.options);
  EXPECT_EQ(tablet.options->device.width, engine::DeviceProfile::Tablet().width);
  const auto phone = Parse({"--device", "phone", "--seed=0"});
  ASSERT_TRUE(phone.options);
  EXPECT_EQ(phone.options->device.height, engine::DeviceProfile::Phone().height);
  EXPECT_EQ(phone.options->seed, 0u);
}

TEST(CommandLine, WindowSizeIsWidthThenHeight) {
  const auto plain = Parse({});
  ASSERT_TRUE(plain.options);
  EXPECT_FALSE(plain.options->windowSize);
  const auto wide = Parse({"--window-size", "1600x900"});
  ASSERT_TRUE(wide.options);
  EXPECT_EQ(wide.options->windowSize, std::make_pair(1600, 900));
}

struct BadArgs {
  std::vector<std::string> args;
  std::string fragment;  // part of the message: the option and what it expected
  // GoogleTest finds this by argument-dependent lookup and prints the arguments when a case fails;
  // without it the parameter would be shown as raw bytes.
  friend void PrintTo(const BadArgs& c, std::ostream* os) { *os << ::testing::PrintToString(c.args); }
};

class BadCommandLines : public ::testing::TestWithParam<BadArgs> {};

// A refused command line leaves the options empty and puts its message in error, not in output,
// which is kept for text that was asked for, such as the help. Fragments are matched anywhere in
// the message, so a short one checks only that the option is named.
TEST_P(BadCommandLines, ExitTwoWithAMessageNamingTheOption) {
  const auto r = Parse(GetParam().args);
  EXPECT_FALSE(r.options);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.output.empty());
  EXPECT_NE(r.error.find(GetParam().fragment), std::string::npos) << r.error;
}

// Many rows sit just past a limit: 4294967296 is one more than the largest 32-bit seed, and ".wav"
// has the right ending but no name before it. Others pair options that are valid alone, such as
// --board with --scene. The rows with SOUNDBOARD_TEST_SOURCE_DIR depend on the disk: that folder
// must hold a file called CommandLineTest.cpp and no scenes/ folder, so renaming the one or adding
// the other breaks them.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadCommandLines,
    ::testing::Values(
        BadArgs{{"--device", "watch"}, "--device: expected phone, tablet or WxH@DPI"},
        BadArgs{{"--device", "100x@3"}, "--device"}, BadArgs{{"--window-size", "1600"}, "--window-size: expected WxH"},
        BadArgs{{"--window-size", "0x900"}, "--window-size"}, BadArgs{{"--window-size", "1600x-9"}, "--window-size"},
        BadArgs{{"--window-size", "16385x900"}, "--window-size"},
        BadArgs{{"--log-level", "loud"}, "--log-level: expected debug, info, error or off, got 'loud'"},
        BadArgs{{"--color-scheme", "purple"}, "--color-scheme: expected desktop, dark or light, got 'purple'"},
        BadArgs{{"--remote-page", "phone:80"}, "--remote-page: expected [ADDR:]PORT"},
        BadArgs{{"--remote-page", "0"}, "--remote-page"}, BadArgs{{"--seed", "-1"}, "--seed: expected a whole number"},
        BadArgs{{"--seed", "12abc"}, "--seed"}, BadArgs{{"--seed", "4294967296"}, "--seed"},
        BadArgs{{"--audio-buffer", "0"}, "--audio-buffer: expected a number of frames from 16"},
        BadArgs{{"--audio-buffer", "many"}, "--audio-buffer"},
        BadArgs{{"--audio-out", "run.mp3"}, "--audio-out: expected a file name ending in .wav"},
        BadArgs{{"--audio-out", ".wav"}, "--audio-out"}, BadArgs{{"--script", ""}, "--script"},
        BadArgs{{"--data-dir", ""}, "--data-dir"},
        BadArgs{{"--ads-config", ""}, "--ads-config: expected a settings file or none"},
        BadArgs{{"--no-ads", "--ads-config", "none"}, "--no-ads: a run without ads reads no ad network"},
        BadArgs{{"--services-config", ""}, "--services-config: expected a settings file"},
        BadArgs{{"--remote-config", ""}, "--remote-config: expected an address, a file or none"},
        BadArgs{{"--resources", ""}, "--resources: expected a folder"},
        BadArgs{{"--resources", "/no/such/folder"}, "--resources: /no/such/folder is not a folder"},
        BadArgs{{"--resources", SOUNDBOARD_TEST_SOURCE_DIR "/CommandLineTest.cpp"},
                "CommandLineTest.cpp is not a folder"},
        BadArgs{{"--resources", SOUNDBOARD_TEST_SOURCE_DIR}, SOUNDBOARD_TEST_SOURCE_DIR " holds no scenes/ folder"},
        BadArgs{{"--audio-device", ""}, "--audio-device: expected a device name"},
        BadArgs{{"--mic-through"}, "--mic-through: only with --virtual-mic"},
        BadArgs{{"--no-monitor", "--audio-device", "Speakers"}, "--no-monitor: only with --virtual-mic"},
        BadArgs{{"--scene"}, "--scene"}, BadArgs{{"--board", ""}, "--board: expected a folder"},
        BadArgs{{"--board", "sounds", "--scene", "soundboard"},
                "--board: a folder's board takes the place of the scene"},
        BadArgs{{"--frobnicate"}, "--frobnicate"}, BadArgs{{"extra"}, "extra"},
        BadArgs{{"/no/such/folder"},
                "FOLDER: expected a folder of sounds to make the board from, got '/no/such/folder'"},
        BadArgs{{SOUNDBOARD_TEST_SOURCE_DIR "/CommandLineTest.cpp"}, "FOLDER: expected a folder"},
        BadArgs{{SOUNDBOARD_TEST_SOURCE_DIR, "--board", SOUNDBOARD_TEST_SOURCE_DIR}, "give the folder once"},
        BadArgs{{"play", "boing", SOUNDBOARD_TEST_SOURCE_DIR}, "FOLDER: play takes no folder"}));

// A folder given without an option is the board's, as the desktop's "open with" passes it; and only
// a start that names nothing but a board, a data folder and a log level is one a running board can
// take over.
TEST(CommandLine, AFolderNamesTheBoardAndOnlyABoardStartHandsOver) {
  // Has to be a folder that exists, because one given without an option is checked while parsing,
  // and a path such as /no/such/folder is refused.
  const std::string folder = SOUNDBOARD_TEST_SOURCE_DIR;
  const struct {
    std::vector<std::string> args;
    bool handsOver;
  } kCases[] = {
      {{}, true},
      {{folder}, true},
      {{"--board", folder}, true},
      {{"--data-dir", "/d", folder, "--log-level", "debug"}, true},
      {{"--headless"}, false},
      {{folder, "--script", "s.txt"}, false},
      {{"--board", folder, "--virtual-mic"}, false},
      {{"--screenshot", "s.png"}, false},
      {{"--no-ads"}, false},
      {{"--scene", "soundboard"}, false},
      {{"--device", "tablet"}, false},
      {{"show"}, false},
      {{"open", folder}, false},
  };
  // Every row must parse without an error; the rows differ only in whether a running board could
  // take over. One further option, even beside a folder, is enough to make that false.
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const auto r = Parse(c.args);
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->handsOver, c.handsOver);
  }
  // Two folders are not an error: the first becomes the board and a note in output says so, while
  // the options are still returned. That differs from a folder given both bare and with --board,
  // which is refused.
  const auto two = Parse({folder, folder + "/fixtures"});
  ASSERT_TRUE(two.options) << two.error;
  EXPECT_EQ(two.options->board, folder);
  EXPECT_NE(two.output.find("one board at a time"), std::string::npos) << two.output;
}

// The equals form keeps the name in the same argument as its option, so "-dash" cannot be taken
// for an option, and spaces, quotes and non-ASCII letters arrive unchanged. The names need not
// exist, unlike a folder given without an option.
TEST(CommandLine, BoardTakesAnyFolderNameAsOneArgument) {
  for (const std::string folder : {"sounds", "my sounds/with 'quotes'", "-dash", "/tmp/é"}) {
    const auto r = Parse({"--board=" + folder});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->board, folder);
  }
  EXPECT_FALSE(Parse({}).options->board);
}

// Empty options with exit code 0 mean that the run is over and output is to be printed; the same
// with code 2 means a bad command line.
TEST(CommandLine, VersionAndHelpExitZeroWithOutput) {
  const auto version = Parse({"--version"});
  EXPECT_FALSE(version.options);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output, "soundboard 1.0.0\n");

  const auto help = Parse({"--help"});
  EXPECT_FALSE(help.options);
  EXPECT_EQ(help.exitCode, 0);
  // These are matched word for word, so rewording the help, its "10 s of game time" included,
  // needs a change here.
  for (const char* word : {"--scene", "--device", "--headless", "--script", "--audio-out", "--screenshot", "--data-dir",
                           "--log-level", "--seed", "--audio-buffer", "--continuous", "--resources", "--no-normalise",
                           "--color-scheme", "10 s of game time"})
    EXPECT_NE(help.output.find(word), std::string::npos) << word;
}

// Fills an Environment by hand, so the cases do not depend on the variables of the machine that
// runs them. nullopt stands for an unset variable and "" for one set to nothing.
Environment Folders(std::optional<std::string> data, std::optional<std::string> cache, std::string home) {
  Environment env;
  env.xdgDataHome = std::move(data);
  env.xdgCacheHome = std::move(cache);
  env.home = std::move(home);
  return env;
}

struct FolderCase {
  const char* what;
  Environment env;
  std::string dataDir;
  std::string demoAudio;
};

// An XDG variable counts only when it holds an absolute path; unset, empty and relative ones all
// fall back to the home folder. With home /home/u the data folder becomes
// /home/u/.local/share/soundboard, while /x/data gives /x/data/soundboard. The demo recording goes
// under the cache folder by the same rule.
TEST(CommandLine, DefaultFoldersFollowTheXdgVariables) {
  const std::vector<FolderCase> cases = {
      {"xdg set", Folders("/x/data", "/x/cache", "/home/u"), "/x/data/soundboard", "/x/cache/soundboard/demo.wav"},
      {"xdg unset", Folders(std::nullopt, std::nullopt, "/home/u"), "/home/u/.local/share/soundboard",
       "/home/u/.cache/soundboard/demo.wav"},
      {"xdg empty", Folders("", "", "/home/u"), "/home/u/.local/share/soundboard",
       "/home/u/.cache/soundboard/demo.wav"},
      {"xdg relative is ignored", Folders("rel/data", "rel/cache", "/home/u"), "/home/u/.local/share/soundboard",
       "/home/u/.cache/soundboard/demo.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DefaultDataDir(c.env), c.dataDir);
    EXPECT_EQ(DefaultDemoAudioPath(c.env), c.demoAudio);
  }
}

// The default Environment has neither home nor XDG variables, so there is nothing to build a path
// from. Both functions throw then instead of returning a relative path, and the message names the
// variable that the user can set.
TEST(CommandLine, NoHomeAndNoXdgIsAnErrorNamingTheVariables) {
  const Environment env;
  try {
    DefaultDataDir(env);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("XDG_DATA_HOME"), std::string::npos) << e.what();
  }
  EXPECT_THROW(DefaultDemoAudioPath(env), std::runtime_error);
}

// Either variable is enough for a display, and an empty one counts as unset.
TEST(CommandLine, DisplayDetection) {
  Environment env;
  EXPECT_FALSE(env.HasDisplay());
  env.display = "";
  EXPECT_FALSE(env.HasDisplay());
  env.display = ":0";
  EXPECT_TRUE(env.HasDisplay());
  // Without this the ":0" from before would still answer true and the Wayland check would prove
  // nothing.
  env.display.reset();
  env.waylandDisplay = "wayland-0";
  EXPECT_TRUE(env.HasDisplay());
}

}  // namespace
}  // namespace soundboard
