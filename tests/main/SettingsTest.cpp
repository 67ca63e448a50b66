// The desktop settings file: a round trip keeps what was set and what this version does not know,
// a missing file gives the defaults, and a damaged file or key gives the defaults for that part with
// an error naming the file, leaving the file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "main/Settings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace soundboard {
namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string Read(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// A case of a key's table: the settings file holding `text`, read. With `said`, the log names the
// file and says `said` when `logged` (and not otherwise). Saved back, each of `keys` is written as
// `text` had it.
DesktopSettings ReadAndWriteBack(const std::string& text, std::initializer_list<const char*> keys,
                                 const char* said = nullptr, bool logged = true) {
  testsupport::TempDir dir;
  testsupport::LogCapture log;
  const auto file = dir.File("settings.json");
  Write(file, text);
  const auto settings = LoadSettings(file);
  if (said) {
    EXPECT_EQ(engine::Log::Contains("settings file " + file + ": " + said), logged);
  }
  SaveSettings(file, settings);
  const auto written = nlohmann::json::parse(Read(file)), given = nlohmann::json::parse(text);
  for (const char* key : keys)
    EXPECT_EQ(written.value(key, nlohmann::json()), given.value(key, nlohmann::json())) << key;
  return settings;
}

TEST(Settings, RoundTripKeepsUnknownKeys) {
  testsupport::TempDir dir;
  const auto file = dir.File("config/soundboard/settings.json");
  EXPECT_FALSE(LoadSettings(file).audioDevice);  // missing: defaults, nothing created
  EXPECT_FALSE(std::filesystem::exists(file));

  DesktopSettings settings;
  settings.audioDevice = "Speakers \"left\" ü";
  using Icons = std::map<std::string, std::string>;
  settings.hotkeys = {{kBuiltInBoard, Icons{{"boing", "F5"}, {"laser", "Ctrl+1"}}},
                      {"/home/me/clips", Icons{{"kick", "F7"}}}};
  settings.other["from_a_newer_version"] = {1, 2};
  SaveSettings(file, settings);

  const auto back = LoadSettings(file);
  EXPECT_EQ(back.audioDevice, settings.audioDevice);
  EXPECT_EQ(back.hotkeys, settings.hotkeys);
  EXPECT_EQ(back.other["from_a_newer_version"], nlohmann::json({1, 2}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "config/soundboard"), {}), 1)
      << "no temporary file is left behind";
}

