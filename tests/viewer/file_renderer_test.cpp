// The file-mode renderer: the look of each batch, what a load builds and
// what a frame sends, through a recording OpenGL binding.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gl_binding/gl_recorder.h"
#include "image_files.h"
#include "test_models.h"
#include "viewer/file_renderer.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using test::Material;
using test::Quad;

TEST(SurfaceLookTest, ColoursAsAuthoredShineScaledAndClamped) {
  struct {
    float shine, expected;
  } cases[] = {{0, 0}, {0.25f, 32}, {1, 128}, {3, 128}, {-1, 0}, {std::nanf(""), 0}};
  for (const auto& c : cases) {
    auto material = Material({1, 0, 0, 1});
    material->Specular = {0.5f, 0.5f, 0.5f, 1};
    material->Shine = c.shine;
    const TSurfaceLook look = SurfaceLook(material.get());
    EXPECT_EQ(look.Shininess, c.expected) << c.shine;
    EXPECT_EQ(look.Ambient, (std::array<GLfloat, 4>{1, 0, 0, 1}));
    EXPECT_EQ(look.Diffuse, (std::array<GLfloat, 4>{1, 0, 0, 1}));
    EXPECT_EQ(look.Specular, (std::array<GLfloat, 4>{0.5f, 0.5f, 0.5f, 1}));
  }
  const TSurfaceLook grey = SurfaceLook(nullptr);
  EXPECT_EQ(grey.Diffuse, (std::array<GLfloat, 4>{0.75f, 0.75f, 0.75f, 1}));
}

class FileModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() /
        ("tessaly-model-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "maps");
  }
  void TearDown() override { fs::remove_all(folder_); }

  size_t Count(const std::string& name) const {
    size_t n = 0;
    for (const TGLCall& call : recorder_.Calls)
      n += call.Name == name;
    return n;
  }

  fs::path folder_;
  TGLRecorder recorder_;
};

TEST_F(FileModelTest, BatchesPerObjectAndMaterialWithGroupsAndGreyForMissingMaterials) {
  TASEFile document;
  document.MaterialList = std::make_unique<TASEMaterialList>();
  auto multi = Material({1, 1, 1, 1});
  multi->SubMaterials.push_back(Material({1, 0, 0, 1}));
  multi->SubMaterials.push_back(Material({0, 0, 1, 1}));
  document.MaterialList->Materials.push_back(std::move(multi));
  document.GeomObjects.push_back(Quad(0));  // two sub-materials: two batches
  document.GeomObjects.push_back(Quad(9));  // no such material: grey
  document.Groups.push_back(std::make_unique<TASEGroup>());
  document.Groups[0]->GeomObjects.push_back(Quad(0, 5));  // inside a group
  TFileModel model;
  EXPECT_TRUE(model.Build(document, {folder_, {}}).empty());

  const auto& batches = model.Batches();
  ASSERT_EQ(batches.size(), 5u);
  EXPECT_EQ(batches[0].Look.Diffuse, (std::array<GLfloat, 4>{1, 0, 0, 1}));
  EXPECT_EQ(batches[1].Look.Diffuse, (std::array<GLfloat, 4>{0, 0, 1, 1}));
  EXPECT_EQ(batches[2].Look.Diffuse, (std::array<GLfloat, 4>{0.75f, 0.75f, 0.75f, 1}));
  EXPECT_EQ(batches[2].Smooth->Indices.size(), 6u);
  EXPECT_EQ(batches[2].Smooth->CornerCount(), 4u);  // the flat quad shares its diagonal
  EXPECT_EQ(batches[3].Smooth->Positions[0], 5.0f);

  recorder_.Clear();
  model.Draw({});
  EXPECT_EQ(Count("glDrawElements"), 5u);
  EXPECT_EQ(Count("glBegin"), 0u);
  EXPECT_EQ(Count("glVertex3f"), 0u);
  recorder_.Clear();
  model.Draw({.Wireframe = true});
  EXPECT_EQ(Count("glDrawElements"), 10u);
}

