/*
 * Turns one JSON settings file into a DesktopSettings value and back, keeping what it does not
 * understand. LoadSettings puts the keys it knows into typed members and keeps the rest, along
 * with the raw form of several known keys, in `other`. SaveSettings starts from `other` and lays
 * the typed members over it, so a value held in both places comes from the member. The narrower
 * Save functions load the file afresh, change one entry and save the whole again. Nothing stays in
 * memory between calls except the set of errors already logged.
 */
#include "main/Settings.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "engine/core/BoundedJson.h"
#include "engine/core/Log.h"

namespace soundboard {
namespace {

// Reading and writing share these names, so a key is looked up exactly as it was written. Changing
// one leaves the value in existing files unread. The address and port of the remote page are
// spelled out where they are read.
constexpr const char* kAudioDevice = "audio_device";
constexpr const char* kHotkeys = "hotkeys";
constexpr const char* kAds = "ads";
constexpr const char* kClipCacheMB = "clipCacheMB";
constexpr const char* kCloseToTray = "closeToTray";
constexpr const char* kCloseToTrayTold = "closeToTrayTold";
constexpr const char* kRecentBoards = "recentBoards";
constexpr const char* kIcons = "icons";
constexpr const char* kMode = "mode";
constexpr const char* kVolumeDb = "volumeDb";
constexpr const char* kLabel = "label";
constexpr const char* kMicLevelDb = "micLevelDb";
constexpr const char* kColorScheme = "colorScheme";
constexpr const char* kRemotePage = "remotePage";
constexpr const char* kEnabled = "enabled";
constexpr const char* kWindow = "window";
constexpr const char* kX = "x";
constexpr const char* kY = "y";
constexpr const char* kWidth = "width";
constexpr const char* kHeight = "height";
constexpr const char* kMaximised = "maximised";

// Only logs. The default stays in force because callers report a bad value instead of assigning
// it.
void LogBad(const std::filesystem::path& file, const std::string& what) {
  engine::Log::Error("settings file " + file.string() + ": " + what + "; using the default");
}

// A file read at several places in a run is reported once.
void LogOnce(const std::string& text) {
  // Both statics live as long as the process, and the mutex lets several threads load settings at
  // once. The whole message is the key, so the same file is logged again if its problem changes,
  // say to another line and column.
  static std::mutex mutex;
  static std::set<std::string> logged;
  std::lock_guard lock(mutex);
  if (logged.insert(text).second) engine::Log::Error(text);
}

// The whole text as one JSON object; `problem` says why not (the file, line and column).
std::optional<nlohmann::json> ParseRoot(const std::filesystem::path& file, const std::string& text,
                                        std::string& problem) {
  try {
    // Text that parses is not enough: a root such as [] or 5 is refused too, because the callers
    // walk the root as named keys.
    auto root = engine::ParseBoundedJson(text, "settings file " + file.string());
    if (root.is_object()) return root;
    problem = "settings file " + file.string() + ": is not a JSON object";
  } catch (const engine::BoundedJsonError& e) {
    problem = e.what();
  }
  return std::nullopt;
}

// Why the file there cannot be read as a whole; none when it can, or is missing.
std::optional<std::string> ProblemOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  std::string problem;
  if (ParseRoot(file, text.str(), problem)) return std::nullopt;
  return problem;
}

// Keeps a file that does not parse from being overwritten. SaveSettings calls it before it writes
// anything, and the throw below stops that save while the old file is still in place. A missing
// file, or a path that is not a regular file, is left alone.
void MoveAsideIfUnreadable(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return;
  const auto problem = ProblemOf(file);
  if (!problem) return;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  auto aside = file;
  // For a path, += extends the file name itself, where / would start a new component, so the copy
  // lands in the same folder as the original.
  aside += std::string(".broken-") + stamp;
  // A second bad file within the same second finds the stamped name taken and gets the suffix -2,
  // the next one -3, so an earlier copy is not replaced.
  for (int n = 2; std::filesystem::exists(aside, error); ++n) {
    aside = file;
    aside += std::string(".broken-") + stamp + "-" + std::to_string(n);
  }
  std::filesystem::rename(file, aside, error);
  if (error) {
    throw std::runtime_error("cannot move the unreadable settings file " + file.string() +
                             " aside: " + error.message() + "; it is left as it is");
  }
  engine::Log::Error(*problem + "; it is moved aside to " + aside.string() + " and new settings are written");
}

// "icons".BOARD.ICON as the log names it.
std::string IconPath(const std::string& board, const std::string& icon) {
  return std::string("\"") + kIcons + "\"." + board + "." + icon;
}

// One icon's entry: the fields known go into `setting`, the others into `other`; a known field
// of the wrong kind is logged and left at its default.
void ReadIconEntry(const std::filesystem::path& file, const std::string& where, const nlohmann::json& fields,
                   IconSetting& setting, nlohmann::json& other) {
  for (const auto& [field, value] : fields.items()) {
    if (field == kMode) {
      const auto mode = value.is_string() ? RetapModeFromName(value.get<std::string>()) : std::nullopt;
      if (mode) setting.mode = *mode;
      else LogBad(file, where + "." + kMode + " is not one of play-over, restart, stop, loop");
    } else if (field == kVolumeDb) {
      // JSON has one kind of number, so -6 and -6.0 both count as whole, while -6.5 does not. A
      // value that is not whole turns into 0.0 on the next line only as a filler: `whole` is
      // tested again before anything is stored.
      const bool whole = value.is_number_integer() || (value.is_number_float() && std::isfinite(value.get<double>()) &&
                                                       value.get<double>() == std::round(value.get<double>()));
      const double db = whole ? value.get<double>() : 0.0;
      if (whole && db >= kMinIconVolumeDb && db <= kMaxIconVolumeDb) setting.volumeDb = static_cast<int>(db);
      else
        LogBad(file, where + "." + kVolumeDb + " is not a whole number of dB from " + std::to_string(kMinIconVolumeDb) +
                         " to " + std::to_string(kMaxIconVolumeDb));
    } else if (field == kLabel) {
      // An empty label is refused, so a label that is set always has text; having no label is
      // expressed by leaving the field out.
      if (value.is_string() && !value.get<std::string>().empty()) setting.label = value.get<std::string>();
      else LogBad(file, where + "." + kLabel + " is not a text that is not empty");
    } else {
      other[field] = value;
    }
  }
}

// Errors are contained at the level where they occur: a bad board skips that board, a bad icon
// skips that icon, and a bad field costs only that field.
void ReadIcons(const std::filesystem::path& file, const nlohmann::json& value, DesktopSettings& settings) {
  if (!value.is_object()) {
    LogBad(file, std::string("\"") + kIcons + "\" is not an object of boards' icon settings");
    return;
  }
  for (const auto& [board, icons] : value.items()) {
    if (!icons.is_object()) {
      LogBad(file, std::string("\"") + kIcons + "\"." + board + " is not an object of icons' settings");
      continue;
    }
    for (const auto& [icon, fields] : icons.items()) {
      const std::string where = IconPath(board, icon);
      if (!fields.is_object()) {
        LogBad(file, where + " is not an object of the icon's settings");
        continue;
      }
      IconSetting setting;
      nlohmann::json other = nlohmann::json::object();
      ReadIconEntry(file, where, fields, setting, other);
      // One entry can feed both maps. {"mode": "loop", "glow": 1} gives `icons` the loop mode and
      // `iconsOther` {"glow": 1}; WriteIcons joins them again. A known field with a bad value goes
      // into neither map, so the next save leaves it out.
      if (!setting.IsDefault()) settings.icons[board][icon] = std::move(setting);
      if (!other.empty()) settings.iconsOther[board][icon] = std::move(other);
    }
  }
}

// The "icons" object: every board's icons not at their defaults, or with fields of a newer version.
nlohmann::json WriteIcons(const DesktopSettings& settings) {
  nlohmann::json all = nlohmann::json::object();
  // Unknown fields go in first and the known ones are set on top, so neither pass wipes out the
  // other. An icon whose known settings are all at their defaults still keeps its unknown fields
  // this way.
  for (const auto& [board, icons] : settings.iconsOther)
    for (const auto& [icon, other] : icons)
      if (other.is_object() && !other.empty()) all[board][icon] = other;
  for (const auto& [board, icons] : settings.icons)
    for (const auto& [icon, setting] : icons) {
      if (setting.IsDefault()) continue;
      auto& entry = all[board][icon];
      // Indexing creates a null for an icon that had no unknown fields; it has to become an object
      // before fields are set on it.
      if (!entry.is_object()) entry = nlohmann::json::object();
      // Only values that differ from the default are written, matching ReadIconEntry, which starts
      // from a default setting. An icon at mode loop and 0 dB is stored as {"mode": "loop"}.
      if (setting.mode != RetapMode::PlayOver) entry[kMode] = std::string(RetapModeName(setting.mode));
      if (setting.volumeDb != 0) entry[kVolumeDb] = setting.volumeDb;
      if (setting.label) entry[kLabel] = *setting.label;
    }
  return all;
}

// A whole number from `low` to `high` at `field` of `entry`; none (logged) when it is missing or is not one.
std::optional<int> WindowNumber(const std::filesystem::path& file, const std::string& where,
                                const nlohmann::json& entry, const char* field, int low, int high) {
  const auto it = entry.find(field);
  // The range is checked on 64 bits before narrowing to int, so a large number such as 5000000000
  // is refused instead of wrapping into the range.
  if (it != entry.end() && it->is_number_integer() && it->get<std::int64_t>() >= low && it->get<std::int64_t>() <= high)
    return it->get<int>();
  LogBad(file, where + "." + field + " is not a whole number of pixels from " + std::to_string(low) + " to " +
                   std::to_string(high));
  return std::nullopt;
}

// The "recentBoards" array: folders, newest first; entries that are not texts are left out, and
// only the first kMaxRecentBoards count.
void ReadRecentBoards(const std::filesystem::path& file, const nlohmann::json& value, DesktopSettings& settings) {
  if (!value.is_array()) {
    LogBad(file, std::string("\"") + kRecentBoards + "\" is not an array of folders");
    return;
  }
  for (const auto& entry : value) {
    // A bad entry is skipped without using up a place. Entries after the list is full are still
    // checked and logged, but not added.
    if (!entry.is_string() || entry.get<std::string>().empty()) {
      LogBad(file, std::string("\"") + kRecentBoards + "\" holds an entry that is not a folder");
      continue;
    }
    if (settings.recentBoards.size() < kMaxRecentBoards) settings.recentBoards.push_back(entry.get<std::string>());
  }
}

// The "window" object: each kind of board's place; an entry that is not whole is left out.
// The remote page's entry; none when it is not of the form {"enabled": bool, "address": "A.B.C.D"
// (optional), "port": 1..65535 (optional)}.
std::optional<RemotePageSettings> ReadRemotePage(const nlohmann::json& value) {
  // All or nothing, unlike the icons: one bad field rejects the whole entry, so the page is never
  // enabled with an address or port other than the one the file asked for.
  if (!value.is_object() || !value.contains(kEnabled) || !value[kEnabled].is_boolean()) return std::nullopt;
  RemotePageSettings page;
  page.enabled = value[kEnabled].get<bool>();
  if (value.contains("address")) {
    const auto& address = value["address"];
    in_addr parsed{};
    // inet_pton returns 1 only for a dotted IPv4 address, so host names and IPv6 addresses are
    // refused. The parsed form is dropped; the text is what is kept.
    if (!address.is_string() || inet_pton(AF_INET, address.get<std::string>().c_str(), &parsed) != 1)
      return std::nullopt;
    page.address = address.get<std::string>();
  }
  if (value.contains("port")) {
    const auto& port = value["port"];
    // Port 0 is refused when written out. Leaving the port out gives the default 0, which stands
    // for any free port.
    if (!port.is_number_integer() || port.get<std::int64_t>() < 1 || port.get<std::int64_t>() > 65535)
      return std::nullopt;
    page.port = port.get<int>();
  }
  return page;
}

void ReadWindow(const std::filesystem::path& file, const nlohmann::json& value, DesktopSettings& settings) {
  if (!value.is_object()) {
    LogBad(file, std::string("\"") + kWindow + "\" is not an object of the window's places");
    return;
  }
  for (const auto& [kind, entry] : value.items()) {
    const std::string where = std::string("\"") + kWindow + "\"." + kind;
    if (!entry.is_object()) {
      LogBad(file, where + " is not an object of the window's place");
      continue;
    }
    // All four numbers are read before any is tested, so each bad field gets its own log line in
    // one load.
    const auto x = WindowNumber(file, where, entry, kX, -kMaxWindowCoordinate, kMaxWindowCoordinate);
    const auto y = WindowNumber(file, where, entry, kY, -kMaxWindowCoordinate, kMaxWindowCoordinate);
    const auto width = WindowNumber(file, where, entry, kWidth, 1, kMaxWindowCoordinate);
    const auto height = WindowNumber(file, where, entry, kHeight, 1, kMaxWindowCoordinate);
    // Unlike the numbers, this field is optional: missing or bad, it counts as false and the place
    // is still used.
    bool maximised = false;
    if (const auto it = entry.find(kMaximised); it != entry.end()) {
      if (it->is_boolean()) maximised = it->get<bool>();
      else LogBad(file, where + "." + kMaximised + " is not true or false");
    }
    // A place is taken only with all four numbers, never half filled from defaults. A size of 0
    // fails the lower limit of 1 and drops the entry.
    if (x && y && width && height) settings.window[kind] = {*x, *y, *width, *height, maximised};
  }
}

}  // namespace

