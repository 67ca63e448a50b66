// The depth bound of ParseBoundedJson, counted by the parser's callback before each object or
// array is opened.
#include "engine/core/BoundedJson.h"

namespace engine {

nlohmann::json ParseBoundedJson(std::string_view text, const std::string& name, int maxDepth) {
  using Event = nlohmann::json::parse_event_t;
  // `depth` counts the objects and arrays around the event's value.
  const auto bounded = [&](int depth, Event event, nlohmann::json&) {
    const bool opens = event == Event::object_start || event == Event::array_start;
    if (opens && depth >= maxDepth) {
      throw BoundedJsonError(name + ": objects and arrays nest deeper than " + std::to_string(maxDepth) + " levels");
    }
    return true;
  };
  try {
    return nlohmann::json::parse(text, bounded);
  } catch (const nlohmann::json::exception& e) {  // a syntax error, or a number no double holds
    // The library's own tag ("[json.exception.parse_error.101] ") means nothing to a reader.
    std::string what = e.what();
    if (what.rfind("[json.exception.", 0) == 0 && what.find("] ") != std::string::npos)
      what.erase(0, what.find("] ") + 2);
    throw BoundedJsonError(name + ": not valid JSON: " + what);
  }
}

}  // namespace engine
