// The bad inputs a user can cause, in one table, as the user meets them: each row runs the program
// (in-process, from its command line, with its own data folder holding two favourites from an
// earlier run) through a short script of a tap, the options panel and its "Follow us" link, and
// gives the message the run shows (standard error and the log; it names the file, key or address),
// its exit code, and whether the app runs on to the end of the script. After every row the stored
// data is still there as it was. Damaged files of the installation come from a folder of
// resources searched before the built-in ones.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/store/PreferenceStore.h"
#include "main/Program.h"
#include "store/StoreTestSupport.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A tap on the first row's middle icon, the options panel, its "Follow us" link and "Back", then a
// dump that shows the run got to the end (points on the phone screen, in layout units).
constexpr const char* kScript =
    "wait 0.5\ntap @540,360\nwait 0.3\ntap @816,100\nwait 0.8\ntap @540,1088\nwait 0.3\ntap @540,1442\nwait 0.5\n"
    "dump ran.json\nquit\n";

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// The folders of one row: the data folder with the earlier run's store, an overlay of resources
// searched first, and the scene file a row may write.
struct Folders {
  fs::path root, data, overlay;
  fs::path Store() const { return data / "preferences.db"; }
  // The built-in board with `edit` applied to the first component of type `type`, written as a
  // scene file of its own.
  std::string BoardWith(const std::string& type, const std::function<void(json&)>& edit) const {
    std::ifstream in(std::string(SOUNDBOARD_RESOURCE_DIR) + "/scenes/soundboard.json");
    json scene = json::parse(in);
    bool found = false;
    std::function<void(json&)> walk = [&](json& object) {
      for (auto& component : object["components"])
        if (!found && component["type"] == type) {
          edit(component);
          found = true;
        }
      if (object.contains("children"))
        for (auto& child : object["children"]) walk(child);
    };
    for (auto& object : scene["objects"]) walk(object);
    EXPECT_TRUE(found) << "no " << type << " on the board";
    const auto file = root / "board.json";
    Write(file, scene.dump(1));
    return file.string();
  }
};

// What the row checks after the run: by default, that the store still holds the favourites and
// the consent of the earlier run.
enum class Kept { Favourites, FileAsItWas, WrongTypesAsTheyWere };

struct BadInput {
  const char* what;
  // Prepares the row's input; answers the extra command-line arguments.
  std::function<std::vector<std::string>(const Folders&)> prepare;
  int exitCode;
  std::string message;  // a fragment of the message; "{dir}" stands for the row's folder
  bool runsOn;
  Kept kept = Kept::Favourites;
  bool meaninglessAsRoot = false;  // a permission that root does not feel
};

// Replaces the file a resource path resolves to with `bytes`, in the overlay.
std::function<std::vector<std::string>(const Folders&)> Damaged(const std::string& relative, const std::string& bytes) {
  return [=](const Folders& f) {
    Write(f.overlay / relative, bytes);
    return std::vector<std::string>{};
  };
}

std::function<std::vector<std::string>(const Folders&)> Board(const std::string& type, std::string field, json value) {
  return [=](const Folders& f) {
    return std::vector<std::string>{"--scene", f.BoardWith(type, [&](json& c) { c[field] = value; })};
  };
}

std::function<std::vector<std::string>(const Folders&)> RemoteConfig(const std::string& body) {
  return [=](const Folders& f) {
    Write(f.root / "remote.json", body);
    return std::vector<std::string>{"--remote-config", (f.root / "remote.json").string()};
  };
}

