// Reading JSON that comes from outside the program (settings, state and cache files, a fetched
// body) with a bound on how deeply objects and arrays nest: the tree is never built past the
// bound, so that a hostile file cannot exhaust the stack of the code that later copies or walks
// it. Any thread.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Deeper than any file of ours nests, far below what a recursive copy of the tree can take.
inline constexpr int kMaxOutsideJsonDepth = 128;

// Text that is no JSON (the message carries nlohmann-json's line and column) or nests deeper than
// the bound; the message opens with the name it was given.
class BoundedJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses `text`; `name` (a file, an address) opens every error's message.
nlohmann::json ParseBoundedJson(std::string_view text, const std::string& name, int maxDepth = kMaxOutsideJsonDepth);

}  // namespace engine