TEST(Settings, DamagedFileOrKeyGivesDefaultsAndNamesTheFile) {
  struct Case {
    const char* text;
    bool deviceKept;
    std::size_t hotkeys;  // the built-in board's
  };
  const Case cases[] = {
      {"not json {", false, 0},
      {"[1, 2]", false, 0},
      {R"({"audio_device": 7, "hotkeys": {"boing": "F5"}})", false, 1},
      {R"({"audio_device": "Out", "hotkeys": ["F5"]})", true, 0},
      {R"({"audio_device": "Out", "hotkeys": {"boing": 5, "laser": "F6"}})", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const auto file = dir.File("settings.json");
    Write(file, c.text);
    const auto settings = LoadSettings(file);
    EXPECT_EQ(settings.audioDevice.has_value(), c.deviceKept);
    EXPECT_EQ(settings.hotkeys.contains(kBuiltInBoard) ? settings.hotkeys.at(kBuiltInBoard).size() : 0, c.hotkeys);
    EXPECT_TRUE(engine::Log::Contains("settings file " + file)) << "the error names the file";
    EXPECT_EQ(Read(file), c.text) << "loading never rewrites the file";
  }
}

// One stray comma: the run reads the defaults and says where once, however often the file is
// read; the first save moves the file aside, never over it.
TEST(Settings, AFileThatDoesNotParseIsNamedOnceAndMovedAsideBeforeASave) {
  testsupport::TempDir dir;
  testsupport::LogCapture log;
  const auto file = dir.File("settings.json");
  const std::string text = "{\"audio_device\": \"Out\",\n \"hotkeys\": {\"boing\": \"F5\",}}\n";
  Write(file, text);
  for (int i = 0; i < 4; ++i) {
    const auto settings = LoadSettings(file);
    EXPECT_FALSE(settings.audioDevice);
    ASSERT_TRUE(settings.unreadable);
    EXPECT_NE(settings.unreadable->find("line 2, column"), std::string::npos) << *settings.unreadable;
  }
  int named = 0;
  for (const auto& line : engine::Log::Captured())
    named += line.text.find("settings file " + file) != std::string::npos;
  EXPECT_EQ(named, 1) << "logged once";

  DesktopSettings settings = LoadSettings(file);
  settings.hotkeys[kBuiltInBoard]["laser"] = "F6";
  SaveSettings(file, settings);
  std::vector<std::filesystem::path> aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().filename().string().starts_with("settings.json.broken-")) aside.push_back(entry.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(Read(aside[0].string()), text) << "the user's file is kept as it was";
  EXPECT_TRUE(engine::Log::Contains(aside[0].string())) << "the move is said";
  EXPECT_EQ(LoadSettings(file).hotkeys[kBuiltInBoard], (std::map<std::string, std::string>{{"laser", "F6"}}));
}

// Hotkeys are kept per board. An older file's flat icon -> key object is the built-in board's, and
// a save writes it back in the per-board shape, which reads the same again.
TEST(Settings, HotkeysAreReadPerBoardFromTheOldAndTheNewShape) {
  using Icons = std::map<std::string, std::string>;
  using Boards = std::map<std::string, Icons>;
  struct Case {
    const char* text;
    Boards boards;
    bool logged;
  };
  const Case cases[] = {
      {R"({"hotkeys": {"boing": "F5", "laser": "Ctrl+1"}})",
       Boards{{kBuiltInBoard, Icons{{"boing", "F5"}, {"laser", "Ctrl+1"}}}}, false},
      {R"({"hotkeys": {"built-in": {"boing": "F5"}, "/home/me/clips": {"drums|kick": "F6"}}})",
       Boards{{kBuiltInBoard, Icons{{"boing", "F5"}}}, {"/home/me/clips", Icons{{"drums|kick", "F6"}}}}, false},
      // Both shapes: the board's own entry wins over the flat one for the same icon.
      {R"({"hotkeys": {"boing": "F5", "laser": "F8", "built-in": {"boing": "F9"}}})",
       Boards{{kBuiltInBoard, Icons{{"boing", "F9"}, {"laser", "F8"}}}}, false},
      {R"({"hotkeys": {"/home/me/clips": {"kick": 5, "snare": "F2"}, "boing": 3}})",
       Boards{{"/home/me/clips", Icons{{"snare", "F2"}}}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const auto file = dir.File("settings.json");
    Write(file, c.text);
    const auto settings = LoadSettings(file);
    EXPECT_EQ(settings.hotkeys, c.boards);
    EXPECT_EQ(engine::Log::Contains("settings file " + file), c.logged);
    SaveSettings(file, settings);
    const auto written = nlohmann::json::parse(Read(file));
    for (const auto& [name, entry] : written.at("hotkeys").items())
      EXPECT_TRUE(entry.is_object()) << name << " is written in the per-board shape";
    EXPECT_EQ(LoadSettings(file).hotkeys, c.boards);
  }
}

TEST(Settings, AdsFalseRunsWithoutAdsAndIsWrittenBackAsItWas) {
  struct AdsCase {
    const char* text;
    bool ads;
    bool logged;  // an error naming the file and the key
  };
  const AdsCase kCases[] = {
      {R"({"ads": false})", false, false},
      {R"({"ads": true})", true, false},
      {R"({})", true, false},
      {R"({"ads": "no"})", true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadAndWriteBack(c.text, {"ads"}, "\"ads\" is not true or false", c.logged).ads, c.ads);
  }
}

TEST(Settings, ClipCacheMBTakesAWholeNumberInItsRangeAndIsWrittenBackAsItWas) {
  struct CacheCase {
    const char* text;
    std::optional<int> mb;
    bool logged;
  };
  const CacheCase kCases[] = {
      {R"({"clipCacheMB": 256})", 256, false},
      {R"({})", std::nullopt, false},
      {R"({"clipCacheMB": 2})", std::nullopt, true},
      {R"({"clipCacheMB": 1e9})", std::nullopt, true},
      {R"({"clipCacheMB": "lots"})", std::nullopt, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const auto file = dir.File("settings.json");
    Write(file, c.text);
    const auto settings = LoadSettings(file);
    EXPECT_EQ(settings.clipCacheMB, c.mb);
    EXPECT_EQ(engine::Log::Contains("settings file " + file + ": \"clipCacheMB\" is not a whole number of MiB"),
              c.logged);
    SaveSettings(file, settings);
    EXPECT_EQ(nlohmann::json::parse(Read(file)).value("clipCacheMB", nlohmann::json()),
              nlohmann::json::parse(c.text).value("clipCacheMB", nlohmann::json()));
  }
}

// The microphone's level: a number of dB in its range is kept and written back; anything else is
// logged, taken as the default and left out of the file written next.
TEST(Settings, MicLevelDbTakesALevelInItsRange) {
  struct LevelCase {
    const char* text;
    std::optional<double> db;
    bool logged;
  };
  const LevelCase kCases[] = {
      {R"({"micLevelDb": -6})", -6.0, false},
      {R"({"micLevelDb": 4.5})", 4.5, false},
      {R"({"micLevelDb": 12})", 12.0, false},
      {R"({})", std::nullopt, false},
      {R"({"micLevelDb": -31})", std::nullopt, true},
      {R"({"micLevelDb": 13})", std::nullopt, true},
      {R"({"micLevelDb": "loud"})", std::nullopt, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const auto file = dir.File("settings.json");
    Write(file, c.text);
    const auto settings = LoadSettings(file);
    EXPECT_EQ(settings.micLevelDb, c.db);
    EXPECT_EQ(engine::Log::Contains("settings file " + file + ": \"micLevelDb\" is not a level in dB from -30 to 12"),
              c.logged);
    SaveSettings(file, settings);
    const auto written = nlohmann::json::parse(Read(file)).value("micLevelDb", nlohmann::json());
    EXPECT_EQ(written, c.db ? nlohmann::json(*c.db) : nlohmann::json());
  }
}

TEST(Settings, ColorSchemeTakesDesktopDarkOrLightAndIsWrittenBackAsItWas) {
  const struct {
    const char* text;
    std::optional<std::string> scheme;
    bool logged;
  } cases[] = {
      {R"({"colorScheme": "desktop"})", "desktop", false}, {R"({"colorScheme": "dark"})", "dark", false},
      {R"({"colorScheme": "light"})", "light", false},     {R"({})", std::nullopt, false},
      {R"({"colorScheme": "Dark"})", std::nullopt, true},  {R"({"colorScheme": 1})", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadAndWriteBack(c.text, {"colorScheme"}, "\"colorScheme\" is not", c.logged).colorScheme, c.scheme);
  }
}

TEST(Settings, RemotePageTakesItsSwitchAddressAndPortAndIsWrittenBackAsItWas) {
  using Page = soundboard::RemotePageSettings;
  const struct {
    const char* text;
    std::optional<Page> page;
  } cases[] = {
      {R"({"remotePage": {"enabled": true, "port": 8080}})", Page{true, std::nullopt, 8080}},
      {R"({"remotePage": {"enabled": false, "address": "192.168.1.20", "port": 1}})", Page{false, "192.168.1.20", 1}},
      {R"({"remotePage": {"enabled": true}})", Page{true, std::nullopt, 0}},
      {R"({})", std::nullopt},
      {R"({"remotePage": true})", std::nullopt},
      {R"({"remotePage": {"port": 8080}})", std::nullopt},
      {R"({"remotePage": {"enabled": true, "port": 0}})", std::nullopt},
      {R"({"remotePage": {"enabled": true, "port": 65536}})", std::nullopt},
      {R"({"remotePage": {"enabled": true, "port": "80"}})", std::nullopt},
      {R"({"remotePage": {"enabled": true, "address": "phone.local", "port": 80}})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const bool given = nlohmann::json::parse(c.text).contains("remotePage");
    EXPECT_EQ(ReadAndWriteBack(c.text, {"remotePage"}, "\"remotePage\" is not", given && !c.page).remotePage, c.page);
  }
}

// The icons' settings per board beside the hotkeys: only what is not the default is written, the
// fields of a newer version are kept per icon, and a file without "icons" has none.
TEST(Settings, IconSettingsRoundTripBesideTheHotkeysAndKeepUnknownFields) {
  testsupport::TempDir dir;
  const auto file = dir.File("settings.json");
  Write(file, R"({"hotkeys": {"boing": "F5"}, "ads": false})");
  auto settings = LoadSettings(file);
  EXPECT_TRUE(settings.icons.empty()) << "an older file has no icons' settings";

  settings.icons[kBuiltInBoard]["boing"] = {RetapMode::Loop, -6, "Spring"};
  settings.icons[kBuiltInBoard]["laser"] = {RetapMode::Restart, 0, std::nullopt};
  settings.icons["/home/me/clips"]["Drums|kick.wav"] = {RetapMode::PlayOver, 12, std::nullopt};
  settings.iconsOther[kBuiltInBoard]["boing"] = {{"colour", "red"}};
  settings.iconsOther[kBuiltInBoard]["gone"] = {{"colour", "blue"}};
  SaveSettings(file, settings);

  const auto written = nlohmann::json::parse(Read(file));
  EXPECT_EQ(written.at("icons").at(kBuiltInBoard).at("boing"),
            nlohmann::json({{"mode", "loop"}, {"volumeDb", -6}, {"label", "Spring"}, {"colour", "red"}}));
  EXPECT_EQ(written.at("icons").at(kBuiltInBoard).at("laser"), nlohmann::json({{"mode", "restart"}}))
      << "defaults are left out";
  EXPECT_EQ(written.at("icons").at(kBuiltInBoard).at("gone"), nlohmann::json({{"colour", "blue"}}));
  EXPECT_EQ(written.at("hotkeys").at(kBuiltInBoard).at("boing"), "F5");
  EXPECT_EQ(written.at("ads"), false);

  const auto back = LoadSettings(file);
  EXPECT_EQ(back.icons, settings.icons);
  EXPECT_EQ(back.iconsOther, settings.iconsOther);
  EXPECT_EQ(back.hotkeys, settings.hotkeys);

  // Every icon back at its defaults, with nothing else of its own: no "icons" key at all.
  DesktopSettings plain;
  plain.icons[kBuiltInBoard]["boing"] = {};
  SaveSettings(file, plain);
  EXPECT_FALSE(nlohmann::json::parse(Read(file)).contains("icons"));
}

// What a run's change of an icon writes: this board's icons replaced, everything else of the file
// as it was, and the next run reads them back.
TEST(Settings, ABoardsIconsAreSavedIntoTheFileAsItIsAndReadBackByTheNextRun) {
  testsupport::TempDir dir;
  const auto file = dir.File("settings.json");
  Write(file, R"({"hotkeys": {"built-in": {"boing": "F5"}}, "audio_device": "Out", "newer": [1],
                  "icons": {"/home/me/clips": {"kick.wav": {"label": "Kick"}},
                            "built-in": {"laser": {"mode": "stop", "colour": "red"}, "gone": {"volumeDb": 3}}}})");
  IconSettings settings;
  settings.Load(LoadSettings(file).icons[kBuiltInBoard],
                [&](const IconSettings::Map& icons) { SaveBoardIcons(file, kBuiltInBoard, icons); });
  settings.SetLabel("boing", "Spring");
  settings.SetVolumeDb("boing", -6);
  settings.SetMode("laser", RetapMode::PlayOver);

  const auto back = LoadSettings(file);
  EXPECT_EQ(back.icons.at(kBuiltInBoard),
            (IconSettings::Map{{"boing", {RetapMode::PlayOver, -6, "Spring"}}, {"gone", {RetapMode::PlayOver, 3, {}}}}))
      << "an icon the board lacks is kept";
  EXPECT_EQ(back.icons.at("/home/me/clips").at("kick.wav").label, "Kick");
  EXPECT_EQ(back.iconsOther.at(kBuiltInBoard).at("laser"), nlohmann::json({{"colour", "red"}}));
  EXPECT_EQ(back.hotkeys.at(kBuiltInBoard).at("boing"), "F5");
  EXPECT_EQ(back.audioDevice, "Out");
  EXPECT_EQ(back.other.at("newer"), nlohmann::json({1}));
}

TEST(Settings, ABadIconValueIsLoggedByItsKeyAndLeftAtItsDefault) {
  struct Case {
    const char* icons;     // the value of "icons"
    const char* named;     // what the log line names
    IconSetting expected;  // the built-in board's "boing"
  };
  const Case cases[] = {
      {R"({"built-in": {"boing": {"mode": "bounce", "volumeDb": -6}}})",
       R"("icons".built-in.boing.mode)",
       {RetapMode::PlayOver, -6, {}}},
      {R"({"built-in": {"boing": {"mode": "stop", "volumeDb": 13}}})",
       R"("icons".built-in.boing.volumeDb)",
       {RetapMode::Stop, 0, {}}},
      {R"({"built-in": {"boing": {"volumeDb": -6.5, "label": "S"}}})",
       R"("icons".built-in.boing.volumeDb)",
       {RetapMode::PlayOver, 0, "S"}},
      {R"({"built-in": {"boing": {"volumeDb": "-6", "label": ""}}})", R"("icons".built-in.boing.label)", {}},
      {R"({"built-in": {"boing": {"label": 5, "mode": "loop"}}})",
       R"("icons".built-in.boing.label)",
       {RetapMode::Loop, 0, {}}},
      {R"({"built-in": {"boing": "loop"}})", R"("icons".built-in.boing is not)", {}},
      {R"({"built-in": ["boing"]})", R"("icons".built-in is not)", {}},
      {R"(["boing"])", R"("icons" is not)", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.icons);
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const auto file = dir.File("settings.json");
    Write(file, std::string(R"({"hotkeys": {"boing": "F5"}, "icons": )") + c.icons + "}");
    const auto settings = LoadSettings(file);
    const auto own = settings.icons.find(kBuiltInBoard);
    const auto boing =
        own == settings.icons.end() || !own->second.contains("boing") ? IconSetting{} : own->second.at("boing");
    EXPECT_EQ(boing, c.expected);
    EXPECT_TRUE(engine::Log::Contains("settings file " + file + ": " + c.named)) << "the line names the file and key";
    EXPECT_EQ(settings.hotkeys.at(kBuiltInBoard).at("boing"), "F5") << "the rest of the file is read";
  }
}

TEST(Settings, TheWindowsPlaceIsKeptPerKindOfBoardBesideWhatTheFileHeld) {
  testsupport::TempDir dir;
  const auto file = dir.File("settings.json");
  Write(file, R"({"audio_device": "Out", "icons": {"built-in": {"boing": {"label": "Spring"}}},
                  "window": {"folder": {"x": 5, "y": 6, "width": 700, "height": 800, "dpi": 96},
                             "tablet": {"x": 1}}})");
  const engine::WindowPlace builtIn{-1200, 30, 490, 870, true};
  SaveWindowPlace(file, kBuiltInBoard, builtIn);
  const auto back = LoadSettings(file);
  EXPECT_EQ(back.window.at(kBuiltInBoard), builtIn);
  EXPECT_EQ(back.window.at(kFolderBoards), (engine::WindowPlace{5, 6, 700, 800, false}));
  EXPECT_EQ(back.audioDevice, "Out");
  EXPECT_EQ(back.icons.at(kBuiltInBoard).at("boing").label, "Spring");
  const auto raw = nlohmann::json::parse(Read(file));
  EXPECT_EQ(raw["window"]["folder"]["dpi"], 96) << "a field of a newer version stays";
  EXPECT_EQ(raw["window"]["tablet"], nlohmann::json({{"x", 1}})) << "a kind this version does not know stays";

  // Saved unasked at a run's end, the place never moves a file that does not parse aside.
  const std::string broken = R"({"audio_device": "Out",})";
  Write(file, broken);
  testsupport::LogCapture log;
  EXPECT_FALSE(SaveWindowPlace(file, kBuiltInBoard, builtIn));
  EXPECT_EQ(Read(file), broken);
}

TEST(Settings, AWindowPlaceWithAFieldMissingOrWrongIsLoggedByItsKeyAndNotUsed) {
  struct Case {
    const char* entry;  // the value of "window"."built-in"
    const char* named;  // what the log line names
  };
  const Case cases[] = {
      {R"({"x": 1, "y": 2, "width": 600})", R"("window".built-in.height)"},
      {R"({"x": 1.5, "y": 2, "width": 600, "height": 900})", R"("window".built-in.x)"},
      {R"({"x": 1, "y": 2, "width": 0, "height": 900})", R"("window".built-in.width)"},
      {R"({"x": 1, "y": 99999999999, "width": 600, "height": 900})", R"("window".built-in.y)"},
      {R"({"x": 1, "y": 2, "width": 600, "height": "900"})", R"("window".built-in.height)"},
      {R"([1, 2, 600, 900])", R"("window".built-in is not)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const auto file = dir.File("settings.json");
    Write(file, std::string(R"({"audio_device": "Out", "window": {"built-in": )") + c.entry + "}}");
    const auto settings = LoadSettings(file);
    EXPECT_FALSE(settings.window.contains(kBuiltInBoard));
    EXPECT_TRUE(engine::Log::Contains("settings file " + file + ": " + c.named)) << "the line names the file and key";
    EXPECT_EQ(settings.audioDevice, "Out") << "the rest of the file is read";
  }
  // A maximised flag of the wrong kind leaves the place usable, not maximised.
  testsupport::TempDir dir;
  testsupport::LogCapture log;
  const auto file = dir.File("settings.json");
  Write(file, R"({"window": {"built-in": {"x": 1, "y": 2, "width": 600, "height": 900, "maximised": "yes"}}})");
  EXPECT_EQ(LoadSettings(file).window.at(kBuiltInBoard), (engine::WindowPlace{1, 2, 600, 900, false}));
  EXPECT_TRUE(engine::Log::Contains(R"("window".built-in.maximised)"));
}

TEST(Settings, RecentBoardsPutTheNewestFirstOnceAndKeepEight) {
  using List = std::vector<std::string>;
  const struct {
    const char* what;
    List before;
    List after;  // with "/new" opened
  } kCases[] = {
      {"the first", {}, {"/new"}},
      {"before the others", {"/a", "/b"}, {"/new", "/a", "/b"}},
      {"moved to the front, not twice", {"/a", "/new", "/b"}, {"/new", "/a", "/b"}},
      {"the oldest dropped past eight",
       {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
       {"/new", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(WithRecentBoard(c.before, "/new"), c.after);
  }

  // Into the file as it is: what it held stays, and entries that are not folders are left out.
  testsupport::TempDir dir;
  const auto file = dir.File("settings.json");
  Write(file, R"({"hotkeys": {"built-in": {"boing": "F9"}}, "recentBoards": ["/a", 7, "", "/b"], "newer": true})");
  ASSERT_TRUE(SaveRecentBoard(file, "/b"));
  const auto back = LoadSettings(file);
  EXPECT_EQ(back.recentBoards, (List{"/b", "/a"}));
  EXPECT_EQ(back.hotkeys.at(kBuiltInBoard).at("boing"), "F9");
  EXPECT_EQ(back.other["newer"], true);

  // A file that cannot be read is not moved aside for a list nobody asked to change.
  Write(file, "{ not json");
  EXPECT_FALSE(SaveRecentBoard(file, "/c"));
  EXPECT_EQ(Read(file), "{ not json");
}

TEST(Settings, DefaultPathFollowsXdgConfigHome) {
  Environment env;
  env.home = "/home/a";
  EXPECT_EQ(DefaultSettingsPath(env), "/home/a/.config/soundboard/settings.json");
  env.xdgConfigHome = "/x/conf";
  EXPECT_EQ(DefaultSettingsPath(env), "/x/conf/soundboard/settings.json");
  env.xdgConfigHome = "relative/conf";  // a relative XDG folder is ignored, as the basedir rules say
  EXPECT_EQ(DefaultSettingsPath(env), "/home/a/.config/soundboard/settings.json");
}

// The tray's keys: the close button's choice and whether its pop-up has been shown, true or false
// only. Each is written back as it was, and the pop-up's flag is saved into the file as it is.
TEST(Settings, TheTraysKeysAreReadAndTheTellingIsSavedIntoTheFileAsItIs) {
  struct TrayCase {
    const char* text;
    bool closeToTray;
    bool told;
    const char* logged;  // what the log names, or null
  };
  const TrayCase kCases[] = {
      {R"({})", true, false, nullptr},
      {R"({"closeToTray": false, "closeToTrayTold": true})", false, true, nullptr},
      {R"({"closeToTray": "no"})", true, false, "\"closeToTray\" is not true or false"},
      {R"({"closeToTrayTold": 1})", true, false, "\"closeToTrayTold\" is not true or false"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto settings = ReadAndWriteBack(c.text, {"closeToTray", "closeToTrayTold"}, c.logged);
    EXPECT_EQ(settings.closeToTray, c.closeToTray);
    EXPECT_EQ(settings.closeToTrayTold, c.told);
  }
  testsupport::TempDir dir;
  const auto file = dir.File("settings.json");
  Write(file, R"({"closeToTray": false, "hotkeys": {"built-in": {"boing": "F9"}}})");
  ASSERT_TRUE(SaveCloseToTrayTold(file));
  const auto settings = LoadSettings(file);
  EXPECT_TRUE(settings.closeToTrayTold);
  EXPECT_FALSE(settings.closeToTray);
  EXPECT_EQ(settings.hotkeys.at("built-in").at("boing"), "F9");
}

}  // namespace
}  // namespace soundboard
