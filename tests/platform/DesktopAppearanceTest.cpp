// The colour scheme a portal's reply or signal carries: a uint32 in a variant, or in a variant of
// a variant (older portals' Read); anything else reads as no preference.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/DesktopAppearance.h"

namespace {

TEST(DesktopAppearanceTest, TheSchemeComesOutOfEitherWrappingAndNothingElse) {
  const struct {
    const char* what;
    sdbus::Variant value;
    engine::ColourScheme scheme;
  } cases[] = {
      {"uint 1", sdbus::Variant(std::uint32_t{1}), 1},
      {"uint 2 in a variant", sdbus::Variant(sdbus::Variant(std::uint32_t{2})), 2},
      {"a text", sdbus::Variant(std::string("dark")), 0},
      {"a signed number", sdbus::Variant(std::int32_t{1}), 0},
      {"a text in a variant", sdbus::Variant(sdbus::Variant(std::string("1"))), 0},
      {"an empty variant", sdbus::Variant(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(engine::DesktopAppearance::FromVariant(c.value), c.scheme) << c.what;
}

}  // namespace
