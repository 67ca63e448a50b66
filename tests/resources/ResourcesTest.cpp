// Resource lookup by path: a path resolves inside the resource folders only, after ".." and
// symbolic links are resolved, and a scene field naming anything else is an error naming the
// file, the object and the field. A picture made in memory gets a name of its own, only when its
// bytes are its size, and is never saved as a path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Context.h"
#include "engine/core/Engine.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/resources/ResourceFields.h"
#include "engine/resources/Resources.h"
#include "engine/scene/SceneLoader.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using engine::ResourceError;
using engine::Resources;

// Gives the scene test a component type with a sprite field, so that a sprite path written in
// scene JSON goes through the lookup when the scene is loaded.
class Picture : public engine::Component {
 public:
  engine::Sprite sprite;
};

// res/ is the resource folder; outside/ and res-extra/ (whose name starts like it) lie beside it.
class ResourcesTest : public ::testing::Test {
 protected:
  // Runs once, before the first fixture is built: the scene test can only load a "Picture"
  // component by name once the type and its field are registered.
  static void SetUpTestSuite() {
    engine::TypeRegistry::Global().Register<Picture>("Picture").Field("sprite", &Picture::sprite);
  }

  // Each file's folder is made before the file is opened, and the links come last because
  // res/pictures must exist to hold them.
  ResourcesTest() {
    for (const char* file : {"res/pictures/star.png", "outside/secret.png", "res-extra/pictures/extra.png"}) {
      fs::create_directories((dir.path() / file).parent_path());
      std::ofstream(dir.path() / file) << "picture";
    }
    // A relative link target counts from the link's own folder: from res/pictures two steps up
    // reach the temporary folder, from res one step does.
    fs::create_symlink("../../outside/secret.png", dir.path() / "res/pictures/out.png");
    fs::create_symlink("../outside", dir.path() / "res/linked");
    fs::create_symlink("pictures/star.png", dir.path() / "res/alias.png");
    fs::create_symlink("../../res-extra/pictures/extra.png", dir.path() / "res/pictures/near.png");
    resources.AddRoot(dir.File("res"));
  }

  // Declared first, so the folder exists before the constructor's body fills it and outlasts the
  // members below.
  testsupport::TempDir dir;
  engine::Context context;
  Resources resources;
};

struct LookupCase {
  const char* what;
  std::string path;
  bool inside;
};

TEST_F(ResourcesTest, PathsResolveInsideTheResourceFoldersOnly) {
  // Two refused rows end at star.png, which does lie in res: the absolute path, and the one that
  // climbs out and comes back. Where a path ends is not enough; it must also be relative and never
  // leave the folder on its way.
  const LookupCase cases[] = {
      {"plain", "pictures/star", true},
      {"with an extension", "pictures/star.png", true},
      {"dot-dot that stays inside", "pictures/../pictures/star", true},
      {"a link that stays inside", "alias", true},
      {"absolute", dir.File("outside/secret.png"), false},
      {"absolute into the folder itself", dir.File("res/pictures/star.png"), false},
      {"dot-dot out", "../outside/secret", false},
      {"dot-dot out and back in", "pictures/../../res/pictures/star", false},
      {"a sibling folder sharing the name's start", "../res-extra/pictures/extra", false},
      {"a link into that sibling", "pictures/near", false},
      {"a link out", "pictures/out", false},
      {"through a linked folder", "linked/secret", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Either outcome is checked against the row: a refused path that loads fails in the try, an
    // accepted one that throws fails in the catch.
    try {
      const auto sprite = resources.LoadSprite(c.path);
      EXPECT_TRUE(c.inside) << "loaded " << sprite.file;
    } catch (const ResourceError& e) {
      EXPECT_FALSE(c.inside) << e.what();
      // The message must quote the path as it was asked for, so a refused link is reported by its
      // own name and not by its target's.
      EXPECT_NE(std::string(e.what()).find('"' + c.path + '"'), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("outside the resource folders"), std::string::npos) << e.what();
    }
  }
  // A folder added later is a resource folder like the first.
  EXPECT_THROW(resources.LoadSprite("pictures/extra"), ResourceError);
  // The same path was refused just above, so a failed lookup must not be remembered once a folder
  // is added.
  resources.AddRoot(dir.File("res-extra"));
  EXPECT_EQ(resources.LoadSprite("pictures/extra").file, dir.File("res-extra/pictures/extra.png"));
}

TEST_F(ResourcesTest, SceneFieldNamingAFileOutsideIsAnErrorNamingFileObjectAndField) {
  engine::Engine engine;
  const std::string outside = dir.File("outside/secret.png");
  // The scene exists only in memory, with board.json as its name for messages. Icon sits under
  // Board, so the error has to give the whole object path, Board/Icon.
  const engine::SceneAsset asset{"board.json", nlohmann::json::parse(R"({"objects": [{"name": "Board", "children": [
      {"name": "Icon", "components": [{"type": "Picture", "sprite": ")" +
                                                                     outside + R"("}]}]}]})")};
  try {
    engine::LoadScene(asset);
    FAIL() << "no error";
  } catch (const engine::SceneFileError& e) {
    for (const std::string& part : {std::string("board.json"), std::string("Board/Icon"), std::string("Picture"),
                                    std::string("'sprite'"), outside})
      EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
  }
  // Board itself is valid, but a load that fails in its child must leave no part of the scene
  // behind.
  EXPECT_TRUE(engine.roots().empty());
}

TEST(PixelSpriteTest, OnlyBytesOfItsSizeMakeASpriteEachNamedApartAndNoneIsSaved) {
  // A pixel takes 4 bytes, so 2x3 needs exactly 24: 23 is a byte short and 28 a pixel too many.
  // The last two rows match by multiplication alone, 0*3*4 = 0 and -1*-1*4 = 4, so each side must
  // also be checked to be positive.
  const struct {
    int width, height;
    std::size_t bytes;
    bool made;
  } cases[] = {{2, 3, 24, true}, {2, 3, 23, false}, {2, 3, 28, false}, {0, 3, 0, false}, {-1, -1, 4, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " in " + std::to_string(c.bytes));
    const auto sprite = engine::SpriteFromPixels({c.width, c.height, std::vector<std::uint8_t>(c.bytes, 0x80)});
    EXPECT_EQ(static_cast<bool>(sprite), c.made);
    EXPECT_EQ(sprite.pixels != nullptr, c.made);
  }
  // Same size and same bytes on purpose: the name cannot be derived from the content.
  const auto first = engine::SpriteFromPixels({1, 1, {0, 0, 0, 255}});
  const auto second = engine::SpriteFromPixels({1, 1, {0, 0, 0, 255}});
  EXPECT_NE(first.file, second.file);  // the renderer's cache keeps them apart
  struct NoReferences : engine::SaveContext {
    std::string ReferenceTo(const engine::SceneObject*) override { return ""; }
  } save;
  EXPECT_TRUE(engine::FieldTraits<engine::Sprite>::Save(first, save).is_null());
}

}  // namespace
