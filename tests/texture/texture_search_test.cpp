// Finding a texture from the path an exporter wrote, in a folder tree made
// for each case.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "texture/texture_search.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

TEST(TextureSearchTest, SplitsOnBothSeparatorsAndDropsTheDrive) {
  using Parts = std::vector<std::string>;
  EXPECT_EQ(SplitBitmapPath("C:\\3dsmax\\maps\\wood.tga"), (Parts{"3dsmax", "maps", "wood.tga"}));
  EXPECT_EQ(SplitBitmapPath("models/mapobjects//lamp/./lamp.tga"),
            (Parts{"models", "mapobjects", "lamp", "lamp.tga"}));
  EXPECT_EQ(SplitBitmapPath("..\\tex/a.png"), (Parts{"..", "tex", "a.png"}));
  EXPECT_EQ(SplitBitmapPath("wood.tga"), (Parts{"wood.tga"}));
  EXPECT_EQ(SplitBitmapPath(""), (Parts{}));
}

TEST(TextureSearchTest, NoneEmptyNamesAndBareExtensionsNameNoImage) {
  struct Case {
    const char* written;
    bool names;
  } const cases[] = {
      {"None", false},
      {"none", false},
      {" NONE ", false},
      {"<none>", false},
      {"(None)", false},
      {"", false},
      {" \t ", false},
      {"\\.bmp", false},
      {".tga", false},
      {"C:", false},
      {"C:\\maps\\", false},
      {"textures/", false},
      {"..", false},
      {"wood.tga", true},
      {"C:\\maps\\none.tga", true},
      {"None.png", true},
      {"maps/.hidden.tga", true},
      {"noext", true},
      {"\\\\server\\share\\a b.jpg", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NamesImageFile(c.written), c.names) << '"' << c.written << '"';
}

TEST(TextureSearchTest, FindsTheFileInTheListedOrder) {
  // The model is always base/game/models/plane/plane.ase; each case creates
  // the files listed (relative to base) and names the one to be found.
  struct {
    const char* what;
    const char* written;
    std::vector<const char*> files;
    const char* expected;  // relative to base; "" for not found
    std::vector<const char*> roots = {};
  } cases[] = {
      {"relative to the model",
       "tex/wood.tga",
       {"game/models/plane/tex/wood.tga"},
       "game/models/plane/tex/wood.tga"},
      {"relative first, then the name alone",
       "tex/wood.tga",
       {"game/models/plane/wood.tga", "game/models/plane/tex/wood.tga"},
       "game/models/plane/tex/wood.tga"},
      {"name alone in the model's folder",
       "C:\\3dsmax\\maps\\wood.tga",
       {"game/models/plane/wood.tga"},
       "game/models/plane/wood.tga"},
      {"any letter case",
       "C:\\MAPS\\Wood.TGA",
       {"game/models/plane/maps/wOOd.tga"},
       "game/models/plane/maps/wOOd.tga"},
      {"game path below a folder above",
       "models/plane/skin.tga",
       {"game/models/plane/skin/x.tga", "game/models/plane/skin.tga"},
       "game/models/plane/skin.tga"},
      {"game path, nearest folder above first",
       "textures/plane/skin.tga",
       {"game/textures/plane/skin.tga", "textures/plane/skin.tga"},
       "game/textures/plane/skin.tga"},
      {"longest trailing part first",
       "D:\\art\\maps\\skin.tga",
       {"game/skin.tga", "game/maps/skin.tga"},
       "game/maps/skin.tga"},
      {"a texture root",
       "models\\plane\\skin.tga",
       {"pak/models/plane/skin.tga"},
       "pak/models/plane/skin.tga",
       {"pak"}},
      {"roots in order",
       "skin.tga",
       {"one/skin.tga", "two/skin.tga"},
       "one/skin.tga",
       {"none", "one", "two"}},
      {"the written extension anywhere before another one",
       "maps/skin.tga",
       {"game/models/plane/maps/skin.jpg", "game/maps/skin.tga"},
       "game/maps/skin.tga"},
      {"another extension when the written one is missing",
       "maps/skin.tga",
       {"game/models/plane/maps/skin.PNG"},
       "game/models/plane/maps/skin.PNG"},
      {"no extension written",
       "maps/skin",
       {"game/models/plane/maps/skin.jpg"},
       "game/models/plane/maps/skin.jpg"},
      {"a folder of the name is no file", "skin.tga", {"game/models/plane/skin.tga/x.tga"}, ""},
      {"not found", "C:\\maps\\lost.tga", {"game/models/plane/found.tga"}, ""},
      {"nothing written", "", {"game/models/plane/x.tga"}, ""},
  };
  const fs::path base = fs::temp_directory_path() / "tessaly-texture-search";
  for (const auto& c : cases) {
    fs::remove_all(base);
    fs::create_directories(base / "game/models/plane");
    for (const char* file : c.files) {
      fs::create_directories((base / file).parent_path());
      std::ofstream(base / file) << "x";
    }
    std::vector<fs::path> roots;
    for (const char* root : c.roots)
      roots.push_back(base / root);
    TTextureFinder finder(roots);
    const TTextureLookup lookup = finder.Find(c.written, base / "game/models/plane");
    const fs::path expected = *c.expected ? base / c.expected : fs::path();
    EXPECT_EQ(lookup.Found, expected) << c.what;
  }
  fs::remove_all(base);
}

TEST(TextureSearchTest, APathOfManyPartsIsLookedForInBoundedTime) {
  std::string written;
  for (int i = 0; i < 30000; ++i)
    written += "d\\";
  written += "lost.tga";
  TTextureFinder finder;
  EXPECT_TRUE(finder.Find(written, fs::temp_directory_path()).Found.empty());
}

TEST(TextureSearchTest, NotFoundSaysWhatAndWhere) {
  TTextureLookup lookup;
  lookup.ModelFolder = "/data/models/plane";
  lookup.FoldersAbove = 3;
  lookup.Roots = {"/opt/textures"};
  EXPECT_EQ(TTextureFinder::DescribeNotFound("C:\\maps\\wood.tga", lookup),
            "texture \"C:\\maps\\wood.tga\" not found; looked in /data/models/plane and the 3 "
            "folders above it, /opt/textures");
}

}  // namespace
}  // namespace tessaly
