// Keeps the window's place in the settings file for the next run of the same kind of board: a
// second after the window last moved, was resized or maximised (so a drag writes the file once,
// at its end), and once more when the run ends. The settle timer is a source of the runtime's I/O
// loop; the save runs on the main thread, posted from it. Made and destroyed on the main thread,
// before the runtime goes.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/platform/IoLoop.h"

namespace engine {
class Runtime;
class SdlVideo;
}  // namespace engine

namespace soundboard {

class WindowPlaceSaver {
 public:
  // Seconds after the last change of the window's place before it is written.
  static constexpr double kSettleSeconds = 1.0;

  // Nothing is kept for a run without a window.
  WindowPlaceSaver(engine::Runtime& runtime, std::filesystem::path file, std::string kind);
  // Writes the place as it is now (the run's end).
  ~WindowPlaceSaver();
  WindowPlaceSaver(const WindowPlaceSaver&) = delete;
  WindowPlaceSaver& operator=(const WindowPlaceSaver&) = delete;

 private:
  struct Target;
  engine::IoLoop& loop_;
  std::shared_ptr<Target> target_;  // what a posted save writes; gone with the saver
  engine::IoLoop::SourceId timer_ = 0;
};

}  // namespace soundboard
