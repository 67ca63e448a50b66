// A JSON picture of the live scene tree for scripts and debugging: every object (the scene's roots,
// then the roots kept across loads) with its name, path, active flags, rect, component types, text
// and children. Reads the scene only. Main thread only.
//
// { "objects": [ node, ... ], "kept": [ node, ... ] } where node is
// { "name", "path", "active", "activeInHierarchy", "rect": [x, y, w, h] | null,
//   "components": ["RectTransform", ...], "text": "..." (objects with a Text only), "children": [node, ...] }
// On a board made from a folder, whose grid makes only the rows in sight, also
// "board": { "icons": [every icon name of the board], "shown": [the icons of the view, filter applied] }.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class Engine;
}  // namespace engine

namespace soundboard {

nlohmann::json DumpScene(const engine::Engine& engine);
// Writes DumpScene to `file` (indented), creating its folder. Throws std::runtime_error naming the
// file when it cannot be written.
void WriteSceneDump(const engine::Engine& engine, const std::string& file);

}  // namespace soundboard
