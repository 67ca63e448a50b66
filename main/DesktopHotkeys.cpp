// Global hotkeys: the system this desktop allows, the settings' bindings, the binder in the window.
#include "main/DesktopHotkeys.h"

#include "control/BoardCommands.h"
#include "control/ControlService.h"
#include "control/x11/X11Hotkeys.h"
#include "engine/core/Log.h"
#include "engine/video/SdlVideo.h"
#include "main/Settings.h"

namespace soundboard {
namespace {

std::optional<std::filesystem::path> SettingsFile(const Environment& env) {
  try {
    return DefaultSettingsPath(env);
  } catch (const std::exception& e) {
    engine::Log::Error(std::string("global hotkeys are not kept: ") + e.what());
    return std::nullopt;
  }
}

// A press of a grabbed chord (or an activation of the portal's shortcut), from the loop's thread:
// on the main thread it plays its icon. In the board's own window, while the icon menu waits for a
// chord, the press is that chord (refused when it plays another icon, or kept when it is the
// icon's own) instead. It reaches the binder through a weak reference, as it may come after the
// binder has gone.
control::GlobalHotkeys::Fired PlayOnMainThread(engine::Runtime& runtime,
                                               const std::weak_ptr<control::HotkeyBinder>& weak) {
  return [&runtime, weak](const control::HotkeyBinding& binding) {
    runtime.engine().Post([&runtime, binding, weak] {
      const auto binder = weak.lock();
      if (binder && runtime.input().focused() && control::HotkeyBinder::TakeGrabbedChord(binding.chord)) return;
      if (!control::PlayIcon(binding.icon)) engine::Log::Error("hotkey: the board has no icon " + binding.icon);
    });
  };
}

}  // namespace

DesktopHotkeys::DesktopHotkeys(engine::Runtime& runtime, const Environment& env, const std::string& board)
    : runtime_(runtime), display_(env.display.value_or("")) {
  wayland_ = env.waylandDisplay && !env.waylandDisplay->empty();
  system_ = control::ChooseHotkeySystem(engine::SdlVideoDriver(), wayland_);
  if (system_ == control::HotkeySystem::None) return;
  file_ = SettingsFile(env);
  std::map<std::string, std::string> hotkeys;
  if (file_) {
    auto all = LoadSettings(*file_).hotkeys;
    if (const auto own = all.find(board); own != all.end()) hotkeys = std::move(own->second);
  }
  binder_ =
      std::make_shared<control::HotkeyBinder>(runtime.engine(), system_, hotkeys, nullptr,
                                              [file = file_, board](const control::HotkeyBinder::Hotkeys& changed) {
                                                if (!file) return;
                                                // Read again first: the file may have changed since (the device
                                                // choice, say).
                                                auto settings = LoadSettings(*file);
                                                settings.hotkeys[board] = changed;
                                                try {
                                                  SaveSettings(*file, settings);
                                                } catch (const std::exception& e) {
                                                  engine::Log::Error(e.what());
                                                }
                                              });
  auto* bus = runtime.desktopBus();
  if (!bus) {
    WithoutPortal();
    return;
  }
  // The portal is asked first; its hooks run on the loop's thread and hand over to the main one.
  // Until it answers nothing is bound: a chord set in the menu meanwhile is bound with the rest.
  const std::weak_ptr<control::HotkeyBinder> weak = binder_;
  control::PortalShortcuts::Hooks hooks;
  hooks.offered = [&runtime, self = self_](std::optional<unsigned> version) {
    runtime.engine().Post([self, version] {
      if (*self) (*self)->PortalAnswered(version);
    });
  };
  hooks.fired = PlayOnMainThread(runtime, weak);
  hooks.assigned = [&runtime, weak](std::map<std::string, std::string> triggers) {
    runtime.engine().Post([weak, triggers = std::move(triggers)] {
      if (const auto binder = weak.lock()) binder->Assigned(triggers);
    });
  };
  portal_ = std::make_unique<control::PortalShortcuts>(*bus, std::move(hooks));
}

void DesktopHotkeys::PortalAnswered(std::optional<unsigned> version) {
  if (!binder_) return;
  if (!version) {
    portal_.reset();
    return WithoutPortal();
  }
  binder_->SetSystem(
      control::ChooseHotkeySystem(engine::SdlVideoDriver(), wayland_, control::PortalOffer::GlobalShortcuts));
  std::vector<std::string> problems;
  binder_->UseGrabs(portal_.get(), &problems);
  for (const auto& problem : problems) engine::Log::Error("settings file " + file_->string() + ": " + problem);
}

void DesktopHotkeys::WithoutPortal() {
  if (system_ == control::HotkeySystem::Wayland) {
    engine::Log::Info(control::WaylandHotkeyNote() + " (soundboard list prints the names)");
    return;
  }
  if (wayland_)
    engine::Log::Info(
        "the window runs through XWayland: its global hotkeys fire only while an X11 window has the focus. " +
        control::WaylandHotkeyNote());
  // The grab takes its key from every window, the board's own too.
  grabs_ = control::OpenX11Hotkeys(runtime_.ioLoop(), display_, PlayOnMainThread(runtime_, binder_));
  if (!grabs_) return;
  std::vector<std::string> problems;
  binder_->UseGrabs(grabs_.get(), &problems);
  for (const auto& problem : problems) engine::Log::Error("settings file " + file_->string() + ": " + problem);
}

// The grabs and the portal go first, so that no press arrives while the binder goes.
DesktopHotkeys::~DesktopHotkeys() {
  *self_ = nullptr;
  grabs_.reset();
  portal_.reset();
  binder_.reset();
}

}  // namespace soundboard
