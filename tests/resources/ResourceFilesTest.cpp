// Consistency of the packaged resources as files: every sound template in resources/Buttons is a
// complete sound button that names a picture and a clip that exist, every "@" reference in the
// scene and the templates names an object of its own file, the default board's icon list and the
// templates match one to one, and the packaged mixer is the engine's. Reads files only.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kResources = SOUNDBOARD_RESOURCE_DIR;
const fs::path kSourceTree = fs::path(SOUNDBOARD_TEST_SOURCE_DIR).parent_path().parent_path();

json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  try {
    return json::parse(in);
  } catch (const json::parse_error& e) {
    throw std::runtime_error(file.string() + ": not valid JSON: " + e.what());
  }
}

// The clips the build renders, as the build lists them (comma-separated).
std::set<std::string> ClipNames() {
  std::set<std::string> names;
  std::stringstream list(SOUNDBOARD_CLIP_NAMES);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.insert(name);
  return names;
}

bool PictureExists(std::string_view resourcePath) {
  const fs::path base = kResources / resourcePath;
  return fs::is_regular_file(base.string() + ".svg") || fs::is_regular_file(base.string() + ".png");
}

std::vector<fs::path> TemplateFiles() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kResources / "Buttons"))
    if (entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The list under `key` of a file object, or an empty list. A reference into the document, so that
// pointers to its elements stay valid.
const json& ListOf(const json& object, const char* key) {
  static const json kEmpty = json::array();
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? *it : kEmpty;
}

const json* FindComponent(const json& object, std::string_view type) {
  for (const auto& c : ListOf(object, "components"))
    if (c.value("type", "") == type) return &c;
  return nullptr;
}

const json* FindChild(const json& object, std::string_view name) {
  for (const auto& child : ListOf(object, "children"))
    if (child.value("name", "") == name) return &child;
  return nullptr;
}

// Resolves "@Root/Child/..." against the root objects of one file.
const json* Resolve(const std::vector<const json*>& roots, std::string_view reference) {
  if (reference.empty() || reference.front() != '@') return nullptr;
  std::stringstream parts{std::string(reference.substr(1))};
  std::string part;
  if (!std::getline(parts, part, '/')) return nullptr;
  const json* at = nullptr;
  for (const json* root : roots)
    if (root->value("name", "") == part) at = root;
  while (at && std::getline(parts, part, '/')) at = FindChild(*at, part);
  return at;
}

// Calls `visit` for every object of a tree with its path ("A/B").
void ForEachObject(const json& object, const std::string& parentPath,
                   const std::function<void(const json&, const std::string&)>& visit) {
  const std::string path = parentPath.empty() ? object.value("name", "") : parentPath + "/" + object.value("name", "");
  visit(object, path);
  for (const auto& child : ListOf(object, "children")) ForEachObject(child, path, visit);
}

// Every text inside a field value, however deeply nested (bindings, lists, dictionaries).
void ForEachString(const json& value, const std::function<void(const std::string&)>& visit) {
  if (value.is_string()) visit(value.get<std::string>());
  else if (value.is_structured())
    for (const auto& element : value) ForEachString(element, visit);
}

// Every text of every component field in the trees, with where it was found.
void ForEachFieldText(const std::vector<const json*>& roots,
                      const std::function<void(const std::string& where, const std::string& text)>& visit) {
  for (const json* root : roots)
    ForEachObject(*root, "", [&](const json& object, const std::string& path) {
      for (const auto& component : ListOf(object, "components"))
        for (const auto& [field, value] : component.items())
          if (field != "type")
            ForEachString(value, [&](const std::string& text) {
              visit(path + ", " + component.value("type", "?") + "." + field, text);
            });
    });
}

std::vector<const json*> SceneRoots(const json& scene) {
  std::vector<const json*> roots;
  for (const auto& object : scene.at("objects")) roots.push_back(&object);
  return roots;
}

TEST(SoundTemplates, EachIsASoundButtonWithAPictureAndAClip) {
  const auto clips = ClipNames();
  ASSERT_FALSE(clips.empty()) << "the build passed no clip names";
  const auto files = TemplateFiles();
  ASSERT_FALSE(files.empty()) << "no templates in " << (kResources / "Buttons");

  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const json root = ReadJson(file);
    const std::string name = file.stem().string();
    // PanelIcons renames each copy to the template's name; the self-references below rely on it.
    EXPECT_EQ(root.value("name", ""), name);
    for (const char* type : {"RectTransform", "Image", "Button", "ButtonSoundEffect"})
      EXPECT_NE(FindComponent(root, type), nullptr) << "missing component " << type;

    const json* button = FindComponent(root, "Button");
    ASSERT_NE(button, nullptr);
    const json expectedClick = {{"target", "@" + name}, {"component", "ButtonSoundEffect"}, {"method", "Fire"}};
    EXPECT_EQ(button->value("onClick", json::array()), json::array({expectedClick}));

    const json* effect = FindComponent(root, "ButtonSoundEffect");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->value("iconToAnimate", ""), "@" + name + "/Icon");
    const std::string clip = effect->value("audioClipToPlay", "");
    ASSERT_TRUE(clip.starts_with("clips/")) << "audioClipToPlay is \"" << clip << "\"";
    EXPECT_TRUE(clips.count(clip.substr(6))) << "no built clip named \"" << clip << "\"";

    const json* icon = FindChild(root, "Icon");
    ASSERT_NE(icon, nullptr) << "no Icon child";
    const json* picture = FindComponent(*icon, "Image");
    ASSERT_NE(picture, nullptr) << "Icon has no Image";
    const std::string sprite = picture->value("sprite", "");
    EXPECT_TRUE(sprite.starts_with("pictures/") && PictureExists(sprite)) << "Icon shows \"" << sprite << "\"";

    // The label is a sibling of the icon, so that it stays upright while the icon spins.
    const json* label = FindChild(root, "Label");
    ASSERT_NE(label, nullptr) << "no Label child";
    EXPECT_EQ(FindChild(*icon, "Label"), nullptr);
    const json* text = FindComponent(*label, "Text");
    ASSERT_NE(text, nullptr) << "Label has no Text";
    EXPECT_FALSE(text->value("text", "").empty());
    // Only the button's own transparent image takes the press.
    EXPECT_FALSE(picture->value("raycastTarget", true));
    EXPECT_FALSE(text->value("raycastTarget", true));
  }
}