DesktopSettings LoadSettings(const std::filesystem::path& file) {
  DesktopSettings settings;
  std::error_code error;
  if (!std::filesystem::exists(file, error)) return settings;
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) {
    LogBad(file, "cannot be read");
    return settings;
  }
  std::string problem;
  auto parsed = ParseRoot(file, text.str(), problem);
  if (!parsed) {
    LogOnce(problem + "; using the defaults");
    // Tells a damaged file from a missing one, since both give defaults. The savers that must not
    // disturb a damaged file test this field before they write.
    settings.unreadable = problem;
    return settings;
  }
  nlohmann::json& root = *parsed;
  for (auto& [key, value] : root.items()) {
    if (key == kAudioDevice) {
      // A null is accepted silently and means the same as a missing key: the system's default
      // output.
      if (value.is_string()) settings.audioDevice = value.get<std::string>();
      else if (!value.is_null()) LogBad(file, std::string("\"") + kAudioDevice + "\" is not a text");
    } else if (key == kHotkeys) {
      if (!value.is_object()) {
        LogBad(file, std::string("\"") + kHotkeys + "\" is not an object of boards' hotkeys");
        continue;
      }
      // A text under "hotkeys" is the older flat shape: the built-in board's. A board's own
      // entries win over those.
      std::map<std::string, std::string> flat;
      for (auto& [name, entry] : value.items()) {
        if (entry.is_string()) {
          flat[name] = entry.get<std::string>();
          continue;
        }
        if (!entry.is_object()) {
          LogBad(file, std::string("\"") + kHotkeys + "\"." + name + " is neither a key name nor a board's hotkeys");
          continue;
        }
        // Indexing adds the board even when its object is empty; SaveSettings skips boards without
        // hotkeys, so it is not written back.
        auto& board = settings.hotkeys[name];
        for (auto& [icon, keyName] : entry.items()) {
          if (keyName.is_string()) board[icon] = keyName.get<std::string>();
          else LogBad(file, std::string("\"") + kHotkeys + "\"." + name + "." + icon + " is not a key name");
        }
      }
      // Done after the loop so that the order of keys in the file does not matter. insert leaves
      // existing icons alone: with "horn": "F9" in the flat shape and "built-in": {"horn": "F5"}
      // beside it, horn ends up on F5.
      if (!flat.empty()) settings.hotkeys[kBuiltInBoard].insert(flat.begin(), flat.end());
    } else if (key == kIcons) {
      ReadIcons(file, value, settings);
    } else if (key == kMicLevelDb) {
      if (value.is_number() && value.get<double>() >= kMinMicLevelDb && value.get<double>() <= kMaxMicLevelDb)
        settings.micLevelDb = value.get<double>();
      else
        LogBad(file, std::string("\"") + kMicLevelDb + "\" is not a level in dB from " +
                         std::to_string(static_cast<int>(kMinMicLevelDb)) + " to " +
                         std::to_string(static_cast<int>(kMaxMicLevelDb)));
    } else {
      // Keys handled in this branch, and unknown ones, also reach `other` in raw form at its end,
      // whether or not their value was valid. A clipCacheMB of 4 is below the minimum of 8, so it
      // is logged and not used, yet the 4 is written back on the next save.
      if (key == kWindow) ReadWindow(file, value, settings);
      if (key == kRecentBoards) ReadRecentBoards(file, value, settings);
      if (key == kAds) {
        if (value.is_boolean()) settings.ads = value.get<bool>();
        else LogBad(file, std::string("\"") + kAds + "\" is not true or false");
      } else if (key == kColorScheme) {
        if (value.is_string() && (value == "desktop" || value == "dark" || value == "light"))
          settings.colorScheme = value.get<std::string>();
        else LogBad(file, std::string("\"") + kColorScheme + "\" is not \"desktop\", \"dark\" or \"light\"");
      } else if (key == kRemotePage) {
        if (auto page = ReadRemotePage(value)) {
          // Copied before the move on the next line empties the page. Both members stay at their
          // defaults when the entry is malformed.
          settings.remotePageEnabled = page->enabled;
          settings.remotePage = std::move(*page);
        } else
          LogBad(file, std::string("\"") + kRemotePage +
                           "\" is not {\"enabled\": true or false, \"address\": an IPv4 address (optional), "
                           "\"port\": 1 to 65535}");
      } else if (key == kCloseToTray || key == kCloseToTrayTold) {
        if (value.is_boolean())
          (key == kCloseToTray ? settings.closeToTray : settings.closeToTrayTold) = value.get<bool>();
        else LogBad(file, "\"" + key + "\" is not true or false");
      } else if (key == kClipCacheMB) {
        if (value.is_number_integer() && value.get<std::int64_t>() >= kMinClipCacheMB &&
            value.get<std::int64_t>() <= kMaxClipCacheMB)
          settings.clipCacheMB = value.get<int>();
        else
          LogBad(file, std::string("\"") + kClipCacheMB + "\" is not a whole number of MiB from " +
                           std::to_string(kMinClipCacheMB) + " to " + std::to_string(kMaxClipCacheMB));
      }
      settings.other[key] = value;
    }
  }
  return settings;
}

