// Picking: the nearest triangle along a ray, both sides or the front only,
// and the boxes that let the search skip whole objects.
#include "camera/pick.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "camera_test_util.h"

namespace tessaly {
namespace {

using test::MakeBox;

// A square of side 2 at height z, facing +Z (counter-clockwise from above)
// or -Z, as one object of one batch.
TMeshObject Square(double z, bool facingUp, double x = 0) {
  TMeshObject object;
  TCornerArrays& arrays = object.Batches.emplace_back().Smooth;
  const float fz = float(z);
  arrays.Positions = {float(x - 1), -1, fz, float(x + 1), -1, fz,
                      float(x + 1), 1,  fz, float(x - 1), 1,  fz};
  arrays.Normals.assign(12, 0);
  arrays.Indices =
      facingUp ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2};
  object.Faces = 2;
  object.Box = MakeBox({float(x - 1), -1, fz}, {float(x + 1), 1, fz});
  return object;
}

const TRay kDown{{0.25, 0.5, 100}, {0, 0, -1}};

TEST(PickTest, TheNearestTriangleAlongTheRay) {
  struct Case {
    const char* name;
    std::vector<TMeshObject> objects;
    TRay ray;
    bool cull;
    std::optional<size_t> object;
    double z;  // of the point hit
  } const cases[] = {
      {"the higher of two squares, listed last",
       {Square(0, true), Square(5, true)},
       kDown,
       false,
       1,
       5},
      {"the higher of two squares, listed first",
       {Square(5, true), Square(0, true)},
       kDown,
       false,
       0,
       5},
      {"a square seen from behind counts when both sides are drawn",
       {Square(0, true), Square(5, false)},
       kDown,
       false,
       1,
       5},
      {"and is passed through when back faces are culled",
       {Square(0, true), Square(5, false)},
       kDown,
       true,
       0,
       0},
      {"a square behind the ray's start", {Square(200, true), Square(0, true)}, kDown, false, 1, 0},
      {"the ray passes beside the squares", {Square(0, true, 10)}, kDown, false, std::nullopt, 0},
      {"a ray along a square's plane",
       {Square(0, true)},
       TRay{{-5, 0, 0}, {1, 0, 0}},
       false,
       std::nullopt,
       0},
      {"no objects", {}, kDown, false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMeshModel model;
    model.Objects = c.objects;
    const std::optional<TPickHit> hit = Pick(model, c.ray, c.cull);
    ASSERT_EQ(hit.has_value(), c.object.has_value());
    if (!hit) continue;
    EXPECT_EQ(hit->Object, *c.object);
    EXPECT_DOUBLE_EQ(hit->Point.Z, c.z);
    EXPECT_DOUBLE_EQ(hit->Point.X, 0.25);
    EXPECT_DOUBLE_EQ(hit->Distance, 100 - c.z);
  }
}

TEST(PickTest, AnObjectIsLookedIntoOnlyWhereItsBoxIs) {
  // A box that does not hold the object's triangles (which the mesh layer
  // never builds) shows that the box decides: the ray misses this box.
  TMeshModel model;
  model.Objects.push_back(Square(0, true));
  model.Objects[0].Box = MakeBox({5, 5, 0}, {6, 6, 0});
  EXPECT_FALSE(Pick(model, kDown).has_value());
  // A box entered beyond a nearer hit is not looked into, even when (in
  // this made-up model) its triangles lie nearer still.
  model.Objects[0] = Square(50, true);
  model.Objects[0].Box = MakeBox({-1, -1, -10}, {1, 1, -10});
  model.Objects.push_back(Square(5, true));
  const std::optional<TPickHit> hit = Pick(model, kDown);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->Object, 1u);
}

// Placed objects are met where they are drawn: a square facing up at
// height 0, moved, turned, mirrored, stretched or flattened. A mirror in z
// turns its front down (drawn with fronts clockwise on the screen, it is
// seen from behind from above); a mirror in x keeps it up.
TEST(PickTest, PlacedObjectsAreMetWhereTheyAreDrawn) {
  TMeshModel model;
  model.Objects.push_back(Square(0, true));
  const auto matrix = [](std::array<double, 3> diagonal, double up) {
    TMatrix4 m = kIdentity4;
    m[0] = diagonal[0], m[5] = diagonal[1], m[10] = diagonal[2], m[14] = up;
    return m;
  };
  struct Case {
    const char* name;
    TMatrix4 placed;
    bool cull;
    std::optional<double> height;  // where the ray from above meets it
  } const cases[] = {
      {"up 5", matrix({1, 1, 1}, 5), false, 5},
      {"up 5, culled", matrix({1, 1, 1}, 5), true, 5},
      {"turned upside down, culled", matrix({1, -1, -1}, 3), true, std::nullopt},
      {"mirrored in z", matrix({1, 1, -1}, 3), false, 3},
      {"mirrored in z, culled", matrix({1, 1, -1}, 3), true, std::nullopt},
      {"mirrored in x, culled", matrix({-1, 1, 1}, 3), true, 3},
      {"stretched 4 times along x", matrix({4, 1, 1}, 2), true, 2},
      {"flattened", matrix({1, 0, 1}, 2), false, std::nullopt},
  };
  // The ray passes beside the square as stored: only the placement puts
  // it in its way.
  const TRay beside{{3, 0.5, 100}, {0, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<TObjectPlacement> placements{PlacementOf(c.placed)};
    const TRay ray = c.placed[0] == 4 ? beside : kDown;
    const std::optional<TPickHit> hit = Pick(model, ray, c.cull, &placements);
    ASSERT_EQ(hit.has_value(), c.height.has_value());
    if (!hit) continue;
    EXPECT_NEAR(hit->Point.Z, *c.height, 1e-9);
    EXPECT_NEAR(hit->Distance, 100 - *c.height, 1e-9);
  }
}

TEST(PickTest, RayBoxEntry) {
  const TBox box = MakeBox({-1, -1, -1}, {1, 1, 1});
  const TBox flat = MakeBox({-1, -1, 0}, {1, 1, 0});
  struct Case {
    const char* name;
    TBox box;
    TRay ray;
    std::optional<double> entry;
  } const cases[] = {
      {"in front", box, {{0, 0, 10}, {0, 0, -1}}, 9},
      {"from inside", box, {{0, 0, 0}, {0, 0, -1}}, 0},
      {"behind", box, {{0, 0, 10}, {0, 0, 1}}, std::nullopt},
      {"beside", box, {{3, 0, 10}, {0, 0, -1}}, std::nullopt},
      {"a flat box crossed", flat, {{0, 0, 10}, {0, 0, -1}}, 10},
      {"along a flat box's plane", flat, {{-5, 0, 0}, {1, 0, 0}}, 4},
      {"along, beside a flat box's plane", flat, {{-5, 0, 1}, {1, 0, 0}}, std::nullopt},
      {"an empty box", TBox{}, {{0, 0, 0}, {1, 0, 0}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RayBoxEntry(c.ray, c.box), c.entry);
  }
}

}  // namespace
}  // namespace tessaly
