// The evaluator's rules on small scenes: one row per kind of key and track
// with values worked out by hand, then the rules around the keys (before the
// first, after the last, nodes without tracks, parents, targets) and the
// parts a rest transform splits into.
#include "scene/animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tessaly {
namespace {

constexpr double kPi = 3.141592653589793;

// A scene of one helper at the origin whose animation block holds `tracks`.
TASEFile OneNode(const std::string& tracks, const std::string& nodeTM = "") {
  TASEFile doc;
  doc.LoadFromText(
      "*SCENE { *SCENE_FIRSTFRAME 0 *SCENE_LASTFRAME 10 *SCENE_FRAMESPEED 30"
      " *SCENE_TICKSPERFRAME 100 }"
      " *HELPEROBJECT { *NODE_NAME \"n\" *NODE_TM { *NODE_NAME \"n\" " +
      nodeTM + " } *TM_ANIMATION { *NODE_NAME \"n\" " + tracks + " } }");
  return doc;
}

// The angle about z of a turn about z, from the rows of the local matrix,
// counted as the file counts TM_ROTANGLE: file row 0 is (cos a, -sin a, 0).
double AngleAboutZ(const TMatrix4& m) {
  return std::atan2(-m[1], m[0]);
}

enum class Part { PositionX, AngleZ, ScaleX };

struct Row {
  const char* what;
  Part part;
  std::string tracks;
  std::vector<std::pair<double, double>> expected;  // tick, value
};

// Known values: the tracks' keys, and values at ticks worked out by hand
// from the rules in doc/animation.md.
const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = {
      // Samples come every 100 ticks here (the gaps' greatest divisor): a
      // gap holds the value until the step before the next key.
      {"position samples",
       Part::PositionX,
       "*CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 0 0 0 *CONTROL_POS_SAMPLE 100 10 0 0"
       " *CONTROL_POS_SAMPLE 400 40 0 0 }",
       {{0, 0}, {50, 5}, {200, 10}, {300, 10}, {350, 25}, {400, 40}, {900, 40}}},
      {"position linear keys",
       Part::PositionX,
       "*CONTROL_POS_LINEAR { *CONTROL_POS_KEY 0 0 0 0 *CONTROL_POS_KEY 100 10 0 0"
       " *CONTROL_POS_KEY 400 40 0 0 }",
       {{50, 5}, {200, 20}, {250, 25}, {900, 40}}},
      // Tangents are value per tick, each handle a third of the segment:
      // (0, 10/3, 10 - 5/3, 10) halfway is 45/8.
      {"position Bezier keys",
       Part::PositionX,
       "*CONTROL_POS_BEZIER { *CONTROL_BEZIER_POS_KEY 0 0 0 0 0 0 0 0.1 0 0 0"
       " *CONTROL_BEZIER_POS_KEY 100 10 0 0 -0.05 0 0 0 0 0 0 }",
       {{50, 5.625}, {100, 10}, {150, 10}}},
      // Keys 0, 10, 0: the middle key's tangent is 0, the first leaves
      // without bending (15 per segment), so halfway is 15/8 + 5.
      {"position TCB keys",
       Part::PositionX,
       "*CONTROL_POS_TCB { *CONTROL_TCB_POS_KEY 0 0 0 0 0 0 0 0 0"
       " *CONTROL_TCB_POS_KEY 100 10 0 0 0 0 0 0 0 *CONTROL_TCB_POS_KEY 200 0 0 0 0 0 0 0 0 }",
       {{50, 6.875}, {100, 10}, {150, 6.875}}},
      // Easing into the middle key all the way: halfway in time is 3/4 of
      // the way along the curve.
      {"position TCB keys, ease in",
       Part::PositionX,
       "*CONTROL_POS_TCB { *CONTROL_TCB_POS_KEY 0 0 0 0 0 0 0 0 0"
       " *CONTROL_TCB_POS_KEY 100 10 0 0 0 0 0 1 0 *CONTROL_TCB_POS_KEY 200 0 0 0 0 0 0 0 0 }",
       {{50, 9.140625}}},
      // Continuity 0.5 on keys 0, 10, 30: tangents 17.5 in and 12.5 out.
      {"position TCB keys, continuity",
       Part::PositionX,
       "*CONTROL_POS_TCB { *CONTROL_TCB_POS_KEY 0 0 0 0 0 0 0 0 0"
       " *CONTROL_TCB_POS_KEY 100 10 0 0 0 0.5 0 0 0 *CONTROL_TCB_POS_KEY 200 30 0 0 0 0 0 0 0 }",
       {{50, 3.59375}, {150, 18.59375}}},
      // At one speed, keys spaced unevenly still play at that speed.
      {"position TCB keys, uneven spacing",
       Part::PositionX,
       "*CONTROL_POS_TCB { *CONTROL_TCB_POS_KEY 0 0 0 0 0 0 0 0 0"
       " *CONTROL_TCB_POS_KEY 100 10 0 0 0 0 0 0 0 *CONTROL_TCB_POS_KEY 300 30 0 0 0 0 0 0 0 }",
       {{50, 5}, {200, 20}, {250, 25}}},

      {"rotation samples",
       Part::AngleZ,
       "*CONTROL_ROT_TRACK { *CONTROL_ROT_SAMPLE 0 0 0 1 0 *CONTROL_ROT_SAMPLE 100 0 0 1 0.5"
       " *CONTROL_ROT_SAMPLE 400 0 0 1 0.25 }",
       {{50, 0.25}, {100, 0.5}, {200, 0.5}, {350, 0.625}, {900, 0.75}}},
      // 2 pi - 0.5 about -z is 0.5 about z: samples turn the short way.
      {"rotation samples written the long way round",
       Part::AngleZ,
       "*CONTROL_ROT_TRACK { *CONTROL_ROT_SAMPLE 0 0 0 1 0.25"
       " *CONTROL_ROT_SAMPLE 100 0 0 -1 5.7831853 }",
       {{0, 0.25}, {50, 0.5}, {100, 0.75}}},
      {"rotation linear keys",
       Part::AngleZ,
       "*CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 0 0 0 1 0 *CONTROL_ROT_KEY 100 0 0 1 0.5"
       " *CONTROL_ROT_KEY 400 0 0 1 0.25 }",
       {{50, 0.25}, {200, 0.5 + 0.25 / 3}, {900, 0.75}}},
      // Bezier rotation keys carry no tangents: with even turns the spline
      // is even.
      {"rotation Bezier keys",
       Part::AngleZ,
       "*CONTROL_ROT_BEZIER { *CONTROL_ROT_KEY 0 0 0 1 0 *CONTROL_ROT_KEY 100 0 0 1 0.5"
       " *CONTROL_ROT_KEY 200 0 0 1 0.5 }",
       {{50, 0.25}, {150, 0.75}}},
      // Turns 0, pi/2, 0: the spline's inner points lie pi/16 past the first
      // key and pi/8 past the second, so halfway is 19 pi/64.
      {"rotation TCB keys",
       Part::AngleZ,
       "*CONTROL_ROT_TCB { *CONTROL_TCB_ROT_KEY 0 0 0 1 0 0 0 0 0 0"
       " *CONTROL_TCB_ROT_KEY 100 0 0 1 1.5707963 0 0 0 0 0"
       " *CONTROL_TCB_ROT_KEY 200 0 0 1 0 0 0 0 0 0 }",
       {{50, 19 * kPi / 64}, {100, kPi / 2}, {200, kPi / 2}}},

      {"scale samples",
       Part::ScaleX,
       "*CONTROL_SCALE_TRACK { *CONTROL_SCALE_SAMPLE 0 1 1 1 0 0 0 0"
       " *CONTROL_SCALE_SAMPLE 100 2 2 2 0 0 0 0 *CONTROL_SCALE_SAMPLE 400 3 3 3 0 0 0 0 }",
       {{50, 1.5}, {200, 2}, {350, 2.5}, {900, 3}}},
      {"scale linear keys",
       Part::ScaleX,
       "*CONTROL_SCALE_LINEAR { *CONTROL_SCALE_KEY 0 1 1 1 0 0 0 0"
       " *CONTROL_SCALE_KEY 100 2 2 2 0 0 0 0 *CONTROL_SCALE_KEY 400 3 3 3 0 0 0 0 }",
       {{50, 1.5}, {200, 2 + 1.0 / 3}}},
      {"scale Bezier keys",
       Part::ScaleX,
       "*CONTROL_SCALE_BEZIER"
       " { *CONTROL_BEZIER_SCALE_KEY 0 1 1 1 0 0 0 0 0 0 0 0.01 0.01 0.01 0"
       " *CONTROL_BEZIER_SCALE_KEY 100 2 2 2 0 0 0 0 -0.005 -0.005 -0.005 0 0 0 0 }",
       {{50, 1.5625}}},
      {"scale TCB keys",
       Part::ScaleX,
       "*CONTROL_SCALE_TCB { *CONTROL_TCB_SCALE_KEY 0 1 1 1 0 0 0 0 0 0 0 0 0"
       " *CONTROL_TCB_SCALE_KEY 100 2 2 2 0 0 0 0 0 0 0 0 0"
       " *CONTROL_TCB_SCALE_KEY 200 1 1 1 0 0 0 0 0 0 0 0 0 }",
       {{50, 1.6875}, {150, 1.6875}}},
  };
  return rows;
}

