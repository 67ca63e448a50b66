// A remembered window place put on the displays there are now: kept where it fits, moved by the
// least onto the display it overlaps most, shrunk to a display smaller than it, and brought from
// a display that has gone onto the nearest one.
#include <gtest/gtest.h>

#include <vector>

#include "engine/video/WindowPlace.h"

namespace {

using engine::DesktopRect;
using engine::WindowPlace;

// Two displays side by side: the primary 1920 x 1080 with a 40-pixel panel at the top, and a
// 1280 x 1024 one to its right.
const std::vector<DesktopRect> kTwo{{0, 40, 1920, 1040}, {1920, 0, 1280, 1024}};
const std::vector<DesktopRect> kPrimary{{0, 40, 1920, 1040}};

struct PlaceCase {
  const char* what;
  std::vector<DesktopRect> displays;
  WindowPlace saved;
  WindowPlace expected;
};

TEST(WindowPlaceTest, ARememberedPlaceIsPutOnADisplayThereIsNow) {
  const PlaceCase cases[] = {
      {"fits the primary: kept", kTwo, {100, 200, 490, 870, false}, {100, 200, 490, 870, false}},
      {"fits the second: kept, maximised too", kTwo, {2000, 50, 800, 900, true}, {2000, 50, 800, 900, true}},
      {"under the panel: moved down by the least", kTwo, {100, 0, 490, 870, false}, {100, 40, 490, 870, false}},
      {"mostly on the second, over its bottom: on it, moved up",
       kTwo,
       {1800, 500, 800, 900, false},
       {1920, 124, 800, 900, false}},
      {"taller than the second: shrunk to it", kTwo, {2000, 0, 800, 2000, false}, {2000, 0, 800, 1024, false}},
      {"the second display gone: onto the primary, its right edge",
       kPrimary,
       {2400, 100, 800, 900, false},
       {1120, 100, 800, 900, false}},
      {"far above every display: the nearest", kTwo, {2500, -5000, 600, 600, false}, {2500, 0, 600, 600, false}},
      {"larger than the only display: its whole usable area",
       kPrimary,
       {-50, -50, 4000, 3000, true},
       {0, 40, 1920, 1040, true}},
      {"below the smallest size on a display that has room",
       kPrimary,
       {10, 60, 20, 20, false},
       {10, 60, 160, 160, false}},
      {"no display known: unchanged", {}, {-9000, 9000, 50, 50, false}, {-9000, 9000, 50, 50, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(engine::PlaceOnDisplays(c.saved, c.displays, 160), c.expected);
  }
}

}  // namespace