void SaveSettings(const std::filesystem::path& file, const DesktopSettings& settings) {
  // Members that are read only, such as the ads switch or the colour scheme, are not written from
  // their fields below. They survive only through this copy, so a change to one must be made in
  // `other`.
  nlohmann::json root = settings.other.is_object() ? settings.other : nlohmann::json::object();
  // An unset value removes its key instead of writing null, so clearing the device in memory
  // clears it in the file too.
  if (settings.audioDevice) root[kAudioDevice] = *settings.audioDevice;
  else root.erase(kAudioDevice);
  if (settings.micLevelDb) root[kMicLevelDb] = *settings.micLevelDb;
  else root.erase(kMicLevelDb);
  // Rebuilt from nothing, because LoadSettings does not keep the hotkeys in `other`. This is also
  // where the older flat shape disappears: its entries now sit under the built-in board.
  root[kHotkeys] = nlohmann::json::object();
  for (const auto& [board, icons] : settings.hotkeys) {
    if (icons.empty()) continue;
    auto& entry = root[kHotkeys][board] = nlohmann::json::object();
    for (const auto& [icon, key] : icons) entry[icon] = key;
  }
  if (auto icons = WriteIcons(settings); !icons.empty()) root[kIcons] = std::move(icons);
  else root.erase(kIcons);
  // Over what the file held: the other kinds and the fields of a newer version stay.
  if (!settings.window.empty() && !root[kWindow].is_object()) root[kWindow] = nlohmann::json::object();
  for (const auto& [kind, place] : settings.window) {
    // Only the five known fields are set on the entry that is there, so a kind's extra fields
    // stay. An entry that is not an object is replaced.
    auto& entry = root[kWindow][kind];
    if (!entry.is_object()) entry = nlohmann::json::object();
    entry[kX] = place.x;
    entry[kY] = place.y;
    entry[kWidth] = place.width;
    entry[kHeight] = place.height;
    entry[kMaximised] = place.maximised;
  }

  if (!settings.recentBoards.empty()) root[kRecentBoards] = settings.recentBoards;

  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  // Has to come before the final rename, which would otherwise put the new settings in the damaged
  // file's place.
  MoveAsideIfUnreadable(file);
  auto temporary = file;
  // The temporary file sits in the same folder because a rename is atomic only within one file
  // system. The process id keeps two running instances from writing into the same temporary file.
  temporary += ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << root.dump(2) << '\n';
    // Writes are buffered, so a full disk may not show until the flush; testing the stream before
    // it could pass a truncated file on to the rename.
    out.flush();
    if (!out) {
      std::filesystem::remove(temporary, error);
      throw std::runtime_error("cannot write the settings file " + file.string());
    }
  }
  // The inner block has closed the stream by now, so the complete file is what takes the name.
  // Readers see the old content or the new, not a part.
  std::filesystem::rename(temporary, file, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw std::runtime_error("cannot replace the settings file " + file.string() + ": " + error.message());
  }
}