TEST(AnimationTest, EveryKindOfKeyOnEveryTrack) {
  for (const Row& row : Rows()) {
    const TASEFile doc = OneNode(row.tracks);
    const TSceneAnimation scene(doc);
    ASSERT_EQ(scene.Nodes().size(), 1u) << row.what;
    ASSERT_TRUE(scene.IsAnimated()) << row.what;
    for (const auto& [tick, value] : row.expected) {
      const TNodePose pose = scene.LocalPose(0, tick);
      const TMatrix4 m = pose.Matrix();
      double got = 0;
      switch (row.part) {
        case Part::PositionX:
          got = m[12];
          EXPECT_NEAR(m[13], 0, 1e-9) << row.what;
          break;
        case Part::AngleZ:
          got = AngleAboutZ(m);
          EXPECT_NEAR(m[10], 1, 1e-9) << row.what;
          break;
        case Part::ScaleX:
          got = m[0];
          EXPECT_NEAR(m[5], value, 1e-6) << row.what;
          break;
      }
      EXPECT_NEAR(got, value, 1e-6) << row.what << " at tick " << tick;
    }
  }
}

TEST(AnimationTest, TCBTurnsKeepWholeTurns) {
  // A TCB key's turn by 2 pi + 0.5 goes once round and on: halfway is
  // pi + 0.25 (a linear or sampled key would turn 0.5 only).
  const TASEFile doc = OneNode(
      "*CONTROL_ROT_TCB { *CONTROL_TCB_ROT_KEY 0 0 0 1 0 0 0 0 0 0"
      " *CONTROL_TCB_ROT_KEY 100 0 0 1 6.7831853 0 0 0 0 0 }");
  const TSceneAnimation scene(doc);
  const TMatrix4 m = scene.Local(0, 50);
  EXPECT_NEAR(m[0], std::cos(kPi + 0.25), 1e-6);
  EXPECT_NEAR(m[1], -std::sin(kPi + 0.25), 1e-6);
}

