// The frame clock, kept by the current context's engine.
#include "engine/core/Time.h"

#include "engine/core/Context.h"
#include "engine/core/Engine.h"

namespace engine {

float Time::deltaTime() {
  const auto* engine = Service<Engine>();
  return engine ? engine->deltaTime() : 0.0f;
}

double Time::time() {
  const auto* engine = Service<Engine>();
  return engine ? engine->time() : 0.0;
}

std::int64_t Time::frameCount() {
  const auto* engine = Service<Engine>();
  return engine ? engine->frameCount() : 0;
}

}  // namespace engine
