// Command-line parsing with CLI11. Values that CLI11 cannot check by type alone (device, log level,
// numbers in range, the .wav name) are checked here, so each error names its option and says
// what it expected.
#include "main/CommandLine.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string_view>

#include <CLI/CLI.hpp>

#include "control/client/DataFolder.h"
#include "control/remote/NetworkAddress.h"
#include "engine/resources/ResourceFolders.h"

#ifndef SOUNDBOARD_VERSION
// The build may define this itself. It has to be a quoted string literal either way, because
// AddOptions joins it to "soundboard " by literal concatenation.
#define SOUNDBOARD_VERSION "0.0.0"
#endif

namespace soundboard {
namespace {

// Both ends are allowed values: CheckAudioBuffer takes 16 and 16384 themselves and refuses 15 and
// 16385. Its error message prints these constants, so a changed range stays in step with the text.
constexpr int kMinAudioBuffer = 16;
constexpr int kMaxAudioBuffer = 16384;
// The largest window side --window-size takes, in points.
constexpr int kMaxWindowSide = 16384;

// Thrown by the checks that run after CLI11 has parsed. ParseCommandLine turns it into exit code 2
// with the message alone, without the hint about --help that CLI11's own errors get, so the
// message must name the option by itself.
class BadOption : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads an unsigned decimal number that takes up the whole text. "12px" fails because reading
// stops at the 'p', and " 12" fails because from_chars skips no spaces. A number too large for T
// fails through `ec`. Callers set `out` to a start value, since a failed read may leave it
// untouched.
template <class T>
bool ParseWhole(const std::string& text, T& out) {
  // The empty test comes first, as front() on an empty string is undefined. from_chars would read
  // "-5" into an int, so signs are refused before it is called; "-0" is refused too.
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

// The case of the ending does not matter: "take.WAV" is lowered to ".wav" and passes. A bare
// ".wav" does not, because std::filesystem takes a name that only starts with a dot as a stem
// without an extension.
bool EndsWithWav(const std::string& file) {
  std::string ext = std::filesystem::path(file).extension().string();
  // The parameter is an unsigned char because std::tolower is undefined for negative values, which
  // a plain char can hold for bytes outside ASCII.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".wav" && std::filesystem::path(file).stem() != "";
}

// Keeps a variable that is unset (nullopt) apart from one that is set but empty (an empty string).
// Callers that treat the two alike, such as HasDisplay, test for the empty string themselves.
std::optional<std::string> GetEnv(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Shown by --help through app.footer. The text is written by hand, so a new script step, control
// command or exit code has to be added here as well; the 2 for a bad command line is the one
// Refused sets.
constexpr const char* kFooter = R"(Modes:
  With a display, the board opens in a window and plays through the sound card; it redraws only
  while something moves (--continuous redraws every frame), and --script drives the window.
  --headless runs without a window, mixing audio offline in step with game time. Without
  --script it runs 10 s of game time, then ends. Without --headless and without a display, the
  default board runs headless with the demo script and its audio is written to
  $XDG_CACHE_HOME/soundboard/demo.wav (or the --audio-out file).

Script lines (# starts a comment):
  wait SECONDS | tap TARGET | hold TARGET SECONDS | press TARGET | release | key NAME |
  type "TEXT" | expect "TEXT" | expect-not "TEXT" | dump FILE.json | screenshot FILE.png | quit |
  clock +SECONDS | background | foreground | await-command SECONDS

  TARGET: an object name, a path A/B/C, @X,Y in layout units, or "Label" (a button's text).
  SECONDS: game time, from 0 to 86400 (a day). await-command waits in real time (at most
  SECONDS) until a control command (play, stop, stop-all, favourite) has acted on the board.

Exit codes: 0 ended or quit, 1 fatal error, 2 bad command line or script, 3 failed expectation.

Control commands (play NAME, stop NAME, stop-all, list [--keys], favourite NAME) talk to the board
running on the data folder (--data-dir, or the default) and return at once: 0 done, 2 the board has
no icon of that name (or several icons share that label), 1 no board runs on that folder (or it did
not answer). NAME is an icon's label (as `list` prints it) or its key (as `list --keys` prints it).

One board per data folder: a start while a board runs on it (plain, with --board DIR or a folder,
and --data-dir) hands itself to that board and exits 0: the running board brings its window to the
front, or opens the folder's board in its own window. `show` and `open DIR` ask the same. A start
with any other option is refused while the folder is in use (exit 1).)";

// The option values as typed, before they are checked.
struct TypedOptions {
  // These stay empty when the option is not given, but an empty value can also be typed, as in
  // `--board ""`. CheckTypedOptions therefore asks the parser's count whether an option was given
  // and never infers it from the text.
  std::string device, windowSize, audioOut, logLevel, seed, audioBuffer;
  std::string script, screenshot, dataDir, adsConfig, servicesConfig, remoteConfig, audioDevice;
  std::string resources;
  std::string board;
  std::vector<std::string> folders;  // FOLDER...: the folders the desktop opens the app with
  std::string colorScheme;
  std::string remotePage;
  // A flag sets its variable to true, while the matching CommandLine fields (monitor, normalise,
  // ads) are on by default. The flags land here first and CheckTypedOptions stores them inverted.
  bool noMonitor = false, noNormalise = false, noAds = false;
};

// The options a start that a running board takes over may carry: they name the board and the data
// folder, or change nothing of the run (the board that takes the start keeps its own).
constexpr std::array<std::string_view, 4> kHandOverOptions = {"--board", "--data-dir", "--log-level", "FOLDER"};

// Registers the program's options for both ParseCommandLine and OptionTakesValue, so the two know
// the same set. CLI11 keeps references to the fields, so `cmd` and `typed` must outlive the parse.
// Values that need no further check go straight into `cmd`, the others into `typed`. The names
// must match those in CheckTypedOptions and kHandOverOptions: app.count throws for a name that was
// not added.
void AddOptions(CLI::App& app, CommandLine& cmd, TypedOptions& typed) {
  app.footer(kFooter);
  // From none to one subcommand: a plain run has none, and a second one is an error.
  // ParseCommandLine relies on this when it lets the control commands share one request.
  app.require_subcommand(0, 1);
  // With this flag the parse ends in a CallForVersion exception that carries the text;
  // ParseCommandLine catches it and returns the text as output.
  app.set_version_flag("--version", "soundboard " SOUNDBOARD_VERSION, "Print the version and exit");
  app.add_option("--scene", cmd.scene, "Built-in scene name or scene file (default soundboard)")
      ->type_name("NAME|FILE");
  app.add_option("--board", typed.board, "Make the board from the audio files of this folder (sub-folders: tabs)")
      ->type_name("DIR");
  // A positional list, so it collects words that belong to nothing else. A mistyped command such
  // as `plya` ends up here too, and CheckFolders then refuses it unless a folder has that name.
  app.add_option("FOLDER", typed.folders, "A folder to make the board from, as --board does (the first one given)")
      ->type_name("DIR");
  app.add_option("--device", typed.device, "Emulated screen: phone, tablet or WxH@DPI (default phone)")
      ->type_name("PROFILE");
  app.add_option("--window-size", typed.windowSize,
                 "Headless: lay out as in a window of this size (a folder's board fills its width)")
      ->type_name("WxH");
  app.add_flag("--headless", cmd.headless, "Run without a window (offline audio)");
  app.add_option("--script", typed.script, "Script of steps to run")->type_name("FILE");
  app.add_option("--audio-out", typed.audioOut, "Write the run's audio to this 16-bit WAV file")->type_name("FILE.wav");
  app.add_option("--screenshot", typed.screenshot, "Write a PNG of the screen at the end of the run")
      ->type_name("FILE.png");
  app.add_option("--data-dir", typed.dataDir, "Folder of the preference file (default $XDG_DATA_HOME/soundboard)")
      ->type_name("DIR");
  app.add_option("--log-level", typed.logLevel, "Log level: debug, info, error or off")->type_name("LEVEL");
  app.add_option("--color-scheme", typed.colorScheme,
                 "The board's look: desktop (follow the desktop's colour scheme), dark or light")
      ->type_name("desktop|dark|light");
  app.add_option("--remote-page", typed.remotePage,
                 "Serve the board's remote page for a phone on the local network (default: the address of the "
                 "default route's interface; 127.0.0.1:PORT serves this machine only)")
      ->type_name("[ADDR:]PORT");
  app.add_option("--seed", typed.seed, "Seed of the random draws, for repeatable runs")->type_name("N");
  app.add_option("--audio-buffer", typed.audioBuffer, "Audio buffer size in frames (default 256)")->type_name("FRAMES");
  app.add_flag("--continuous", cmd.continuous, "Redraw every frame in window mode");
  app.add_flag("--no-normalise", typed.noNormalise,
               "Play a folder's board as recorded, not every file at the same loudness");
  app.add_option("--ads-config", typed.adsConfig,
                 "Simulated ad network settings (default resources/ads/network.json), or none: no ad fills")
      ->type_name("FILE|none");
  app.add_flag("--no-ads", typed.noAds, "Run without ads: no ad fills and every tap plays its sound");
  app.add_option("--services-config", typed.servicesConfig,
                 "Services settings (default resources/services/settings.json)")
      ->type_name("FILE");
  app.add_option("--remote-config", typed.remoteConfig,
                 "Remote configuration address or file, or none: no fetch (default resources/remote-config.json)")
      ->type_name("URL|FILE|none");
  app.add_option("--resources", typed.resources,
                 "Resource folder to use instead of the installed one (share/soundboard) or the build tree's")
      ->type_name("DIR");
  app.add_option("--audio-device", typed.audioDevice,
                 "Window mode: the output device, by a name --list-audio-devices prints (default: the settings "
                 "file's, else the system's default)")
      ->type_name("NAME");
  app.add_flag("--list-audio-devices", cmd.listAudioDevices, "Print the output devices' names, one a line, and exit");
  app.add_flag("--virtual-mic", cmd.virtualMic,
               "Window mode: play into a virtual microphone \"Soundboard\" that call programs can pick");
  app.add_flag("--mic-through", cmd.micThrough, "With --virtual-mic: mix the default microphone into it");
  app.add_flag("--no-monitor", typed.noMonitor, "With --virtual-mic: do not play the board on your own output too");
}

// Parse returns nothing for a text it cannot read, which becomes the error here. Without --device
// this is not called and CommandLine's default, the phone, stays.
engine::DeviceProfile CheckDevice(const std::string& device) {
  auto profile = engine::DeviceProfile::Parse(device);
  if (!profile)
    throw BadOption("--device: expected phone, tablet or WxH@DPI (e.g. 1080x1920@420), got '" + device + "'");
  return *profile;
}

// Splits at the first 'x': "1600x900" gives 1600 and 900. "1600x900x2" leaves "900x2" for the
// height, which ParseWhole refuses, and "0x900" fails the lower bound. A capital X is not taken as
// the separator.
std::pair<int, int> CheckWindowSize(const std::string& size) {
  const auto x = size.find('x');
  std::pair<int, int> out{0, 0};
  // The npos test must come first: without an 'x', x + 1 would wrap round to 0 and the whole text
  // would be read as the height. The bounds are compared only once both numbers have been read.
  if (x == std::string::npos || !ParseWhole(size.substr(0, x), out.first) ||
      !ParseWhole(size.substr(x + 1), out.second) || out.first < 1 || out.second < 1 || out.first > kMaxWindowSide ||
      out.second > kMaxWindowSide)
    throw BadOption("--window-size: expected WxH, each from 1 to " + std::to_string(kMaxWindowSide) +
                    " (e.g. 1600x900), got '" + size + "'");
  return out;
}

engine::LogLevel CheckLogLevel(const std::string& logLevel) {
  engine::LogLevel level{};
  if (!engine::Log::ParseLevel(logLevel, level))
    throw BadOption("--log-level: expected debug, info, error or off, got '" + logLevel + "'");
  return level;
}

// Needs no range test of its own: from_chars reports overflow for the 32-bit type, so 4294967295
// passes and 4294967296 is refused.
std::uint32_t CheckSeed(const std::string& seed) {
  std::uint32_t value = 0;
  if (!ParseWhole(seed, value))
    throw BadOption("--seed: expected a whole number from 0 to " +
                    std::to_string(std::numeric_limits<std::uint32_t>::max()) + ", got '" + seed + "'");
  return value;
}

// "512" gives 512, while "0x200" is refused because reading stops at the 'x'. The default of 256
// is not set here; it is CommandLine's initial value and stays when the option is absent.
int CheckAudioBuffer(const std::string& audioBuffer) {
  int frames = 0;
  if (!ParseWhole(audioBuffer, frames) || frames < kMinAudioBuffer || frames > kMaxAudioBuffer)
    throw BadOption("--audio-buffer: expected a number of frames from " + std::to_string(kMinAudioBuffer) + " to " +
                    std::to_string(kMaxAudioBuffer) + ", got '" + audioBuffer + "'");
  return frames;
}

// The folders given without an option (the desktop's "open with"): the first one is the board's,
// as with --board. Throws BadOption.
void CheckFolders(const CLI::App& app, const std::vector<std::string>& folders, CommandLine& cmd) {
  // The parser's count is asked rather than cmd.scene, which holds "soundboard" even when no scene
  // was given.
  for (const char* option : {"--board", "--scene"})
    if (app.count(option) > 0)
      throw BadOption(std::string("FOLDER: ") + option + " names the board too; give the folder once");
  // The control commands let words they do not use fall through to the program. In `stop-all
  // sounds` the word "sounds" lands in the folder list, and this refuses it instead of letting it
  // pass unnoticed.
  for (const auto* sub : app.get_subcommands())
    if (sub->parsed())
      throw BadOption("FOLDER: " + sub->get_name() + " takes no folder, got '" + folders.front() + "'");
  // The caller makes sure the list is not empty, which front() needs. Further folders are not
  // checked; ParseCommandLine only reports that they are not opened.
  const auto& folder = folders.front();
  // With an error code, is_directory returns false when the path cannot be examined. The overload
  // without one would throw a filesystem_error, which ParseCommandLine does not catch.
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec))
    throw BadOption("FOLDER: expected a folder of sounds to make the board from, got '" + folder + "'");
  cmd.board = folder;
}

// Nothing was given but the options a running board can take the start over with.
bool OnlyHandOverOptions(const CLI::App& app) {
  // A subcommand is never a hand-over, whatever options stand beside it.
  for (const auto* sub : app.get_subcommands())
    if (sub->parsed()) return false;
  // Looks for an option that was given but is not on the list. `--data-dir d --log-level debug`
  // passes, and adding `--headless` makes the result false. A start with no arguments passes as
  // well. An option added later counts as blocking the hand-over until it is put in
  // kHandOverOptions.
  for (const CLI::Option* option : app.get_options()) {
    if (option->count() == 0) continue;
    // For an option with a long name this is the name with its dashes; for the positional it is
    // "FOLDER". The entries of kHandOverOptions are spelled the same way.
    const std::string name = option->get_name();
    if (std::find(kHandOverOptions.begin(), kHandOverOptions.end(), name) == kHandOverOptions.end()) return false;
  }
  return true;
}

// Checks the values CLI11 took as plain texts and stores those that were given. Throws BadOption.
void CheckTypedOptions(const CLI::App& app, const TypedOptions& typed, CommandLine& cmd) {
  // Counts occurrences in the parse, so an option typed with an empty value still counts as given
  // and reaches its own error message.
  const auto given = [&](const char* option) { return app.count(option) > 0; };
  // Stored whether or not the flags were given. cmd.ads must be set before the --ads-config check
  // below, which reads it.
  cmd.normalise = !typed.noNormalise;
  cmd.ads = !typed.noAds;
  if (given("--device")) cmd.device = CheckDevice(typed.device);
  if (given("--window-size")) cmd.windowSize = CheckWindowSize(typed.windowSize);
  // Only an empty name is refused here; unlike a FOLDER, the path is not tested for being a
  // directory.
  if (given("--board")) {
    if (typed.board.empty()) throw BadOption("--board: expected a folder, got an empty name");
    if (given("--scene"))
      throw BadOption("--board: a folder's board takes the place of the scene; give --board or --scene");
    cmd.board = typed.board;
  }
  if (!typed.folders.empty()) CheckFolders(app, typed.folders, cmd);
  if (given("--script")) {
    if (typed.script.empty()) throw BadOption("--script: expected a file name, got an empty one");
    cmd.script = typed.script;
  }
  if (given("--audio-out")) {
    // Checks the name only; no file is opened or created while parsing.
    if (!EndsWithWav(typed.audioOut))
      throw BadOption("--audio-out: expected a file name ending in .wav, got '" + typed.audioOut + "'");
    cmd.audioOut = typed.audioOut;
  }
  if (given("--screenshot")) cmd.screenshot = typed.screenshot;
  if (given("--data-dir")) {
    if (typed.dataDir.empty()) throw BadOption("--data-dir: expected a folder, got an empty name");
    cmd.dataDir = typed.dataDir;
  }
  if (given("--log-level")) cmd.logLevel = CheckLogLevel(typed.logLevel);
  if (given("--seed")) cmd.seed = CheckSeed(typed.seed);
  if (given("--color-scheme")) {
    if (typed.colorScheme != "desktop" && typed.colorScheme != "dark" && typed.colorScheme != "light")
      throw BadOption("--color-scheme: expected desktop, dark or light, got '" + typed.colorScheme + "'");
    cmd.colorScheme = typed.colorScheme;
  }
  if (given("--remote-page")) {
    // An empty result means the text could not be read as an address. Storing it before the test
    // does no harm, since the exception drops the whole of `cmd`.
    cmd.remotePage = control::ParseRemoteAddress(typed.remotePage);
    if (!cmd.remotePage)
      throw BadOption("--remote-page: expected [ADDR:]PORT (ADDR an IPv4 address, PORT 1 to 65535), got '" +
                      typed.remotePage + "'");
  }
  if (given("--audio-buffer")) cmd.audioBufferFrames = CheckAudioBuffer(typed.audioBuffer);
  if (given("--ads-config")) {
    if (typed.adsConfig.empty()) throw BadOption("--ads-config: expected a settings file or none, got an empty name");
    // The two contradict each other, so the pair is refused rather than one of them being silently
    // ignored. The order in which they were typed makes no difference.
    if (!cmd.ads)
      throw BadOption("--no-ads: a run without ads reads no ad network settings; give --no-ads or --ads-config");
    cmd.adsConfig = typed.adsConfig;
  }
  if (given("--services-config")) {
    if (typed.servicesConfig.empty()) throw BadOption("--services-config: expected a settings file, got an empty name");
    cmd.servicesConfig = typed.servicesConfig;
  }
  if (given("--audio-device")) {
    if (typed.audioDevice.empty()) throw BadOption("--audio-device: expected a device name, got an empty one");
    cmd.audioDevice = typed.audioDevice;
  }
  // CLI11 has already written cmd.virtualMic during the parse, so --virtual-mic may stand before
  // or after these two.
  for (const char* option : {"--mic-through", "--no-monitor"})
    if (given(option) && !cmd.virtualMic) throw BadOption(std::string(option) + ": only with --virtual-mic");
  // Stays true in a run without --virtual-mic, so read it together with virtualMic.
  cmd.monitor = !typed.noMonitor;
  if (given("--remote-config")) {
    if (typed.remoteConfig.empty())
      throw BadOption("--remote-config: expected an address, a file or none, got an empty name");
    cmd.remoteConfig = typed.remoteConfig;
  }
  if (given("--resources")) {
    if (typed.resources.empty()) throw BadOption("--resources: expected a folder, got an empty name");
    // A returned text describes what is wrong with the folder; no value means it can be used.
    if (auto problem = engine::ResourceFolderProblem(typed.resources)) throw BadOption("--resources: " + *problem);
    cmd.resources = typed.resources;
  }
}

// Leaves `options` empty, which is how the caller knows that the program should not run.
ParseResult Refused(std::string error) {
  ParseResult result;
  result.exitCode = 2;
  result.error = std::move(error);
  return result;
}

}  // namespace

// Registers options and subcommands, lets CLI11 parse, then checks the typed values and works out
// whether the start can be handed over. Only after that are the inspect or control requests put
// into `cmd`, which is moved into the result last. Help, version and errors return early without
// options. The locals bound to the parser must stay in place until the parse is done.
ParseResult ParseCommandLine(int argc, const char* const* argv) {
  CLI::App app("A desktop soundboard.", "soundboard");
  CommandLine cmd;
  TypedOptions typed;
  AddOptions(app, cmd, typed);
  InspectCommand inspect;
  auto* inspectApp = app.add_subcommand("inspect", "Print an object's components as the inspector lays them out");
  // Bound to the same field as the program's own --scene, so the scene can be named before or
  // after `inspect`.
  inspectApp->add_option("--scene", cmd.scene, "Built-in scene name or scene file")->type_name("NAME|FILE");
  inspectApp->add_option("OBJECT", inspect.object, "The object: a name or a path A/B/C")->required();
  inspectApp->add_option("--set", inspect.sets, "Edit a field in memory, call its on-change method, print again")
      ->type_name("FIELD=VALUE");

  // The control commands: each a subcommand whose options fall through to the program's, so that
  // `--data-dir` may come before or after it.
  control::Request controlRequest;
  bool listKeys = false;
  std::vector<std::pair<CLI::App*, control::Verb>> controlApps;
  // Adds one control command and remembers its verb for the lookup after the parse. The commands
  // that take a name share controlRequest.name, which works because at most one subcommand is
  // accepted.
  const auto addControl = [&](const char* name, control::Verb verb, const char* help) {
    auto* sub = app.add_subcommand(name, help);
    sub->fallthrough();
    // TakesName decides here whether NAME exists and is required, and decides again below whether
    // the name goes into the request, so the two cannot disagree.
    if (control::TakesName(verb))
      sub->add_option("NAME", controlRequest.name,
                      verb == control::Verb::Open ? "The folder to make the board from"
                                                  : "The icon's label (as `list` prints it) or key (`list --keys`)")
          ->required();
    controlApps.emplace_back(sub, verb);
    return sub;
  };
  addControl("play", control::Verb::Play, "Play an icon's sound on the running board (no ad draw)");
  addControl("stop", control::Verb::Stop, "Stop every play of an icon's sound on the running board");
  addControl("stop-all", control::Verb::StopAll, "Stop every sound and the music on the running board");
  // addControl returns the subcommand so that this flag belongs to `list` alone.
  addControl("list", control::Verb::List, "Print the running board's icon labels, one a line")
      ->add_flag("--keys", listKeys, "Print the icons' keys instead, one a line");
  addControl("favourite", control::Verb::Favourite, "Toggle an icon's favourite on the running board, as a hold does");
  addControl("show", control::Verb::Show, "Bring the running board's window to the front");
  addControl("open", control::Verb::Open, "Make the running board show the board of this folder");
  addControl("remote-page", control::Verb::RemotePage, "Print the running board's remote page link, with its token");

  ParseResult result;
  try {
    app.parse(argc, argv);
    CheckTypedOptions(app, typed, cmd);
    // Runs after the checks, so a start with a bad value is refused before it can be marked for
    // handing over.
    cmd.handsOver = OnlyHandOverOptions(app);
  } catch (const CLI::CallForHelp&) {
    // The handlers for help and version must stand before the one for ParseError: CLI11 derives
    // both from it, and they would otherwise be refused with exit code 2. Here exitCode keeps its
    // 0.
    result.output = app.help();
    return result;
  } catch (const CLI::CallForVersion& e) {
    result.output = std::string(e.what()) + "\n";
    return result;
  } catch (const CLI::ParseError& e) {
    // CLI11's messages do not explain the option's values, so the hint about --help is added.
    return Refused(std::string(e.what()) + "\nRun with --help for more information.\n");
  } catch (const BadOption& e) {
    return Refused(std::string(e.what()) + "\n");
  }
  if (inspectApp->parsed()) cmd.inspect = std::move(inspect);
  // At most one entry has been parsed. `list --keys` has no subcommand of its own for ListKeys, so
  // the verb is swapped here; `stop-all` and the others without a name get an empty one.
  for (const auto& [sub, verb] : controlApps)
    if (sub->parsed())
      cmd.control = control::Request{verb == control::Verb::List && listKeys ? control::Verb::ListKeys : verb,
                                     control::TakesName(verb) ? controlRequest.name : std::string()};
  // The one case where both `output` and `options` are set: the run goes ahead with the first
  // folder, and the caller has a notice to print. `soundboard A B` opens A.
  if (typed.folders.size() > 1)
    result.output = "Opening the board of " + typed.folders.front() + " only: one board at a time.\n";
  result.options = std::move(cmd);
  return result;
}

// Builds the parser without parsing anything and asks it about the option. Subcommands are not
// added, so options that exist only there, such as `--keys` or `--set`, give false.
bool OptionTakesValue(const std::string& option) {
  CLI::App app;
  CommandLine cmd;
  TypedOptions typed;
  AddOptions(app, cmd, typed);
  // Returns null for an unknown name instead of throwing. Flags expect no items, so their minimum
  // is 0; an option with a value has at least 1.
  const CLI::Option* found = app.get_option_no_throw(option);
  return found && found->get_items_expected_min() > 0;
}

// Takes a copy of the variables at the time of the call; later changes to the process environment
// do not show in it. resourceRoots is left empty, which stands for the built-in folders.
Environment Environment::FromProcess() {
  Environment env;
  env.xdgDataHome = GetEnv("XDG_DATA_HOME");
  env.xdgCacheHome = GetEnv("XDG_CACHE_HOME");
  env.xdgConfigHome = GetEnv("XDG_CONFIG_HOME");
  env.home = GetEnv("HOME");
  env.display = GetEnv("DISPLAY");
  env.waylandDisplay = GetEnv("WAYLAND_DISPLAY");
  env.xdgRuntimeDir = GetEnv("XDG_RUNTIME_DIR");
  env.tmpDir = GetEnv("TMPDIR");
  env.stdoutIsTerminal = isatty(STDOUT_FILENO) == 1;
  const auto noColor = GetEnv("NO_COLOR");
  // Only emptiness counts, not the value: NO_COLOR=0 turns colours off just as NO_COLOR=1 does.
  env.noColor = noColor && !noColor->empty();
  return env;
}

// One of the two is enough. A variable set to an empty string counts as no display.
bool Environment::HasDisplay() const {
  return (display && !display->empty()) || (waylandDisplay && !waylandDisplay->empty());
}

std::string DefaultDataDir(const Environment& env) { return control::DefaultDataDir(env.xdgDataHome, env.home); }

// The value, the variable's name and the folder under the home directory belong together; change
// all three when copying this for another folder.
std::string DefaultCacheDir(const Environment& env) {
  return control::XdgAppFolder(env.xdgCacheHome, env.home, "XDG_CACHE_HOME", ".cache").string();
}

std::string DefaultConfigDir(const Environment& env) {
  return control::XdgAppFolder(env.xdgConfigHome, env.home, "XDG_CONFIG_HOME", ".config").string();
}

// Resolves the cache folder with the same arguments as DefaultCacheDir, so a change to one must be
// made to the other. With XDG_CACHE_HOME=/tmp/c the result is /tmp/c/soundboard/demo.wav.
std::string DefaultDemoAudioPath(const Environment& env) {
  return (control::XdgAppFolder(env.xdgCacheHome, env.home, "XDG_CACHE_HOME", ".cache") / "demo.wav").string();
}

}  // namespace soundboard