TEST(AnimationTest, ScaleFactorsActAlongTheTurnedAxes) {
  // Factors (1, 1, 2) along axes turned a quarter about x: the stretch is
  // along y.
  const TASEFile doc =
      OneNode("*CONTROL_SCALE_TRACK { *CONTROL_SCALE_SAMPLE 0 1 1 2 1 0 0 1.5707963 }");
  const TMatrix4 m = TSceneAnimation(doc).Local(0, 0);
  const double expected[3][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 1}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(m[4 * c + r], expected[r][c], 1e-6) << r << c;
}

TEST(AnimationTest, BeforeTheFirstKeyTheNodeTMHolds) {
  // A track that starts late: samples that repeat the rest pose were left
  // out, so the rest pose holds until a step before the first key.
  const TASEFile doc = OneNode(
      "*CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 400 9 0 0 *CONTROL_POS_SAMPLE 500 10 0 0 }"
      " *CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 400 0 0 1 1 }",
      "*TM_ROW3 5 0 0");
  const TSceneAnimation scene(doc);
  EXPECT_EQ(scene.SampleStep(), 100);
  const struct {
    double tick, x, angle;
  } cases[] = {{0, 5, 0}, {300, 5, 0}, {350, 7, 0}, {399, 8.96, 0}, {400, 9, 1}, {600, 10, 1}};
  for (const auto& c : cases) {
    const TMatrix4 m = scene.Local(0, c.tick);
    EXPECT_NEAR(m[12], c.x, 1e-9) << c.tick;
    EXPECT_NEAR(AngleAboutZ(m), c.angle, 1e-6) << c.tick;
  }
}

