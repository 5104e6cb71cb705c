// The framing rule on models built like the troublesome ones (small dense
// objects beside a huge thin ribbon, a skybox, a stray object far away, a
// flat plane), the starting view it gives, and framing one box.
#include "camera/framing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "camera_test_util.h"
#include "test_models.h"

namespace tessaly {
namespace {

using test::MakeBox;
using test::Measured;
using test::Project;

struct TObject {
  TASEVector3 Lo, Hi;
  size_t Faces;
};

TMeshModel ModelOf(const std::vector<TObject>& objects) {
  TMeshModel model;
  for (const TObject& o : objects)
    model.Objects.push_back(Measured(o.Lo, o.Hi, o.Faces));
  return model;
}

// Two jets about 12 units long with most of the faces, and two ribbons
// 20,000 units long, a few units wide and thin, with few.
const std::vector<TObject> kAircraftScene = {
    {{-10000, -3, -0.1f}, {10000, 3, 0.1f}, 40},
    {{0, 0, 0}, {12, 4, 3}, 3000},
    {{20, 2, 0}, {32, 6, 3}, 2500},
    {{-10000, 10, -0.1f}, {10000, 16, 0.1f}, 40},
};

TEST(FramingRuleTest, LeavesOutFewLargeSparseOrStrayObjectsOnly) {
  struct Case {
    const char* name;
    std::vector<TObject> objects;
    std::vector<size_t> leftOut;
  };
  std::vector<TObject> props = {{{-500, -500, -500}, {500, 500, 500}, 12}};  // a skybox
  for (int i = 0; i < 10; ++i)
    props.push_back({{float(4 * i - 20), float(-i), 0}, {float(4 * i - 17), float(3 - i), 3}, 200});
  const Case cases[] = {
      {"aircraft-like: two small dense jets, two huge thin ribbons", kAircraftScene, {0, 3}},
      {"the same ribbons holding more than a quarter of the faces",
       {{{-10000, -3, -0.1f}, {10000, 3, 0.1f}, 1500},
        {{0, 0, 0}, {12, 4, 3}, 3000},
        {{20, 2, 0}, {32, 6, 3}, 2500},
        {{-10000, 10, -0.1f}, {10000, 16, 0.1f}, 1500}},
       {}},
      {"a terrain holding most faces and a house on it",
       {{{-1000, -1000, 0}, {1000, 1000, 50}, 5000}, {{0, 0, 0}, {10, 10, 10}, 500}},
       {}},
      {"a stray object far away",
       {{{-5, -5, -5}, {5, 5, 5}, 1000}, {{5000, 0, 0}, {5001, 1, 1}, 12}},
       {1}},
      {"a skybox around ten props", props, {0}},
      {"two objects side by side",
       {{{0, 0, 0}, {10, 10, 10}, 100}, {{30, 0, 0}, {40, 10, 10}, 100}},
       {}},
      {"a building and its far neighbour, holding half the faces each",
       {{{0, 0, 0}, {10, 10, 10}, 100}, {{3000, 0, 0}, {3010, 10, 10}, 100}},
       {}},
      {"a flat plane alone", {{{-5, -5, 0}, {5, 5, 0}, 2}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TMeshModel model = ModelOf(c.objects);
    const TFraming framing = FrameGeometry(model);
    ASSERT_FALSE(framing.Empty);
    EXPECT_EQ(framing.LeftOut, c.leftOut);
    TBox kept, whole;
    for (size_t i = 0; i < c.objects.size(); ++i) {
      whole.Add(model.Objects[i].Box);
      if (std::find(c.leftOut.begin(), c.leftOut.end(), i) == c.leftOut.end())
        kept.Add(model.Objects[i].Box);
    }
    EXPECT_EQ(BoxDiagonal(framing.Frame), BoxDiagonal(kept));
    EXPECT_EQ(BoxDiagonal(framing.Whole), BoxDiagonal(whole));
  }
}

TEST(FramingRuleTest, ObjectsWithoutFacesAreNotFramed) {
  TMeshModel model = ModelOf({{{0, 0, 0}, {1, 1, 1}, 4}});
  model.Objects.emplace_back();                                            // no faces, no box
  model.Objects.push_back(Measured({100, 100, 100}, {101, 101, 101}, 0));  // a box, no faces
  const TFraming framing = FrameGeometry(model);
  EXPECT_DOUBLE_EQ(BoxDiagonal(framing.Whole), std::sqrt(3.0));
  EXPECT_TRUE(framing.LeftOut.empty());

  const TFraming empty = FrameGeometry(TMeshModel{});
  EXPECT_TRUE(empty.Empty);
  const TTurntable camera = StartingCamera(empty, 4.0 / 3.0);
  EXPECT_EQ(camera.Distance, 15);
  EXPECT_EQ(camera.Target.X, 0);
}

// The pixel box of the box's corners in the view.
struct TPixelBox {
  double Left = 1e300, Top = 1e300, Right = -1e300, Bottom = -1e300;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};
TPixelBox PixelBox(const TCameraView& view, const TBox& box, int width, int height) {
  TPixelBox pixels;
  for (int corner = 0; corner < 8; ++corner) {
    const TVector3d p{(corner & 1) ? box.Max.X : box.Min.X, (corner & 2) ? box.Max.Y : box.Min.Y,
                      (corner & 4) ? box.Max.Z : box.Min.Z};
    const test::TScreenPoint s = Project(view, p, width, height);
    pixels.Left = std::min(pixels.Left, s.X);
    pixels.Right = std::max(pixels.Right, s.X);
    pixels.Top = std::min(pixels.Top, s.Y);
    pixels.Bottom = std::max(pixels.Bottom, s.Y);
  }
  return pixels;
}

TEST(StartingViewTest, TheAircraftLikeSceneShowsItsJetsAtAUsefulSize) {
  const TMeshModel model = ModelOf(kAircraftScene);
  const TFraming framing = FrameGeometry(model);
  const TCameraView view = ViewOf(StartingCamera(framing, 800.0 / 600), framing.Whole);
  const TPixelBox jets = PixelBox(view, framing.Frame, 800, 600);
  EXPECT_GT(jets.Left, 0);
  EXPECT_LT(jets.Right, 799);
  EXPECT_GT(jets.Top, 0);
  EXPECT_LT(jets.Bottom, 599);
  EXPECT_GT(jets.Width(), 0.4 * 800) << "the jets together";
  for (size_t jet : {1, 2})
    EXPECT_GT(PixelBox(view, model.Objects[jet].Box, 800, 600).Width(), 0.15 * 800);
  // The ribbons are drawn too: no plane cuts them off nor the jets.
  const double farthest = Project(view, {10000, 16, 0.1}, 800, 600).Depth;
  EXPECT_GT(view.Far, std::max(farthest, Project(view, {-10000, 16, 0.1}, 800, 600).Depth));
  // And zooming in on a jet has room to go: the near plane lies below a
  // hundredth of the jets' depth.
  EXPECT_LT(view.Near, Project(view, {12, 0, 3}, 800, 600).Depth / 100);
}

TEST(StartingViewTest, FlatPlanesAreSeenFromAboveTheirEdge) {
  struct Case {
    const char* name;
    TASEVector3 lo, hi, normal;
  } const cases[] = {
      {"a floor (XY)", {100, 200, 5}, {110, 210, 5}, {0, 0, 1}},
      {"a wall facing the front (XZ)", {0, 3, 0}, {10, 3, 10}, {0, 1, 0}},
      {"a wall facing the side (YZ)", {3, 0, 0}, {3, 10, 10}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TFraming framing = FrameGeometry(ModelOf({{c.lo, c.hi, 2}}));
    const TTurntable camera = StartingCamera(framing, 800.0 / 600);
    const TCameraView view = ViewOf(camera, framing.Whole);
    // At least 20 degrees between the line of sight and the plane.
    const double sine = std::abs(Dot(AxesOf(camera).Forward, ToVector3d(c.normal)));
    EXPECT_GT(sine, std::sin(20 * std::acos(-1.0) / 180));
    const TPixelBox pixels = PixelBox(view, framing.Frame, 800, 600);
    EXPECT_GT(pixels.Width() * pixels.Height(), 0.05 * 800 * 600);
    EXPECT_GT(pixels.Left, 0);
    EXPECT_LT(pixels.Bottom, 599);
  }
}

TEST(StartingViewTest, TheFramedBoxStaysInsideTheWindowAsItSpins) {
  // Long and low, off the origin: whichever way it turns, every corner
  // stays within the fill's share of the shorter side around the middle,
  // and at some turn one comes near that limit.
  const TBox box = MakeBox({100, -3, 7}, {140, 3, 9});
  for (const auto& [width, height] : {std::pair{800, 600}, std::pair{300, 700}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    const double limit = kStartFill * std::min(width, height) / 2;
    TTurntable camera;
    camera.Elevation = kStartElevation;
    camera = FrameBox(camera, box, double(width) / height, kStartFill);
    double largest = 0;
    for (int turn = 0; turn < 36; ++turn) {
      Orbit(camera, 10, 0);
      const TCameraView view = ViewOf(camera, box);
      for (int corner = 0; corner < 8; ++corner) {
        const TVector3d p{(corner & 1) ? box.Max.X : box.Min.X,
                          (corner & 2) ? box.Max.Y : box.Min.Y,
                          (corner & 4) ? box.Max.Z : box.Min.Z};
        const test::TScreenPoint s = Project(view, p, width, height);
        const double off = std::hypot(s.X - (width - 1) / 2.0, s.Y - (height - 1) / 2.0);
        EXPECT_LE(off, limit + 1e-6);
        largest = std::max(largest, off);
      }
    }
    EXPECT_GT(largest, 0.85 * limit);
  }
}

TEST(StartingViewTest, OneCallGivesTheViewFileModeStartsWith) {
  // What a tool gets from the document alone is what file mode computes
  // from the triangles it draws.
  TASEFile document;
  for (const TObject& o : kAircraftScene)
    document.GeomObjects.push_back(test::BoxObject(0, o.Lo, o.Hi, int(o.Faces / 12) + 1));
  const TCameraView tool = StartingView(document, 800, 600);
  const TMeshModel drawn = BuildMeshModel(document, {.FlatNormals = true});
  const TFraming framing = FrameGeometry(drawn);
  EXPECT_EQ(framing.LeftOut, (std::vector<size_t>{0, 3}));
  const TCameraView viewer = ViewOf(StartingCamera(framing, 800.0 / 600), framing.Whole);
  for (const auto& [a, b] : {std::pair{tool.Eye, viewer.Eye}, std::pair{tool.Target, viewer.Target},
                             std::pair{tool.Up, viewer.Up}}) {
    EXPECT_EQ(a.X, b.X);
    EXPECT_EQ(a.Y, b.Y);
    EXPECT_EQ(a.Z, b.Z);
  }
  EXPECT_EQ(tool.FovY, viewer.FovY);
  EXPECT_EQ(tool.Near, viewer.Near);
  EXPECT_EQ(tool.Far, viewer.Far);
  // The aspect sets the distance: a tall window looks from farther away.
  EXPECT_GT(Length(StartingView(document, 300, 700).Eye - tool.Target),
            Length(tool.Eye - tool.Target));
}

}  // namespace
}  // namespace tessaly