TEST_F(FileModelTest, SetsItsLightAndTheAuthoredColours) {
  TASEFile document;
  document.MaterialList = std::make_unique<TASEMaterialList>();
  document.MaterialList->Materials.push_back(Material({1, 0, 0, 1}));
  document.GeomObjects.push_back(Quad(0));
  TFileModel model;
  model.Build(document, {folder_, {}});
  recorder_.Clear();
  model.Draw({});
  const std::vector<std::string> lines = recorder_.Lines();
  auto has = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  EXPECT_TRUE(has(FormatGLCall("glLightfv", {GL_LIGHT0, GL_AMBIENT, 0, 0, 0, 1})));
  EXPECT_TRUE(has(FormatGLCall("glLightfv", {GL_LIGHT0, GL_DIFFUSE, 0.8f, 0.8f, 0.8f, 1})));
  EXPECT_TRUE(has(FormatGLCall("glLightModelfv", {GL_LIGHT_MODEL_AMBIENT, 0.2f, 0.2f, 0.2f, 1})));
  EXPECT_TRUE(has(FormatGLCall("glMaterialfv", {GL_FRONT_AND_BACK, GL_AMBIENT, 1, 0, 0, 1})));
  EXPECT_TRUE(has(FormatGLCall("glMaterialfv", {GL_FRONT_AND_BACK, GL_DIFFUSE, 1, 0, 0, 1})));
  EXPECT_TRUE(has(FormatGLCall("glDisable", {GL_COLOR_MATERIAL})));
}