TEST(AnimationTest, WithoutTracksANodeKeepsItsPlaceOnItsParent) {
  // The parent turns a quarter about z by tick 100; the child, 10 along x
  // from it and without tracks, goes round with it. Its own position keys
  // are in the parent's space.
  TASEFile doc;
  doc.LoadFromText(R"(*SCENE { *SCENE_TICKSPERFRAME 100 }
    *HELPEROBJECT { *NODE_NAME "parent" *NODE_TM { *TM_ROW3 1 0 0 }
      *TM_ANIMATION { *CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 0 0 0 1 0
                                            *CONTROL_ROT_KEY 100 0 0 1 1.5707963 } } }
    *GEOMOBJECT { *NODE_NAME "child" *NODE_PARENT "parent" *NODE_TM { *TM_ROW3 11 0 0 } }
    *GEOMOBJECT { *NODE_NAME "moved" *NODE_PARENT "parent" *NODE_TM { *TM_ROW3 11 0 0 }
      *TM_ANIMATION { *CONTROL_POS_LINEAR { *CONTROL_POS_KEY 0 10 0 0 *CONTROL_POS_KEY 100 0 5 0 } } })");
  const TSceneAnimation scene(doc);
  ASSERT_EQ(scene.Nodes().size(), 3u);
  EXPECT_EQ(scene.Nodes()[0].Name, "child");
  EXPECT_EQ(scene.Nodes()[0].Parent, 2);
  EXPECT_EQ(scene.Nodes()[1].Parent, 2);
  EXPECT_EQ(scene.Nodes()[2].Kind, TNodeKind::Helper);
  std::vector<TMatrix4> world;
  scene.WorldAll(100, world);
  // The parent's x axis now points along -y.
  EXPECT_NEAR(world[0][12], 1, 1e-6);
  EXPECT_NEAR(world[0][13], -10, 1e-6);
  EXPECT_NEAR(world[1][12], 1 + 5, 1e-6);
  EXPECT_NEAR(world[1][13], 0, 1e-6);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(scene.World(i, 100), world[i]) << i;
  // At the first frame every node is where its *NODE_TM puts it.
  scene.WorldAll(0, world);
  EXPECT_NEAR(world[0][12], 11, 1e-9);
  EXPECT_NEAR(world[1][12], 11, 1e-9);
}

TEST(AnimationTest, ParentsByNameWithoutLoops) {
  TASEFile doc;
  doc.LoadFromText(R"(*HELPEROBJECT { *NODE_NAME "a" *NODE_PARENT "c" }
    *HELPEROBJECT { *NODE_NAME "b" *NODE_PARENT "a" }
    *HELPEROBJECT { *NODE_NAME "c" *NODE_PARENT "b" }
    *HELPEROBJECT { *NODE_NAME "self" *NODE_PARENT "self" }
    *HELPEROBJECT { *NODE_NAME "orphan" *NODE_PARENT "nobody" }
    *HELPEROBJECT { *NODE_NAME "a" }
    *HELPEROBJECT { *NODE_NAME "d" *NODE_PARENT "a" })");
  const TSceneAnimation scene(doc);
  std::vector<int32_t> parents;
  for (const TSceneNode& node : scene.Nodes())
    parents.push_back(node.Parent);
  // The loop a -> c -> b -> a is cut where the walk up from a meets a again;
  // a name names the first node of that name.
  EXPECT_EQ(parents, (std::vector<int32_t>{2, -1, 1, -1, -1, -1, 0}));
  std::vector<TMatrix4> world;
  scene.WorldAll(0, world);
  EXPECT_EQ(world.size(), 7u);
}

