// The wall clock's state on the context: a fixed start (or the system clock) and the offset.
#include "ads/sdk/WallClock.h"

#include <optional>
#include <stdexcept>

#include "engine/core/Context.h"

namespace ads::sdk {
namespace {

struct ClockState {
  std::optional<WallClock::TimePoint> fixed;
  WallClock::Seconds offset{0};
};

const engine::PerContext<ClockState> gClock;

}  // namespace

WallClock::TimePoint WallClock::UtcNow() {
  const ClockState& clock = gClock.get();
  const TimePoint base = clock.fixed ? *clock.fixed : std::chrono::system_clock::now();
  return base + std::chrono::duration_cast<TimePoint::duration>(clock.offset);
}

void WallClock::Advance(Seconds seconds) {
  if (seconds.count() < 0) throw std::invalid_argument("the wall clock only moves forward");
  gClock->offset += seconds;
}

void WallClock::Fix(TimePoint at) {
  gClock->fixed = at;
  gClock->offset = Seconds{0};
}

}  // namespace ads::sdk
