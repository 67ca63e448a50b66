// Storage of the frame clock.
#include "engine/core/Time.h"

namespace engine {
namespace {
double gTime = 0;
float gDelta = 0;
std::int64_t gFrame = 0;
}  // namespace

float Time::deltaTime() { return gDelta; }
double Time::time() { return gTime; }
std::int64_t Time::frameCount() { return gFrame; }

void Time::Set(double time, float deltaTime, std::int64_t frameCount) {
  gTime = time;
  gDelta = deltaTime;
  gFrame = frameCount;
}

}  // namespace engine