TEST(AnimationTest, CamerasAndLightsWithTheirTargets) {
  TASEFile doc;
  doc.LoadFromText(R"(*SCENE { *SCENE_FIRSTFRAME 2 *SCENE_LASTFRAME 8 *SCENE_FRAMESPEED 25
      *SCENE_TICKSPERFRAME 192 }
    *CAMERAOBJECT { *NODE_NAME "cam" *NODE_TM { *NODE_NAME "cam" *TM_ROW3 0 -10 0 }
      *NODE_TM { *NODE_NAME "cam.Target" *TM_ROW3 0 0 0 }
      *TM_ANIMATION { *NODE_NAME "cam.Target" *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 1 2 3 } }
      *TM_ANIMATION { *NODE_NAME "cam" *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 4 5 6 } } }
    *LIGHTOBJECT { *NODE_NAME "omni" *NODE_TM { *NODE_NAME "omni" } }
    *LIGHTOBJECT { *NODE_NAME "spot" *NODE_TM { } *NODE_TM { } })");
  const TSceneAnimation scene(doc);
  const auto& nodes = scene.Nodes();
  ASSERT_EQ(nodes.size(), 5u);
  EXPECT_EQ(nodes[0].Kind, TNodeKind::Camera);
  EXPECT_EQ(nodes[1].Kind, TNodeKind::CameraTarget);
  EXPECT_EQ(nodes[1].Name, "cam.Target");
  EXPECT_EQ(nodes[0].Camera, doc.CameraObjects[0].get());
  EXPECT_EQ(nodes[1].Camera, doc.CameraObjects[0].get());
  EXPECT_EQ(nodes[1].Object, nullptr);
  EXPECT_EQ(nodes[4].Light, doc.LightObjects[1].get());
  EXPECT_EQ(scene.Local(0, 0)[12], 4);
  EXPECT_EQ(scene.Local(1, 0)[12], 1);
  EXPECT_EQ(nodes[2].Kind, TNodeKind::Light);
  EXPECT_EQ(nodes[3].Kind, TNodeKind::Light);
  EXPECT_EQ(nodes[4].Kind, TNodeKind::LightTarget);
  EXPECT_EQ(nodes[4].Name, "spot.Target");  // its *NODE_TM names none
  EXPECT_EQ(scene.FirstTick(), 2 * 192);
  EXPECT_EQ(scene.LastTick(), 8 * 192);
  EXPECT_EQ(scene.TickAtTime(1), 25 * 192);
}

TEST(AnimationTest, RestTransformsSplitIntoPartsAndBack) {
  // Turned, stretched unevenly along turned axes, mirrored, flattened: the
  // parts of a *NODE_TM make the same matrix again.
  const char* rows[] = {
      "*TM_ROW0 0.7748 0.0000 -0.0193 *TM_ROW1 -0.0056 0.7418 -0.2246"
      " *TM_ROW2 0.0301 0.3655 1.2066 *TM_ROW3 -45.457 -12.7152 18.9634",
      "*TM_ROW0 0 2 0 *TM_ROW1 -3 0 0 *TM_ROW2 0 0 1 *TM_ROW3 1 2 3",
      "*TM_ROW0 -1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1",
      "*TM_ROW0 1 1 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 0.5",
      "*TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 0",
  };
  for (const char* tm : rows) {
    const TASEFile doc = OneNode("", tm);
    const TSceneAnimation scene(doc);
    const TMatrix4 written = MatrixOfNodeTM(*scene.Nodes()[0].NodeTM);
    const TNodePose pose = scene.LocalPose(0, 0);
    const TMatrix4 again = pose.Matrix();
    for (size_t i = 0; i < 16; ++i)
      EXPECT_NEAR(again[i], written[i], 1e-9) << tm << " element " << i;
  }
  // The first one's turn is the one its TM_ROTAXIS and TM_ROTANGLE give
  // (0.9964 -0.0840 -0.0124, 0.2951), in the sense of points as columns.
  const TNodePose pose = TSceneAnimation(OneNode("", rows[0])).LocalPose(0, 0);
  const double s = std::sqrt(1 - pose.Rotation.W * pose.Rotation.W);
  EXPECT_NEAR(2 * std::acos(pose.Rotation.W), 0.2951, 1e-3);
  EXPECT_NEAR(-pose.Rotation.X / s, 0.9964, 1e-3);
  EXPECT_NEAR(-pose.Rotation.Y / s, -0.0840, 1e-3);
}

TEST(AnimationTest, NodesWithoutTransformsOrKeys) {
  TASEFile doc;
  doc.LoadFromText(R"(*GEOMOBJECT { *NODE_NAME "bare" }
    *HELPEROBJECT { *NODE_NAME "h" *NODE_TM { *TM_ROW3 1 2 3 }
      *TM_ANIMATION { *CONTROL_POS_TRACK { } *CONTROL_ROT_TCB { *CONTROL_TCB_ROT_KEY 0 0 0 0 0 0 0 0 0 0 } } })");
  const TSceneAnimation scene(doc);
  EXPECT_EQ(scene.Local(0, 0), kIdentity4);
  EXPECT_TRUE(scene.IsAnimated());
  EXPECT_EQ(scene.SampleStep(), 160);  // no sampled gaps: a frame
  const TMatrix4 m = scene.Local(1, 1000);
  EXPECT_EQ(m[12], 1);
  EXPECT_NEAR(m[0], 1, 1e-12);
  EXPECT_FALSE(TSceneAnimation(TASEFile()).IsAnimated());
}

}  // namespace
}  // namespace tessaly