const std::vector<BadInput>& Rows() {
  static const std::vector<BadInput> rows = {
      // ---- Scenes ----
      {"missing scene",
       [](const Folders&) {
         return std::vector<std::string>{"--scene", "no-such-board"};
       },
       1, "scene \"no-such-board\" not found", false},
      {"scene that is not JSON",
       [](const Folders& f) {
         Write(f.root / "broken.json", "{ \"objects\": [ ");
         return std::vector<std::string>{"--scene", (f.root / "broken.json").string()};
       },
       1, "{dir}/broken.json", false},
      {"scene field of the wrong type", Board("PanelIcons", "buttons1", 5), 1, "{dir}/board.json", false},
      // ---- Templates, clips, mixers, animations, pictures ----
      {"missing icon template", Board("PanelIcons", "buttons1", json{"boing", "no-such-icon", "laser"}), 0,
       "Buttons/no-such-icon", true},
      {"icon template that is not JSON", Damaged("Buttons/boing.json", "{ \"name\": "), 0,
       "{dir}/overlay/Buttons/boing.json", true},
      {"missing clip", Board("Tonwick", "sfxClips", json{{"keys", {"iconclick"}}, {"values", {"clips/no-such-clip"}}}),
       1, "clips/no-such-clip", false},
      {"clip that is no audio", Damaged("clips/boing.wav", "RIFF....WAVEnot really"), 0,
       "{dir}/overlay/clips/boing.wav", true},
      {"missing mixer", Board("Tonwick", "audioMixer", "mixers/no-such-mixer"), 1, "mixers/no-such-mixer", false},
      {"mixer that is not JSON", Damaged("mixers/Main.json", "[1, 2"), 1,
       "field 'audioMixer': mixer file '{dir}/overlay/mixers/Main.json': not valid JSON", false},
      {"missing animation", Board("Animator", "controller", "animations/no-such-animation"), 0,
       "Animator on 'CanvasOptions/PanelOptions': resource \"animations/no-such-animation\" not found", true},
      {"animation that is not JSON", Damaged("animations/OptionsPanel.json", "{"), 0,
       "{dir}/overlay/animations/OptionsPanel.json", true},
      {"missing picture", Board("Image", "sprite", "pictures/no-such-picture"), 1, "pictures/no-such-picture", false},
      // A picture is read when it is first drawn: the run takes a screenshot.
      {"picture that is no picture",
       [](const Folders& f) {
         Write(f.overlay / "pictures/star.png", "\x89PNG\r\n\x1a\nbroken");
         return std::vector<std::string>{"--screenshot", (f.root / "shot.png").string()};
       },
       0, "{dir}/overlay/pictures/star.png", true},
      // ---- The data folder ----
      {"data folder that is a file",
       [](const Folders& f) {
         Write(f.root / "plain-file", "not a folder");
         return std::vector<std::string>{"--data-dir", (f.root / "plain-file").string()};
       },
       1, "{dir}/plain-file", false},
      {"data folder of another program's files",
       [](const Folders& f) {
         Write(f.data / "notes.txt", "someone else's notes");
         Write(f.data / "cache" / "thing.bin", "bytes");
         return std::vector<std::string>{};
       },
       0, "Preferences: opened '{dir}/data/preferences.db'", true},
      {"unreadable data folder",
       [](const Folders& f) {
         fs::permissions(f.data, fs::perms::none);
         return std::vector<std::string>{};
       },
       1, "{dir}/data", false, Kept::Favourites, true},
      {"read-only data folder",
       [](const Folders& f) {
         fs::permissions(f.data, fs::perms::owner_read | fs::perms::owner_exec);
         return std::vector<std::string>{};
       },
       1, "{dir}/data", false, Kept::Favourites, true},
      {"read-only store file",
       [](const Folders& f) {
         fs::permissions(f.Store(), fs::perms::owner_read);
         return std::vector<std::string>{};
       },
       1, "{dir}/data/preferences.db", false, Kept::Favourites, true},
      // ---- The preference store ----
      {"store of another program",
       [](const Folders& f) {
         fs::remove(f.Store());
         storetest::RawDb(f.Store().string()).Exec("CREATE TABLE songs(title TEXT); INSERT INTO songs VALUES('x');");
         return std::vector<std::string>{};
       },
       1, "preference store '{dir}/data/preferences.db' cannot be opened", false, Kept::FileAsItWas},
      {"store with values of the wrong type",
       [](const Folders& f) {
         testsupport::LogCapture quiet;
         auto store = engine::PreferenceStore::OpenFile(f.Store().string());
         store->SetString("FavsCount", "two");
         return std::vector<std::string>{};
       },
       0, "key 'FavsCount' holds a text, not an integer", true, Kept::WrongTypesAsTheyWere},
      // ---- The remote configuration ----
      {"remote configuration that is not JSON", RemoteConfig("<html>not json</html>"), 0, "{dir}/remote.json", true},
      {"remote configuration with wrong types", RemoteConfig(R"({"RandomAdsFactor": "often", "AppVersion": "1.0"})"), 0,
       "Remote config: \"RandomAdsFactor\" holds \"often\", not a 32-bit integer", true},
      {"remote configuration version of the wrong type", RemoteConfig(R"({"AppVersion": [2]})"), 0,
       "Remote config: \"AppVersion\" holds [2], not a text", true},
      // ---- Addresses ----
      {"link with a scheme the app does not open", Board("PanelOptions", "facebookUrl", "file:///etc/passwd"), 0,
       "file:///etc/passwd", true},
      {"remote configuration address with another scheme",
       [](const Folders&) {
         return std::vector<std::string>{"--remote-config", "ftp://example.org/config.json"};
       },
       0, "the fetch from ftp://example.org/config.json failed: Unsupported protocol", true},
      // ---- Boards made from a folder ----
      {"folder board with a file that is not audio",
       [](const Folders& f) {
         fs::create_directories(f.root / "sounds");
         fs::copy_file(std::string(SOUNDBOARD_GENERATED_DIR) + "/clips/boing.wav", f.root / "sounds" / "boing.wav");
         Write(f.root / "sounds" / "broken.wav", "not a sound");
         return std::vector<std::string>{"--board", (f.root / "sounds").string()};
       },
       0, "Board sounds: skipped broken.wav: cannot decode audio clip '{dir}/sounds/broken.wav'", true},
      {"empty folder board",
       [](const Folders& f) {
         fs::create_directories(f.root / "nothing");
         return std::vector<std::string>{"--board", (f.root / "nothing").string()};
       },
       0, "Board nothing: 0 sounds in 0 tabs", true},
      {"folder board that does not exist",
       [](const Folders& f) {
         return std::vector<std::string>{"--board", (f.root / "no-such-folder").string()};
       },
       2, "--board: the folder {dir}/no-such-folder does not exist", false},
      {"folder board that is a file",
       [](const Folders& f) {
         Write(f.root / "a-file", "plain");
         return std::vector<std::string>{"--board", (f.root / "a-file").string()};
       },
       2, "--board: {dir}/a-file is not a folder", false},
  };
  return rows;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

// The files in the data folder that are not the store's, with their bytes.
std::map<std::string, std::string> OtherFiles(const fs::path& data) {
  std::map<std::string, std::string> files;
  std::error_code ec;
  if (!fs::is_directory(data, ec)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(data, ec))
    if (entry.is_regular_file() && !entry.path().filename().string().starts_with("preferences.db"))
      files[entry.path().string()] = storetest::ReadBytes(entry.path().string());
  return files;
}

struct Outcome {
  int exitCode = -1;
  std::string shown;  // standard error, the log and standard output, as the user reads them
  bool ranToTheEnd = false;
};

Outcome RunRow(const Folders& f, const std::vector<std::string>& extra) {
  Write(f.root / "script.txt", kScript);
  std::vector<std::string> args = {"soundboard",   "--headless", "--seed",   "1",
                                   "--ads-config", "none",       "--script", (f.root / "script.txt").string()};
  args.insert(args.end(), extra.begin(), extra.end());
  // The row's own data folder and remote configuration, else the defaults of the table.
  const auto given = [&](const char* option) { return std::find(extra.begin(), extra.end(), option) != extra.end(); };
  if (!given("--data-dir")) args.insert(args.end(), {"--data-dir", f.data.string()});
  if (!given("--remote-config")) args.insert(args.end(), {"--remote-config", "none"});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());

  Outcome outcome;
  std::ostringstream out, err;
  testsupport::LogCapture log;
  const auto parsed = soundboard::ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  if (!parsed.options) {
    outcome.exitCode = parsed.exitCode;
    outcome.shown = parsed.error;
    return outcome;
  }
  soundboard::Environment env;
  env.home = (f.root / "home").string();
  env.xdgConfigHome = (f.root / "home" / "config").string();
  env.xdgCacheHome = (f.root / "home" / "cache").string();
  env.resourceRoots = {f.overlay.string()};
  for (const auto& root : engine::Runtime::BuiltInResourceRoots()) env.resourceRoots.push_back(root);
  const fs::path cwd = fs::current_path();
  fs::current_path(f.root);  // the script's dump lands in the row's folder
  outcome.exitCode = soundboard::RunProgram(*parsed.options, env, out, err);
  fs::current_path(cwd);
  outcome.shown = err.str() + out.str();
  for (const auto& line : engine::Log::Captured()) outcome.shown += line.text + "\n";
  outcome.ranToTheEnd = fs::exists(f.root / "ran.json");
  return outcome;
}

