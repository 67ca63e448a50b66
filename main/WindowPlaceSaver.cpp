/*
 * Each change of the window's place re-arms one timer. When it fires on the I/O loop it only posts
 * a task, which writes the file on the main thread. That task holds the target weakly, so one
 * still queued when the saver goes writes nothing.
 */
#include "main/WindowPlaceSaver.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/runtime/Runtime.h"
#include "engine/video/SdlVideo.h"
#include "main/Settings.h"

namespace soundboard {

struct WindowPlaceSaver::Target {
  engine::SdlVideo* window;
  std::filesystem::path file;
  std::string kind;

  void Save() const {
    try {
      if (!SaveWindowPlace(file, kind, window->place()))
        engine::Log::Info("the window's place is not remembered: the settings file " + file.string() +
                          " cannot be read");
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("the window's place is not remembered: ") + e.what());
    }
  }
};

WindowPlaceSaver::WindowPlaceSaver(engine::Runtime& runtime, std::filesystem::path file, std::string kind)
    : loop_(runtime.ioLoop()) {
  auto* window = dynamic_cast<engine::SdlVideo*>(runtime.video());
  // The target stays null, which tells the destructor that no hook or timer was set.
  if (!window) return;
  target_ = std::make_shared<Target>(Target{window, std::move(file), std::move(kind)});
  timer_ = loop_.AddTimer([&engine = runtime.engine(), target = std::weak_ptr<const Target>(target_)] {
    engine.Post([target] {
      if (const auto alive = target.lock()) alive->Save();
    });
  });
  window->SetOnPlaceChanged([this] { loop_.ArmTimer(timer_, kSettleSeconds); });
}

WindowPlaceSaver::~WindowPlaceSaver() {
  if (!target_) return;
  // Cleared before the timer goes, since the hook captures this and arms that timer.
  target_->window->SetOnPlaceChanged({});
  loop_.Remove(timer_);
  target_->Save();
}

}  // namespace soundboard
