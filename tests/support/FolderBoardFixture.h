// A headless app on a board made from the folder "My Sounds" of the test's scratch folder (the
// small board of SoundFolder.h unless the test changes it), with the lookups the board's tests
// share: an object below "MainUI" by path, the grid's icons row by row, and frames run until a
// condition holds. Single-threaded test use.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/FolderBoard.h"
#include "support/AppFixture.h"
#include "support/SoundFolder.h"
#include "support/WaitFor.h"

class FolderBoardFixture : public AppFixture {
 public:
  // Icon names, row by row.
  using Grid = std::vector<std::vector<std::string>>;

 protected:
  void SetUp() override {
    AppFixture::SetUp();
    folder_ = Scratch().path() / "My Sounds";
    testsupport::MakeSmallBoard(folder_);
  }
  // A runtime on the board of the folder, the grid built. `dataDir` empty: an in-memory store.
  void StartBoard(const std::filesystem::path& dataDir = {}) {
    engine::RuntimeOptions options;
    options.dataDir = dataDir.string();
    StartEngine(std::move(options));
    WithoutAds();
    board::LoadFolderBoard(board::ListBoardFolder(folder_), rt->resources());
    Seconds(0.2);
  }

  static engine::SceneObject* Child(const std::string& path) {
    auto* found = Find("MainUI")->transform().Find(path);
    return found ? &found->gameObject() : nullptr;
  }
  // The icons on the grid, row by row.
  static Grid Shown() {
    Grid rows;
    for (const auto& row : Child("Viewport/Content")->children()) {
      rows.emplace_back();
      for (const auto& icon : row->children()) rows.back().push_back(icon->name());
    }
    return rows;
  }

  // Runs frames until `done` holds, for at most a generous while of real time; done's last answer.
  bool FramesUntil(const std::function<bool()>& done) {
    return testsupport::WaitFor(
        [&] {
          if (done()) return true;
          Frame();
          return done();
        },
        20);
  }

  std::filesystem::path folder_;
};