TEST(BadInputTest, EachBadInputNamesItsFileKeepsTheStoredDataAndEndsAsItShould) {
  const bool root = geteuid() == 0;
  for (const auto& row : Rows()) {
    SCOPED_TRACE(row.what);
    if (row.meaninglessAsRoot && root) {
      std::cout << "[ skipped  ] " << row.what
                << ": running as root, which reads and writes regardless of permissions\n";
      continue;
    }
    testsupport::TempDir dir("soundboard_bad_input");
    const Folders f{dir.path(), dir.path() / "data", dir.path() / "overlay"};
    fs::create_directories(f.overlay);
    {
      testsupport::LogCapture quiet;
      auto store = engine::PreferenceStore::OpenFile(f.Store().string());
      store->SetInt("ConsentSet", 1);
      store->SetInt("FavsCount", 2);
      store->SetString("favsList_0", "boing");
      store->SetString("favsList_1", "laser");
    }
    const auto extra = row.prepare(f);
    const std::string before = storetest::ReadBytes(f.Store().string());
    const auto othersBefore = OtherFiles(f.data);
    const auto outcome = RunRow(f, extra);
    fs::permissions(f.data, fs::perms::owner_all);
    if (fs::exists(f.Store())) fs::permissions(f.Store(), fs::perms::owner_read | fs::perms::owner_write);

    EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.shown;
    const auto message = Replace(row.message, "{dir}", dir.path().string());
    EXPECT_NE(outcome.shown.find(message), std::string::npos) << "expected \"" << message << "\" in:\n"
                                                              << outcome.shown;
    EXPECT_EQ(outcome.ranToTheEnd, row.runsOn) << outcome.shown;

    for (const auto& [file, bytes] : othersBefore) EXPECT_EQ(storetest::ReadBytes(file), bytes) << file;
    testsupport::LogCapture quiet;
    switch (row.kept) {
      case Kept::Favourites: {
        auto store = engine::PreferenceStore::OpenReadOnly(f.Store().string());
        EXPECT_EQ(store->GetInt("ConsentSet"), 1);
        EXPECT_EQ(store->GetInt("FavsCount"), 2);
        EXPECT_EQ(store->GetString("favsList_0"), "boing");
        EXPECT_EQ(store->GetString("favsList_1"), "laser");
        break;
      }
      case Kept::FileAsItWas: EXPECT_EQ(storetest::ReadBytes(f.Store().string()), before); break;
      case Kept::WrongTypesAsTheyWere: {
        auto store = engine::PreferenceStore::OpenReadOnly(f.Store().string());
        EXPECT_EQ(store->GetString("FavsCount"), "two");
        EXPECT_EQ(store->GetString("favsList_0"), "boing");
        EXPECT_EQ(store->GetString("favsList_1"), "laser");
        break;
      }
    }
  }
}

}  // namespace
