// The desktop's colour scheme, read from the Settings portal on the run's session bus: once at the
// start (ReadOne, else the older Read, whose value comes wrapped in one more variant) and after each
// SettingChanged of org.freedesktop.appearance's color-scheme. Every value reaches the main thread
// through Engine::Post; no portal, an error or a value that is not a number reads as no preference
// (0). The proxy lives on the bus's loop thread: made there, ended there by the destructor (which
// the main thread runs). Made and destroyed on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/platform/DesktopBus.h"

namespace engine {

class Engine;

// org.freedesktop.appearance color-scheme: 0 no preference, 1 prefer dark, 2 prefer light.
using ColourScheme = std::uint32_t;

class DesktopAppearance {
 public:
  // `report` runs on the main thread with each value: the first read, then every change.
  DesktopAppearance(DesktopBus& bus, Engine& engine, std::function<void(ColourScheme)> report);
  ~DesktopAppearance();
  DesktopAppearance(const DesktopAppearance&) = delete;
  DesktopAppearance& operator=(const DesktopAppearance&) = delete;

  // The value a reply or a signal carries: a uint32 in a variant, or in a variant of a variant;
  // anything else is no preference.
  static ColourScheme FromVariant(const sdbus::Variant& value);

 private:
  struct State;
  DesktopBus& bus_;
  std::shared_ptr<State> state_;
};

}  // namespace engine
