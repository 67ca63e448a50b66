// The soundboard's command line: the options, their parsing and checking (CLI11), and the default
// folders taken from the environment. Parsing prints nothing; the caller prints `output` or
// `error` and exits with `exitCode`. Any thread; values only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/client/ControlProtocol.h"
#include "control/remote/RemotePage.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"

namespace soundboard {

// `inspect OBJECT [--set FIELD=VALUE]...`: print an object's components as the inspector shows them.
struct InspectCommand {
  std::string object;
  std::vector<std::string> sets;
};

struct CommandLine {
  std::string scene = "soundboard";  // a built-in scene name or a scene file
  // A folder of audio files to make the board from, in place of the scene.
  std::optional<std::string> board;
  engine::DeviceProfile device = engine::DeviceProfile::Phone();
  // Headless: the size of the window the run lays out for, width then height in points (a folder
  // board fills its width); none: the emulated screen alone.
  std::optional<std::pair<int, int>> windowSize;
  bool headless = false;
  std::optional<std::string> script;
  std::optional<std::string> audioOut;  // a .wav file
  std::optional<std::string> screenshot;
  std::optional<std::string> dataDir;  // none: the default data folder
  std::optional<engine::LogLevel> logLevel;
  std::optional<std::uint32_t> seed;
  int audioBufferFrames = 256;
  bool continuous = false;
  // Off (--no-normalise): a folder's board plays its files as recorded, not at even loudness.
  bool normalise = true;
  // The simulated ad network's settings file, or "none" (nothing fills); none given: the
  // built-in resources/ads/network.json.
  std::optional<std::string> adsConfig;
  // Off (--no-ads): a run without advertising, where the network fills nothing and every tap plays
  // its sound (the interstitial draw is skipped).
  bool ads = true;
  // The services' settings file; none given: the built-in resources/services/settings.json.
  std::optional<std::string> servicesConfig;
  // Where the remote configuration comes from: an http(s) or file:// address or a file path, or
  // "none" (no fetch: every result is cached or default); none given: the settings' address, else
  // the built-in resources/remote-config.json.
  std::optional<std::string> remoteConfig;
  // The one resource folder of the run (laid out like an installed share/soundboard/); none given:
  // the installed folder beside the executable, else the build tree's.
  std::optional<std::string> resources;
  // The output device by its name as --list-audio-devices prints it; none: the settings file's, else
  // the default output. Window mode only.
  std::optional<std::string> audioDevice;
  // Print the output devices' names, one a line, instead of a run.
  bool listAudioDevices = false;
  // Window mode: play into a virtual microphone "Soundboard" on the sound server; micThrough mixes
  // the default microphone into it; monitor keeps the board audible on the person's own output.
  bool virtualMic = false;
  bool micThrough = false;
  bool monitor = true;
  // The board's look: "desktop" (the desktop's colour scheme, as it changes), "dark" or "light";
  // none given: the settings file's "colorScheme", else "desktop".
  std::optional<std::string> colorScheme;
  // --remote-page [ADDR:]PORT: the remote page on (an empty host: the default route's interface).
  std::optional<control::RemoteAddress> remotePage;
  // Set for the inspect command instead of a run.
  std::optional<InspectCommand> inspect;
  // Set for a control command (play NAME, stop NAME, stop-all, list [--keys], favourite NAME, show,
  // open DIR): sent to the board running on the data folder instead of a run.
  std::optional<control::Request> control;
  // Nothing was given but the board (--board DIR or a folder), --data-dir and --log-level: while a
  // board runs on the data folder, this start hands itself over to it (show, or open the folder).
  bool handsOver = false;
};

struct ParseResult {
  std::optional<CommandLine> options;  // set when the program should run
  int exitCode = 0;                    // when it should not: 0 (--help, --version) or 2 (bad command line)
  std::string output;                  // for standard output (help, version)
  std::string error;                   // for standard error: names the option and what was expected
};

ParseResult ParseCommandLine(int argc, const char* const* argv);

// The program's option `option` ("--board") takes a value (the next word, unless written
// --option=VALUE); false for a flag and for a name that is no option.
bool OptionTakesValue(const std::string& option);

// The parts of the environment the program reads, so that tests can set them.
struct Environment {
  std::optional<std::string> xdgDataHome;
  std::optional<std::string> xdgCacheHome;
  std::optional<std::string> xdgConfigHome;
  std::optional<std::string> home;
  std::optional<std::string> display;
  std::optional<std::string> waylandDisplay;
  std::optional<std::string> xdgRuntimeDir;  // where the control socket lives
  std::optional<std::string> tmpDir;         // TMPDIR: the control socket's fallback folder
  bool stdoutIsTerminal = false;             // standard output is a terminal (colours are shown)
  bool noColor = false;                      // NO_COLOR is set and not empty
  // The folders of the installed resources, searched in order; empty: the built-in ones. A run
  // from the process always has the built-in ones; tests put a folder of damaged files first.
  std::vector<std::string> resourceRoots;

  static Environment FromProcess();
  // True when DISPLAY or WAYLAND_DISPLAY is set and not empty.
  bool HasDisplay() const;
};

// $XDG_DATA_HOME/soundboard, else ~/.local/share/soundboard. Throws std::runtime_error when neither
// an absolute XDG_DATA_HOME nor HOME is set.
std::string DefaultDataDir(const Environment& env);
// $XDG_CACHE_HOME/soundboard, else ~/.cache/soundboard (same rule).
std::string DefaultCacheDir(const Environment& env);
// $XDG_CONFIG_HOME/soundboard, else ~/.config/soundboard (same rule).
std::string DefaultConfigDir(const Environment& env);
// $XDG_CACHE_HOME/soundboard/demo.wav, else ~/.cache/soundboard/demo.wav (same rule).
std::string DefaultDemoAudioPath(const Environment& env);

}  // namespace soundboard