TEST(ResourceReferences, EveryReferenceNamesAnObjectOfItsOwnFile) {
  std::vector<std::pair<fs::path, json>> documents;
  documents.emplace_back(kResources / "scenes" / "soundboard.json",
                         ReadJson(kResources / "scenes" / "soundboard.json"));
  for (const auto& file : TemplateFiles()) documents.emplace_back(file, ReadJson(file));

  for (const auto& [file, document] : documents) {
    SCOPED_TRACE(file.string());
    const auto roots = document.contains("objects") ? SceneRoots(document) : std::vector<const json*>{&document};
    int references = 0;
    ForEachFieldText(roots, [&](const std::string& where, const std::string& text) {
      if (!text.starts_with("@")) return;
      ++references;
      EXPECT_NE(Resolve(roots, text), nullptr) << where << ": \"" << text << "\" names no object of the file";
    });
    EXPECT_GT(references, 0) << "expected the file to wire its objects together";
  }
}

TEST(DefaultScene, IconListAndTemplatesMatchOneToOne) {
  const json scene = ReadJson(kResources / "scenes" / "soundboard.json");
  const json* panel = nullptr;
  for (const json* root : SceneRoots(scene))
    if (root->value("name", "") == "MainUI") panel = FindComponent(*root, "PanelIcons");
  ASSERT_NE(panel, nullptr) << "MainUI has no PanelIcons";

  std::set<std::string> listed;
  for (const auto& name : panel->at("buttons1")) {
    const std::string n = name.get<std::string>();
    EXPECT_TRUE(listed.insert(n).second) << "\"" << n << "\" is listed twice";
    EXPECT_TRUE(fs::is_regular_file(kResources / "Buttons" / (n + ".json"))) << "no template Buttons/" << n;
  }
  for (const auto& file : TemplateFiles())
    EXPECT_TRUE(listed.count(file.stem().string())) << file << " is not on the board";
}

TEST(DefaultScene, ResourcesItNamesExist) {
  const json scene = ReadJson(kResources / "scenes" / "soundboard.json");
  const auto clips = ClipNames();
  ForEachFieldText(SceneRoots(scene), [&](const std::string& where, const std::string& text) {
    if (text.starts_with("pictures/")) {
      EXPECT_TRUE(PictureExists(text)) << where << ": \"" << text << "\"";
    } else if (text.starts_with("clips/")) {
      EXPECT_TRUE(clips.count(text.substr(6))) << where << ": \"" << text << "\"";
    } else if (text.starts_with("mixers/")) {
      EXPECT_TRUE(fs::is_regular_file(kResources / (text + ".mixer.json"))) << where << ": \"" << text << "\"";
    }
  });
}

TEST(PackagedMixer, IsTheEngineMixer) {
  EXPECT_EQ(ReadJson(kResources / "mixers" / "Main.mixer.json"),
            ReadJson(kSourceTree / "engine" / "audio" / "Main.mixer.json"));
}

}  // namespace