TEST_F(FileModelTest, BothSidesLitUnlessBackFacesAreCulled) {
  TASEFile document;
  document.GeomObjects.push_back(Quad(0));
  TFileModel model;
  model.Build(document, {folder_, {}});
  // The batches draw the mesh layer's arrays, which picking reads.
  ASSERT_EQ(model.Mesh().Objects.size(), 1u);
  EXPECT_EQ(model.Batches()[0].Smooth, &model.Mesh().Objects[0].Batches[0].Smooth);

  const std::string twoSided = FormatGLCall("glLightModelfv", {GL_LIGHT_MODEL_TWO_SIDE, 1});
  const std::string oneSided = FormatGLCall("glLightModelfv", {GL_LIGHT_MODEL_TWO_SIDE, 0});
  const std::string noCulling = FormatGLCall("glDisable", {GL_CULL_FACE});
  const std::string culling = FormatGLCall("glEnable", {GL_CULL_FACE});
  for (bool cull : {false, true}) {
    SCOPED_TRACE(cull ? "culled" : "both sides");
    recorder_.Clear();
    model.Draw({.CullBackFaces = cull});
    const std::vector<std::string> lines = recorder_.Lines();
    auto at = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const auto end = static_cast<std::ptrdiff_t>(lines.size());
    const auto draw = at(FormatGLCall("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_INT}));
    ASSERT_LT(draw, end);
    if (cull) {
      // The context's own state: back faces culled, one side lit.
      for (const std::string& line : {twoSided, oneSided, noCulling, culling})
        EXPECT_EQ(at(line), end) << line;
    } else {
      EXPECT_LT(at(twoSided), draw);
      EXPECT_LT(at(noCulling), draw);
      // And back as they were for whatever draws next.
      EXPECT_GT(at(oneSided), draw);
      EXPECT_GT(at(culling), draw);
      EXPECT_LT(at(culling), end);
    }
  }
}

TEST_F(FileModelTest, ClosedObjectsSeenFromOutsideAreCulledAndLitOnOneSide) {
  // A closed cube about (0, 0, 0) and an open quad.
  TASEFile document;
  document.GeomObjects.push_back(test::Cube(0));
  document.GeomObjects.push_back(Quad(0, 5));
  TFileModel model;
  model.Build(document, {folder_, {}});
  ASSERT_EQ(model.Batches().size(), 2u);
  EXPECT_TRUE(model.Batches()[0].Closed);
  EXPECT_FALSE(model.Batches()[1].Closed);
  TCameraView camera;
  camera.Near = 0.5;
  struct Case {
    const char* name;
    TVector3d eye;
    bool cubeCulled;
  } const cases[] = {
      {"from outside", {0, -10, 0}, true},
      {"from inside", {0, 0, 0.5}, false},
      {"outside, the near plane reaching into it", {0, -1.4, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera.Eye = c.eye;
    EXPECT_EQ(TFileModel::CullsBackFaces(model.Batches()[0], {}, &camera), c.cubeCulled);
    EXPECT_FALSE(TFileModel::CullsBackFaces(model.Batches()[1], {}, &camera));
    EXPECT_TRUE(TFileModel::CullsBackFaces(model.Batches()[1], {.CullBackFaces = true}, &camera));
    // The culled batch is drawn first, before culling goes off.
    recorder_.Clear();
    model.Draw({}, &camera);
    const std::vector<std::string> lines = recorder_.Lines();
    const auto offAt =
        std::find(lines.begin(), lines.end(), FormatGLCall("glDisable", {GL_CULL_FACE}));
    ASSERT_NE(offAt, lines.end());
    const auto cubeAt =
        std::find(lines.begin(), lines.end(),
                  FormatGLCall("glDrawElements", {GL_TRIANGLES, 36, GL_UNSIGNED_INT}));
    EXPECT_EQ(cubeAt < offAt, c.cubeCulled);
  }
  // Without a camera nothing is known of the eye: both sides everywhere.
  EXPECT_FALSE(TFileModel::CullsBackFaces(model.Batches()[0], {}, nullptr));
}

// Placed objects: each drawn through the view times its matrix, the front
// side swapped for a mirrored one, normals made unit length again for a
// stretched one, the view and the context's front side back at the end; an
// unmoved object costs no call at all.
TEST_F(FileModelTest, PlacedObjectsAreDrawnThroughTheirMatrices) {
  // A closed cube about (0, 0, 0), and one about (6, 0, 0).
  TASEFile document;
  document.GeomObjects.push_back(test::Cube(0));
  document.GeomObjects.push_back(test::Cube(0, 6));
  TFileModel model;
  model.Build(document, {folder_, {}});
  ASSERT_EQ(model.Batches().size(), 2u);
  TCameraView camera;
  camera.Eye = {0, -20, 0};
  camera.Target = {0, 0, 0};
  camera.Up = {0, 0, 1};
  camera.Near = 0.5;
  const TMatrix4 view = LookAtMatrix(camera);
  const auto translation = [](double x, double y, double z) {
    TMatrix4 m = kIdentity4;
    m[12] = x, m[13] = y, m[14] = z;
    return m;
  };
  TMatrix4 mirror = kIdentity4;
  mirror[0] = -1;  // x -> -x: the second cube goes to (-6, 0, 0)
  TMatrix4 stretch = kIdentity4;
  stretch[10] = 3;
  const std::string cube = FormatGLCall("glDrawElements", {GL_TRIANGLES, 36, GL_UNSIGNED_INT});
  const std::string toView = FormatGLCall("glLoadMatrixd", {view.begin(), view.end()});
  // The last of the calls named so before a draw.
  const auto lastBefore = [](const std::vector<std::string>& lines,
                             std::vector<std::string>::const_iterator draw,
                             const std::string& name) {
    for (auto at = draw; at != lines.begin();)
      if ((--at)->rfind(name + "(", 0) == 0) return *at;
    return std::string();
  };
  struct Case {
    const char* what;
    TMatrix4 second;  // the second cube's matrix
    bool mirrored, stretched;
  } const cases[] = {
      {"unmoved", kIdentity4, false, false},
      {"moved", translation(0, 0, 4), false, false},
      {"mirrored", mirror, true, false},
      {"stretched", stretch, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<TObjectPlacement> placements{TObjectPlacement{}, PlacementOf(c.second)};
    recorder_.Clear();
    model.Draw({}, &camera, &placements);
    const std::vector<std::string> lines = recorder_.Lines();
    recorder_.Clear();
    model.Draw({}, &camera);
    if (c.second == kIdentity4) {
      EXPECT_EQ(lines, recorder_.Lines()) << "an unmoved object costs a call";
      continue;
    }
    // The first cube as the view shows it, the second through its matrix.
    const auto first = std::find(lines.begin(), lines.end(), cube);
    ASSERT_NE(first, lines.end());
    const auto second = std::find(first + 1, lines.end(), cube);
    ASSERT_NE(second, lines.end());
    EXPECT_EQ(lastBefore(lines, first, "glLoadMatrixd"), "");
    const TMatrix4 placed = Multiply(view, c.second);
    EXPECT_EQ(lastBefore(lines, second, "glLoadMatrixd"),
              FormatGLCall("glLoadMatrixd", {placed.begin(), placed.end()}));
    EXPECT_EQ(lastBefore(lines, second, "glFrontFace"),
              c.mirrored ? FormatGLCall("glFrontFace", {GL_CW}) : "");
    // Back to the view and counter-clockwise fronts once drawn.
    EXPECT_EQ(lastBefore(lines, lines.end(), "glLoadMatrixd"), toView);
    EXPECT_EQ(lastBefore(lines, lines.end(), "glFrontFace"),
              c.mirrored ? FormatGLCall("glFrontFace", {GL_CCW}) : "");
    for (const char* call : {"glEnable", "glDisable"})
      EXPECT_EQ(std::count(lines.begin(), lines.end(), FormatGLCall(call, {GL_NORMALIZE})),
                c.stretched ? 1 : 0)
          << call;
  }
}

// Culling a closed object goes by where it is drawn: moved onto the eye,
// its back faces may show.
TEST_F(FileModelTest, ClosedObjectsAreCulledByWhereTheyAreDrawn) {
  TASEFile document;
  document.GeomObjects.push_back(test::Cube(0));
  TFileModel model;
  model.Build(document, {folder_, {}});
  TCameraView camera;
  camera.Eye = {0, -10, 0};
  camera.Near = 0.5;
  EXPECT_TRUE(TFileModel::CullsBackFaces(model.Batches()[0], {}, &camera));
  TMatrix4 onTheEye = kIdentity4;
  onTheEye[13] = -10;
  const TBox placed = TransformBox(onTheEye, model.Mesh().Objects[0].Box);
  EXPECT_FALSE(TFileModel::CullsBackFaces(model.Batches()[0], {}, &camera, &placed));
}

TEST_F(FileModelTest, TexturesLoadOnceAndAreSharedByFile) {
  test::WriteCheckerboard(folder_ / "maps" / "Wood.PNG", 16, 8);
  TASEFile document;
  document.MaterialList = std::make_unique<TASEMaterialList>();
  for (const char* bitmap : {"C:\\art\\maps\\wood.png", "maps/WOOD.png", "maps\\wood.tga"}) {
    auto material = Material({0, 1, 0, 1});
    material->Maps[kMapDiffuse] = std::make_unique<TASEMap>();
    material->Maps[kMapDiffuse]->Bitmap = bitmap;
    document.MaterialList->Materials.push_back(std::move(material));
    document.GeomObjects.push_back(Quad(int32_t(document.MaterialList->Materials.size() - 1)));
  }
  // One texture not to be found, named by two materials: one message.
  // Values that name no image are no texture and no message.
  int line = 40;  // of each map's *BITMAP
  for (const char* bitmap : {"lost.tga", "lost.tga", "None", "", "\\.bmp"}) {
    auto material = Material({0, 1, 0, 1});
    material->Maps[kMapDiffuse] = std::make_unique<TASEMap>();
    material->Maps[kMapDiffuse]->Bitmap = bitmap;
    material->Maps[kMapDiffuse]->BitmapLine = line++;
    document.MaterialList->Materials.push_back(std::move(material));
    document.GeomObjects.push_back(Quad(int32_t(document.MaterialList->Materials.size() - 1)));
  }
  recorder_.MaxTextureSize = 4;
  TFileModel model;
  const std::vector<TASEWarning> messages = model.Build(document, {folder_ / "models", {}});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].Message.find("\"lost.tga\" not found"), std::string::npos)
      << messages[0].Message;
  EXPECT_EQ(messages[0].Line, 40);  // the first map's

  EXPECT_EQ(Count("glGenTextures"), 1u);
  // 16 x 8 halved to fit 4.
  bool shrunk = false;
  for (const std::string& line : recorder_.Lines())
    shrunk |= line == FormatGLCall("gluBuild2DMipmaps",
                                   {GL_TEXTURE_2D, GL_RGBA, 4, 2, GL_RGBA, GL_UNSIGNED_BYTE});
  EXPECT_TRUE(shrunk);
  const auto& batches = model.Batches();
  ASSERT_EQ(batches.size(), 8u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NE(batches[i].Texture, 0u);
    EXPECT_EQ(batches[i].Texture, batches[0].Texture);
    EXPECT_EQ(batches[i].Smooth->TexCoords.size(), batches[i].Smooth->CornerCount() * 2);
  }
  for (size_t i = 3; i < 8; ++i) {
    EXPECT_EQ(batches[i].Texture, 0u);
    EXPECT_TRUE(batches[i].Smooth->TexCoords.empty());
  }

  recorder_.Clear();
  model.Draw({});
  EXPECT_EQ(Count("glEnableClientState") - 2, 3u);  // texture coordinates for three batches
  recorder_.Clear();
  model.Draw({.Textures = false});
  EXPECT_EQ(Count("glEnableClientState"), 2u);  // vertices and normals only

  recorder_.Clear();
  model.Clear();
  EXPECT_EQ(Count("glDeleteTextures"), 1u);
}

}  // namespace
}  // namespace tessaly
