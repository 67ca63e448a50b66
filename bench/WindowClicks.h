// What the window benchmarks share for clicking the app: xdotool on the benchmark's display
// (finding a window, its size, clicks), the grid's first icon from a scene dump and its point in
// the window through the letterbox fit of the emulated screen, the programs' "first sound"
// timing lines, and the click-to-sound measure. Header-only; one benchmark's main thread.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/BenchSupport.h"

namespace bench {

// The emulated screen the app's window shows, letterboxed.
inline constexpr double kScreenWidth = 1080, kScreenHeight = 1920;

inline double Ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

// The next "first sound" line of `log` after the `known` ones, waited for up to 3 s.
inline std::optional<std::int64_t> NextSound(const std::filesystem::path& log, std::size_t known) {
  std::optional<std::int64_t> sound;
  WaitFor(
      [&] {
        const auto sounds = FirstSoundsIn(ReadFile(log));
        if (sounds.size() > known) sound = sounds[known];
        return sound.has_value();
      },
      3.0);
  return sound;
}

// The centre of the grid's first icon in layout units, from a scene dump.
inline std::optional<std::pair<double, double>> FirstIconCentre(const std::filesystem::path& layout) {
  const auto tree = nlohmann::json::parse(ReadFile(layout), nullptr, false);
  if (tree.is_discarded() || !tree.contains("objects")) return std::nullopt;
  const nlohmann::json* content = nullptr;
  const auto find = [&](const auto& self, const nlohmann::json& node) -> void {
    if (node.value("path", "") == "MainUI/Viewport/Content") content = &node;
    if (node.contains("children"))
      for (const auto& child : node["children"]) self(self, child);
  };
  for (const auto& root : tree["objects"]) find(find, root);
  if (!content || content->at("children").empty() || content->at("children")[0]["children"].empty())
    return std::nullopt;
  const auto& rect = content->at("children")[0]["children"][0]["rect"];
  if (!rect.is_array() || rect.size() != 4) return std::nullopt;
  return std::pair{rect[0].get<double>() + rect[2].get<double>() / 2,
                   rect[1].get<double>() + rect[3].get<double>() / 2};
}

// A point in layout units to a point of a window of `size`: scaled to the smaller ratio, centred.
inline std::pair<int, int> WindowPoint(std::pair<double, double> layout, std::pair<double, double> size) {
  const double scale = std::min(size.first / kScreenWidth, size.second / kScreenHeight);
  return {static_cast<int>(std::lround((size.first - kScreenWidth * scale) / 2 + layout.first * scale)),
          static_cast<int>(std::lround((size.second - kScreenHeight * scale) / 2 + layout.second * scale))};
}

enum class Click { Quick, TwoCalls };

// xdotool on a display, its output kept in a file of `dir`.
class Xdotool {
 public:
  Xdotool(std::filesystem::path dir, std::string display) : dir_(std::move(dir)), display_(std::move(display)) {}

  // One call; its output, or none when it failed.
  std::optional<std::string> operator()(const std::vector<std::string>& args) const {
    const auto out = dir_ / "xdotool.out";
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), args.begin(), args.end());
    const pid_t pid = Spawn(command, {"DISPLAY=" + display_}, out.string());
    if (pid < 0 || Wait(pid) != 0) return std::nullopt;
    return ReadFile(out);
  }

  // The first visible window of that exact name, or "".
  std::string WindowNamed(const std::string& name) const {
    const auto id = (*this)({"search", "--sync", "--onlyvisible", "--name", "^" + name + "$"});
    return id ? id->substr(0, id->find('\n')) : std::string();
  }

  std::optional<std::pair<double, double>> Size(const std::string& window) const {
    if (window.empty()) return std::nullopt;
    const auto shell = (*this)({"getwindowgeometry", "--shell", window});
    if (!shell) return std::nullopt;
    std::istringstream lines(*shell);
    double width = 0, height = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::stod(line.substr(6));
      if (line.rfind("HEIGHT=", 0) == 0) height = std::stod(line.substr(7));
    }
    if (width <= 0 || height <= 0) return std::nullopt;
    return std::pair{width, height};
  }

  // Clicks at the window point (the pointer moved there first and left to settle) and measures
  // from the start of the xdotool call that sends the release to the program's next "first sound"
  // line: the call's own start-up is in both programs' figures alike, and the sound can never come
  // before it (the call's return, seen by this process later, can). `xdotool click` is given no
  // delay: after its last click it would sleep 100 ms first.
  std::optional<double> TapMs(const std::string& window, int x, int y, Click click,
                              const std::filesystem::path& log) const {
    if (!(*this)({"mousemove", "--sync", "--window", window, std::to_string(x), std::to_string(y)}))
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::size_t known = FirstSoundsIn(ReadFile(log)).size();
    std::int64_t released = 0;
    if (click == Click::Quick) {
      released = SteadyNs();
      if (!(*this)({"click", "--delay", "0", "1"})) return std::nullopt;
    } else {
      if (!(*this)({"mousedown", "1"})) return std::nullopt;
      released = SteadyNs();
      if (!(*this)({"mouseup", "1"})) return std::nullopt;
    }
    const auto sound = NextSound(log, known);
    if (!sound) return std::nullopt;
    return Ms(*sound - released);
  }

 private:
  std::filesystem::path dir_;
  std::string display_;
};

}  // namespace bench
