// Objects placed by the scene's animation: the matrices' inverse and what
// they do to faces, where an animated cube, its child and a still cube are
// drawn at the first, middle and last frame, and the boxes framing takes in.
#include "mesh/object_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "test_models.h"

namespace tessaly {
namespace {

using test::AnimatedScene;

TMatrix4 Columns(std::array<double, 9> turn, TVector3d move = {}) {
  return {turn[0], turn[1], turn[2], 0, turn[3], turn[4], turn[5], 0,
          turn[6], turn[7], turn[8], 0, move.X,  move.Y,  move.Z,  1};
}

TVector3d ToV(const TASEVector3& v) {
  return {v.X, v.Y, v.Z};
}

void ExpectNear(const TVector3d& got, const TVector3d& want, const std::string& what) {
  EXPECT_NEAR(got.X, want.X, 1e-4) << what;
  EXPECT_NEAR(got.Y, want.Y, 1e-4) << what;
  EXPECT_NEAR(got.Z, want.Z, 1e-4) << what;
}

TEST(ObjectPlacementTest, InverseAndWhatTheMatrixDoesToFaces) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    TMatrix4 matrix;
    bool moved, invertible, mirrored, stretched;
  };
  const Row rows[] = {
      {"identity", kIdentity4, false, true, false, false},
      {"a quarter turn about z and a move", Columns({0, 1, 0, -1, 0, 0, 0, 0, 1}, {3, 4, 5}), true,
       true, false, false},
      {"twice as long along x", Columns({2, 0, 0, 0, 1, 0, 0, 0, 1}), true, true, false, true},
      {"mirrored in x", Columns({-1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}), true, true, true, false},
      {"sheared", Columns({1, 0, 0, 0.5, 1, 0, 0, 0, 1}), true, true, false, true},
      {"flattened to the plane z = 0", Columns({1, 0, 0, 0, 1, 0, 0, 0, 0}), true, false, false,
       true},
      // Keys out of range: the object stays where the file put it.
      {"not finite", Columns({nan, 0, 0, 0, 1, 0, 0, 0, 1}), false, true, false, false},
  };
  for (const Row& row : rows) {
    const TObjectPlacement placement = PlacementOf(row.matrix);
    EXPECT_EQ(placement.Moved, row.moved) << row.what;
    EXPECT_EQ(placement.Invertible, row.invertible) << row.what;
    EXPECT_EQ(placement.Mirrored, row.mirrored) << row.what;
    EXPECT_EQ(placement.Stretched, row.stretched) << row.what;
    if (!placement.Moved || !placement.Invertible) continue;
    for (const TVector3d p : {TVector3d{1, 2, 3}, TVector3d{-4, 0.5, 7}})
      ExpectNear(TransformPoint(placement.Inverse, TransformPoint(placement.Matrix, p)), p,
                 row.what);
  }
}

TEST(ObjectPlacementTest, MovedBoxHoldsTheMovedCorners) {
  TBox box;
  box.Add(TASEVector3{0, 0, 0});
  box.Add(TASEVector3{2, 1, 1});
  // A quarter turn about z: x becomes y, y becomes -x; then up 5.
  const TBox moved = TransformBox(Columns({0, 1, 0, -1, 0, 0, 0, 0, 1}, {0, 0, 5}), box);
  ASSERT_FALSE(moved.Empty);
  ExpectNear(ToV(moved.Min), {-1, 0, 5}, "min");
  ExpectNear(ToV(moved.Max), {0, 2, 6}, "max");
}

// The mover: a cube about (5, 0, 0) that goes up 10 and turns half round
// about z over frames 0 to 30, about its own centre; its child, a cube
// about (5, 0, 3) with no track of its own; a still cube about (0, 0, -10).
std::string MoverScene() {
  const std::string mover =
      "*CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 5 0 0 *CONTROL_POS_SAMPLE 4800 5 0 10 }"
      " *CONTROL_ROT_TRACK { *CONTROL_ROT_SAMPLE 0 0 0 1 0"
      " *CONTROL_ROT_SAMPLE 4800 0 0 1 3.14159265358979 }";
  return AnimatedScene({{.Name = "mover", .Centre = {5, 0, 0}, .Tracks = mover},
                        {.Name = "child", .Centre = {5, 0, 3}, .Parent = "mover"},
                        {.Name = "still", .Centre = {0, 0, -10}}});
}

struct MotionFixture {
  explicit MotionFixture(const std::string& text) {
    document.LoadFromText(text);
    model = BuildMeshModel(document);
    motion = TModelMotion(document, model);
  }
  TASEFile document;
  TMeshModel model;
  TModelMotion motion;
};

