// The page built into the app is the page in resources/remote/, byte for byte: the literals the
// build writes from it join up without a byte lost, doubled or escaped at their seams.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "control/remote/PageHtml.h"

TEST(PageHtmlTest, BuiltInPageIsTheResourceFile) {
  std::ifstream file(std::string(SOUNDBOARD_RESOURCE_DIR) + "/remote/page.html", std::ios::binary);
  ASSERT_TRUE(file) << "resources/remote/page.html";
  std::ostringstream page;
  page << file.rdbuf();
  // Longer than one literal of the generated source, so that the seams are crossed.
  ASSERT_GT(page.str().size(), 8000u);
  EXPECT_EQ(std::string(control::kRemotePageHtml), page.str());
}
