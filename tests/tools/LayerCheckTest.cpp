// Tests of the include-direction check on tiny trees written for each case: which includes pass,
// which are reported (file, line and edge), and which tables are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "tools/layercheck/IncludeCheck.h"
#include "tools/layercheck/LayerTable.h"

namespace layercheck {
namespace {

// app above lib above core; lib/sdk inside lib, a layer of its own below lib.
const char* kTable = R"(# Layers

| folder | owns | may include |
|---|---|---|
| `app/` | the program | `lib/` |
| `lib/` | a library \| with a bar | `lib/sdk`, `core/` |
| `lib/sdk/` | its platform layer | `core` |
| `core/` | the bottom | — |

Text after the table.
)";

// Writes each file, given as a path relative to `dir` and its text, then runs CheckIncludes over
// the folder with the rules of kTable and returns what it found. Files from an earlier call on the
// same `dir` would still be there and be checked too.
std::vector<Problem> Check(const testsupport::TempDir& dir,
                           const std::vector<std::pair<std::string, std::string>>& files) {
  for (const auto& [name, text] : files) {
    // An ofstream does not create folders, so without this the file would silently not be written.
    std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // check reads it.
    std::ofstream(dir.File(name)) << text;
  }
  std::vector<Problem> problems;
  // The table is parsed from memory; "LAYERS.md" is only passed along as its name. kTable writes
  // both `core/` and `core` and has an escaped bar in a cell, so an empty problem list also shows
  // that these are accepted.
  const LayerRules rules(ParseLayerTable(kTable, "LAYERS.md", problems));
  EXPECT_TRUE(problems.empty());
  return CheckIncludes(dir.path(), rules).problems;
}

struct TreeCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> reported;  // "file:line", in order
};

const TreeCase kTreeCases[] = {
    {"a downward edge and its own folder pass",
     {{"core/Core.h", ""}, {"lib/Lib.h", "#include \"core/Core.h\"\n#include \"lib/Lib2.h\"\n"}, {"lib/Lib2.h", ""}},
     {}},
    {"what a folder below may include passes too",
     {{"core/Core.h", ""}, {"app/Main.cpp", "#include <vector>\n  #  include \"core/Core.h\"\n"}},
     {}},
    {"an upward edge is reported at its line",
     {{"app/App.h", ""}, {"lib/Lib.cpp", "// a library\n#include \"app/App.h\"\n"}},
     {"lib/Lib.cpp:2"}},
    {"a sub-folder is a layer of its own: the sdk may not include its parent",
     {{"lib/Lib.h", ""}, {"lib/sdk/Sdk.cpp", "#include \"lib/Lib.h\"\n"}},
     {"lib/sdk/Sdk.cpp:1"}},
    {"an include beside the file is found there",
     {{"app/App.h", ""},
      {"lib/sdk/App.h", ""},
      {"lib/sdk/Sdk.cpp", "#include \"App.h\"\n#include \"../../app/App.h\"\n"}},
     {"lib/sdk/Sdk.cpp:2"}},
    {"a file of the tree outside every layer is reported",
     {{"tests/Fixture.h", ""}, {"core/Core.cpp", "#include \"tests/Fixture.h\"\n"}},
     {"core/Core.cpp:1"}},
    {"a header that is no file of the tree is left alone",
     {{"core/Core.cpp", "#include \"generated/Version.h\"\n#include \"app/Missing.h\"\n"}},
     {}},
    {"files outside the layers are not read",
     {{"app/App.h", ""},
      {"tests/AppTest.cpp", "#include \"app/App.h\"\n"},
      {"core/notes.txt", "#include \"app/App.h\"\n"}},
     {}},
};

TEST(LayerCheckTest, ReportsEveryIncludeAgainstTheOrderAndNothingElse) {
  for (const auto& c : kTreeCases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so that no header of an earlier tree can satisfy an include of this
    // one.
    testsupport::TempDir dir;
    std::vector<std::string> reported;
    for (const auto& p : Check(dir, c.files)) reported.push_back(p.file + ":" + std::to_string(p.line));
    EXPECT_EQ(reported, c.reported);
  }
}

TEST(LayerCheckTest, ReportNamesTheEdgeAndWhatIsAllowed) {
  testsupport::TempDir dir;
  const auto problems = Check(dir, {{"app/App.h", ""}, {"lib/sdk/Sdk.cpp", "#include \"app/App.h\"\n"}});
  // Fatal, because the next line reads the first element.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].what, "lib/sdk -> app (app/App.h) is not an allowed edge; lib/sdk may include core");
}

TEST(LayerCheckTest, RulesFollowTheTableThroughEveryLayerBelow) {
  std::vector<Problem> problems;
  const LayerRules rules(ParseLayerTable(kTable, "LAYERS.md", problems));
  // The row of app names only lib; lib/sdk and core are reached through the row of lib.
  EXPECT_EQ(rules.Reachable("app"), (std::vector<std::string>{"lib", "lib/sdk", "core"}));
  EXPECT_FALSE(rules.MayInclude("core", "lib"));
  // The deepest folder that matches wins, so this is not lib.
  EXPECT_EQ(rules.FolderOf("lib/sdk/x/Deep.h"), "lib/sdk");
  // Folders match by whole path parts: libx merely begins with the letters of lib. An empty result
  // means no layer.
  EXPECT_EQ(rules.FolderOf("libx/File.h"), "");
}

struct TableCase {
  const char* what;
  const char* markdown;
  // Lines count from 1; 0 stands for a document in which no layer table was found.
  std::vector<int> lines;  // of the problems, in order
};

const TableCase kTableCases[] = {
    {"no table at all", "# Layers\n\nNone yet.\n", {0}},
    {"a table with other columns is not the layer table", "| name | depends on |\n|---|---|\n| `a` | `b` |\n", {0}},
    {"a row naming a folder above it: the order has a cycle",
     "| folder | may include |\n|---|---|\n| `a` | `b` |\n| `b` | `a` |\n",
     {4}},
    {"a row naming itself", "| folder | may include |\n|---|---|\n| `a` | `a` |\n", {3}},
    {"a name without a row", "| folder | may include |\n|---|---|\n| `a` | `c` |\n", {3}},
    {"a folder with two rows", "| folder | may include |\n|---|---|\n| `a` | |\n| `a` | |\n", {4}},
    {"a row without a folder", "| folder | may include |\n|---|---|\n| a | |\n| `b` | |\n", {3}},
};

TEST(LayerCheckTest, RefusesATableThatIsNoOrder) {
  for (const auto& c : kTableCases) {
    SCOPED_TRACE(c.what);
    std::vector<Problem> problems;
    // The returned layers are dropped; only the problems it adds to the list count here.
    ParseLayerTable(c.markdown, "LAYERS.md", problems);
    std::vector<int> lines;
    for (const auto& p : problems) lines.push_back(p.line);
    EXPECT_EQ(lines, c.lines);
  }
}

}  // namespace
}  // namespace layercheck