TEST(ModelMotionTest, ObjectsMoveAboutTheirOwnPivotWithTheirParents) {
  const MotionFixture f(MoverScene());
  ASSERT_EQ(f.model.Objects.size(), 3u);
  ASSERT_TRUE(f.motion.Animated());
  EXPECT_EQ(f.motion.FrameCount(), 31);
  EXPECT_EQ(f.motion.TickOfFrame(0), 0);
  EXPECT_EQ(f.motion.TickOfFrame(15.5), 15.5 * 160);
  EXPECT_EQ(f.motion.TickOfFrame(30.5), 4800);  // the last frame holds
  EXPECT_EQ(f.motion.TickOfFrame(-1), 0);
  EXPECT_EQ(f.motion.TickOfFrame(std::nan("")), 0);

  std::vector<TObjectPlacement> at;
  // At the first frame every object is where the file put it.
  f.motion.PlaceAt(0, at);
  ASSERT_EQ(at.size(), 3u);
  for (size_t i = 0; i < 2; ++i)
    ExpectNear(TransformPoint(at[i].Matrix, {6, 1, 1}), {6, 1, 1}, "first frame");
  EXPECT_FALSE(at[2].Moved) << "an object without a track, its parents' or its own";

  // At the last: turned half round about its own centre, not the scene's
  // origin, and up 10; the child comes along.
  f.motion.PlaceAt(4800, at);
  ExpectNear(TransformPoint(at[0].Matrix, {6, 1, 1}), {4, -1, 11}, "mover's corner");
  ExpectNear(TransformPoint(at[0].Matrix, {5, 0, 0}), {5, 0, 10}, "mover's centre");
  ExpectNear(TransformPoint(at[1].Matrix, {5, 0, 3}), {5, 0, 13}, "child's centre");
  ExpectNear(TransformPoint(at[1].Matrix, {6, 1, 3}), {4, -1, 13}, "child's corner");
  EXPECT_FALSE(at[0].Mirrored);
  EXPECT_FALSE(at[2].Moved);

  // Framing takes in the first, middle (frame 15: up 5) and last frame.
  const std::vector<TBox> boxes = f.motion.BoxesOverTime();
  ASSERT_EQ(boxes.size(), 3u);
  ExpectNear(ToV(boxes[0].Min), {4, -1, -1}, "mover's box");
  ExpectNear(ToV(boxes[0].Max), {6, 1, 11}, "mover's box");
  ExpectNear(ToV(boxes[1].Max), {6, 1, 14}, "child's box");
  ExpectNear(ToV(boxes[2].Min), {-1, -1, -11}, "still box");
  ExpectNear(ToV(boxes[2].Max), {1, 1, -9}, "still box");
}

TEST(ModelMotionTest, StillScenesAndScenesWithoutFrames) {
  struct Row {
    const char* what;
    std::string text;
    bool animated;
    int64_t frames;
  };
  const Row rows[] = {
      {"no track",
       AnimatedScene({{.Name = "a", .Centre = {0, 0, 0}}, {.Name = "b", .Centre = {3, 0, 0}}}),
       false, 31},
      // A block without keys moves nothing.
      {"a track without keys",
       AnimatedScene({{.Name = "a", .Centre = {}, .Tracks = "*CONTROL_POS_TRACK { }"}}), false, 31},
      // The last frame before the first: one frame is played.
      {"frames the wrong way round",
       AnimatedScene({{.Name = "a",
                       .Centre = {},
                       .Tracks = "*CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 0 0 0 }"}},
                     -5),
       true, 1},
  };
  for (const Row& row : rows) {
    const MotionFixture f(row.text);
    EXPECT_EQ(f.motion.Animated(), row.animated) << row.what;
    EXPECT_EQ(f.motion.FrameCount(), row.frames) << row.what;
    std::vector<TObjectPlacement> at;
    f.motion.PlaceAt(f.motion.TickOfFrame(3), at);
    ASSERT_EQ(at.size(), f.model.Objects.size()) << row.what;
    const std::vector<TBox> boxes = f.motion.BoxesOverTime();
    for (size_t i = 0; i < at.size(); ++i) {
      ExpectNear(ToV(boxes[i].Min), ToV(f.model.Objects[i].Box.Min), row.what);
      ExpectNear(ToV(boxes[i].Max), ToV(f.model.Objects[i].Box.Max), row.what);
    }
  }
  // Nothing given: one frame, nothing placed.
  const TModelMotion none;
  EXPECT_FALSE(none.Animated());
  EXPECT_EQ(none.FrameCount(), 1);
}

}  // namespace
}  // namespace tessaly