void SaveBoardIcons(const std::filesystem::path& file, const std::string& board, const IconSettings::Map& icons) {
  auto settings = LoadSettings(file);
  // Replaces the board's whole map: an icon absent from `icons` loses its known settings, while
  // its unknown fields come back through `iconsOther`.
  settings.icons[board] = icons;
  SaveSettings(file, settings);
}

bool SaveWindowPlace(const std::filesystem::path& file, const std::string& kind, const engine::WindowPlace& place) {
  auto settings = LoadSettings(file);
  // Without this test the save would start from defaults and SaveSettings would move the damaged
  // file aside.
  if (settings.unreadable) return false;
  settings.window[kind] = place;
  SaveSettings(file, settings);
  return true;
}

std::vector<std::string> WithRecentBoard(std::vector<std::string> recent, const std::string& folder) {
  // Removing the folder first keeps it from appearing twice: A, B, C with C opened again becomes
  // C, A, B. With eight folders kept, a new one makes nine and the resize drops the oldest.
  std::erase(recent, folder);
  recent.insert(recent.begin(), folder);
  if (recent.size() > kMaxRecentBoards) recent.resize(kMaxRecentBoards);
  return recent;
}

bool SaveRecentBoard(const std::filesystem::path& file, const std::string& folder) {
  auto settings = LoadSettings(file);
  if (settings.unreadable) return false;
  settings.recentBoards = WithRecentBoard(std::move(settings.recentBoards), folder);
  SaveSettings(file, settings);
  return true;
}

bool SaveCloseToTrayTold(const std::filesystem::path& file) {
  auto settings = LoadSettings(file);
  if (settings.unreadable) return false;
  // Set in `other` and not in the member of the same name, because SaveSettings does not write
  // that member.
  settings.other[kCloseToTrayTold] = true;
  SaveSettings(file, settings);
  return true;
}

void SaveRemotePageEnabled(const std::filesystem::path& file, bool enabled) {
  auto settings = LoadSettings(file);
  // Works on the raw entry, so the address and port stay as the file has them. A missing or
  // malformed entry becomes an object holding only the switch. There is no test for an unreadable
  // file here: SaveSettings then moves it aside and writes a new one.
  auto& entry = settings.other[kRemotePage];
  if (!entry.is_object()) entry = nlohmann::json::object();
  entry[kEnabled] = enabled;
  SaveSettings(file, settings);
}

std::filesystem::path DefaultSettingsPath(const Environment& env) {
  return std::filesystem::path(DefaultConfigDir(env)) / "settings.json";
}

}  // namespace soundboard
