// End to end: hold an icon for 1.5 s, restart with the same data folder, open the favourites view
// and find that icon there; and a favourite the store cannot keep is said so and fails the run.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "E2eSupport.h"
#include "engine/store/PreferenceStore.h"
#include "store/StoreTestSupport.h"

namespace {

// Collects the names of the icons under the grid container of a scene dump.
void CollectIcons(const nlohmann::json& node, std::vector<std::string>& out, bool inContent = false) {
  if (inContent) {
    for (const auto& row : node["children"])
      for (const auto& icon : row["children"]) out.push_back(icon["name"]);
    return;
  }
  for (const auto& child : node["children"]) CollectIcons(child, out, child["path"] == "MainUI/Viewport/Content");
}

TEST(FavouritesEndToEndTest, AHeldIconIsAFavouriteAfterARestart) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  const auto data = (dir / "data").string();
  const auto first = dir / "hold.txt";
  std::ofstream(first)
      << "wait 0.2\ntap \"Continue\"\nwait 0.5\nhold boing 1.5\nwait 0.3\nexpect \"boing added to favs\"\nscreenshot "
      << (dir / "success.png").string() << "\nquit\n";
  auto run = e2e::Run(dir, "--headless --seed 1 --ads-config none --data-dir " + data + " --script " + first.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const auto second = dir / "show.txt";
  const auto dump = dir / "dump.json";
  std::ofstream(second) << "wait 0.5\ntap MainUI/TopBar/ButtonFavs\nwait 0.3\ndump " << dump.string()
                        << "\nexpect \"Boing\"\nexpect-not \"Laser\"\nquit\n";
  run = e2e::Run(dir, "--headless --seed 1 --ads-config none --data-dir " + data + " --script " + second.string());
  ASSERT_EQ(run.exitCode, 0) << run.output;

  std::ifstream in(dump);
  const auto tree = nlohmann::json::parse(in);
  std::vector<std::string> icons;
  for (const auto& root : tree["objects"]) CollectIcons(root, icons, root["path"] == "MainUI/Viewport/Content");
  EXPECT_EQ(icons, std::vector<std::string>{"boing"});
}

// Another process holds the store's write lock for the whole run, as a full disk would refuse
// every write: the toggle still says "Success", a second pop-up says the change is not saved, and a
// run that ends with it lost exits 1.
TEST(FavouritesEndToEndTest, AFavouriteTheStoreCannotKeepIsSaidSoAndFailsTheRun) {
  const testsupport::TempDir scratch;
  const auto& dir = scratch.path();
  const auto data = dir / "data";
  {
    testsupport::LogCapture quiet;
    auto store = engine::PreferenceStore::OpenFile((data / "preferences.db").string());
    store->SetInt("ConsentSet", 1);
  }
  storetest::RawDb other((data / "preferences.db").string());
  other.Exec("BEGIN IMMEDIATE");
  const auto script = dir / "hold.txt";
  // The second pop-up comes over the first: once it is closed, the "Success" one shows under it.
  std::ofstream(script) << "wait 0.5\nhold boing 1.5\nwait 0.3\nexpect \"The change to favs could not be saved\"\n"
                        << "tap \"OK\"\nwait 0.5\nexpect \"boing added to favs\"\nquit\n";
  const auto run = e2e::Run(
      dir, "--headless --seed 1 --ads-config none --data-dir " + data.string() + " --script " + script.string());
  other.Exec("COMMIT");
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("unsaved change(s); they are lost"), std::string::npos) << run.output;
}

}  // namespace
