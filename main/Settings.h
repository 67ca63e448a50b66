// The desktop settings of our own: the output device, the global hotkeys and the icons' settings,
// kept as JSON in
// $XDG_CONFIG_HOME/soundboard/settings.json (else ~/.config/soundboard/settings.json). The
// preference store keeps only favourites and consent. Values only; any thread. Keys this version
// does not know are kept as they were read and written back, so an older app never drops a newer
// one's settings.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/IconSettings.h"
#include "engine/video/WindowPlace.h"
#include "main/CommandLine.h"

namespace soundboard {

inline constexpr int kMinClipCacheMB = 8;
inline constexpr int kMaxClipCacheMB = 65536;
inline constexpr double kMinMicLevelDb = -30.0;
inline constexpr double kMaxMicLevelDb = 12.0;
// The key of the built-in board's hotkeys and icons' settings in the settings file.
inline constexpr const char* kBuiltInBoard = "built-in";
// The window's place is kept per kind of board: the built-in board's under kBuiltInBoard, every
// board made from a folder's under this key.
inline constexpr const char* kFolderBoards = "folder";
// How many folder boards "recentBoards" keeps.
inline constexpr std::size_t kMaxRecentBoards = 8;
// How far from the desktop's origin, and how large, a remembered window may be, in pixels.
inline constexpr int kMaxWindowCoordinate = 1 << 20;

// "remotePage": the board's remote page on the local network.
struct RemotePageSettings {
  bool enabled = false;
  std::optional<std::string> address;  // an IPv4 address; none: the default route's interface
  int port = 0;                        // 1..65535; 0: any free port
  friend bool operator==(const RemotePageSettings&, const RemotePageSettings&) = default;
};

struct DesktopSettings {
  // The output device's name as the audio layer lists it; none: the system's default output.
  std::optional<std::string> audioDevice;
  // Global hotkeys per board: the board's key (kBuiltInBoard, or a folder board's canonical
  // folder) -> icon object name -> key name (as engine::KeyFromName reads it), optionally after
  // modifiers: "F9", "Ctrl+Alt+B" (control/GlobalHotkeys.h reads them). The file keeps them as
  // "hotkeys": {BOARD: {ICON: KEY}}; an older file's flat "hotkeys": {ICON: KEY} is read as the
  // built-in board's and written back in the new shape.
  std::map<std::string, std::map<std::string, std::string>> hotkeys;
  // The icons' settings per board (the same board keys as the hotkeys): board -> icon key -> its
  // re-tap mode, volume and label, kept as "icons": {BOARD: {ICON: {"mode": "loop", "volumeDb": -6,
  // "label": "Spring"}}}, each field only when it is not the default. Icons the board no longer
  // has are kept. A value of the wrong kind is logged and taken as the default.
  std::map<std::string, IconSettings::Map> icons;
  // The fields of an icon's entry this version does not know: board -> icon -> {field: value},
  // written back unchanged.
  std::map<std::string, std::map<std::string, nlohmann::json>> iconsOther;
  // The window's size, place and maximised state per kind of board (kBuiltInBoard, kFolderBoards),
  // kept as "window": {KIND: {"x": 10, "y": 40, "width": 600, "height": 900, "maximised": false}}
  // (the normal size and place, the ones a maximised window returns to). An entry with a field
  // missing or of the wrong kind is logged and not used; kinds and fields this version does not
  // know are kept in `other` and written back.
  std::map<std::string, engine::WindowPlace> window;
  // "recentBoards": the canonical folders of the folder boards opened last, newest first, each
  // once, at most kMaxRecentBoards (the rest of a longer list is dropped). Entries that are not
  // texts are logged and left out.
  std::vector<std::string> recentBoards;
  // "ads": false runs without advertising, as --no-ads does. Read only: the key is kept in `other`.
  bool ads = true;
  // "clipCacheMB": the cap of the memory that holds sounds read whole on their first play, in MiB
  // (kMinClipCacheMB..kMaxClipCacheMB); none: the engine's default. Read only, kept in `other`.
  std::optional<int> clipCacheMB;
  // "micLevelDb": the level of the microphone mixed into the virtual one (--mic-through), in dB
  // (kMinMicLevelDb..kMaxMicLevelDb); none: 0 dB. A value out of range or not a number is logged
  // and taken as none.
  std::optional<double> micLevelDb;
  // "colorScheme": the board's look, "desktop", "dark" or "light" as --color-scheme takes them
  // (which wins over it); another value is logged and taken as none. Read only, kept in `other`.
  std::optional<std::string> colorScheme;
  // "remotePage": {"enabled": bool, "address": "ADDR" (optional), "port": N}; --remote-page wins
  // over it. A value of the wrong form is logged and taken as none (the page off). Read only, kept
  // in `other`.
  std::optional<RemotePageSettings> remotePage;
  // "closeToTray": false makes the window's close button quit even while the tray item is
  // registered (default true: the board goes on in the tray). Read only, kept in `other`.
  bool closeToTray = true;
  // "closeToTrayTold": true once the pop-up that says the board goes on in the tray has been shown
  // (SaveCloseToTrayTold). Read only, kept in `other`.
  bool closeToTrayTold = false;
  // "remotePage"."enabled" of a well-formed `remotePage`: the phone remote was switched on in the
  // options panel (or the file says so), so the board listens for it from the start; false
  // otherwise. Read only: the key is kept in `other` with its other fields (SaveRemotePageEnabled
  // writes it).
  bool remotePageEnabled = false;
  // Everything else the file held, written back unchanged.
  nlohmann::json other = nlohmann::json::object();
  // Why the file as a whole could not be read (it names the file, and the line and column of a
  // syntax error); none when it was read or is missing.
  std::optional<std::string> unreadable;
};

// A missing file gives the defaults. A file that cannot be read, is not JSON or holds a key of the
// wrong type logs an error naming the file (and the key) and gives the defaults for what is
// wrong; the file itself is left untouched until the next Save. A file that cannot be read as a
// whole is logged once per run, however often it is loaded.
DesktopSettings LoadSettings(const std::filesystem::path& file);
// Writes a temporary file beside `file` and renames it over it, so a crash leaves either the old
// settings or the new ones; creates the folder. A file there that cannot be read as a whole is
// first moved aside to `file`.broken-<time> (logged), never written over. Throws
// std::runtime_error naming the file.
void SaveSettings(const std::filesystem::path& file, const DesktopSettings& settings);

// Writes `icons` as the board's icons' settings into the file as it is now (read again first:
// the hotkeys, the other boards and keys of newer versions are kept, and each icon's unknown
// fields). Throws as SaveSettings does.
void SaveBoardIcons(const std::filesystem::path& file, const std::string& board, const IconSettings::Map& icons);

// Writes `place` as the window's place for boards of `kind` into the file as it is now (read again
// first, as SaveBoardIcons does). A file there that cannot be read as a whole is left as it is (the
// place is saved at every run's end, unasked, so it never moves a file aside): false then. Throws
// as SaveSettings does.
bool SaveWindowPlace(const std::filesystem::path& file, const std::string& kind, const engine::WindowPlace& place);

// `recent` with `folder` first, once, and at most kMaxRecentBoards folders.
std::vector<std::string> WithRecentBoard(std::vector<std::string> recent, const std::string& folder);

// Puts `folder` (canonical) first in the file's "recentBoards" as it is now (read again first, as
// SaveBoardIcons does). Written unasked when a folder board opens, so a file there that cannot be
// read as a whole is left as it is: false then. Throws as SaveSettings does.
bool SaveRecentBoard(const std::filesystem::path& file, const std::string& folder);

// Writes "closeToTrayTold": true into the file as it is now (read again first, as SaveWindowPlace
// does); false when a file there cannot be read as a whole (left as it is). Throws as SaveSettings
// does.
bool SaveCloseToTrayTold(const std::filesystem::path& file);

// Writes `enabled` as the file's "remotePage"."enabled" (the entry's other fields and the file's
// other keys as they were: read again first, as SaveBoardIcons does). Throws as SaveSettings does.
void SaveRemotePageEnabled(const std::filesystem::path& file, bool enabled);

// DefaultConfigDir(env)/settings.json. Throws std::runtime_error when neither an absolute
// XDG_CONFIG_HOME nor HOME is set.
std::filesystem::path DefaultSettingsPath(const Environment& env);

}  // namespace soundboard
