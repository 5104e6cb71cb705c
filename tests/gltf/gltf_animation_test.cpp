// The glTF writer's scene beyond meshes: one fixture file (fixtures/
// animated_keys.ase) with every kind of key on every track, a node whose
// stretch shears, a helper with a child object, a target camera and a
// target spot. The written GLB is read back, and its samplers are played
// here as glTF defines them, to give known values at known times.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/exact_math.h"
#include "files.h"
#include "glb_reader.h"
#include "gltf/gltf_writer.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TGlb;

constexpr double kTicksPerSecond = 30 * 160;

using test::ReadFile;

struct TWritten {
  TASEFile Document;
  TGltfResult Result;
  TGlb Glb;
};

void Write(const std::string& text, TWritten& out) {
  out.Document.LoadFromText(text);
  out.Result = WriteGltf(out.Document, {.SourceName = "animated_keys.ase"}, {});
  ASSERT_EQ(out.Result.Error, "");
  out.Glb = TGlb::Parse(out.Result.Glb);
  EXPECT_EQ(out.Glb.Problems(), std::vector<std::string>());
}

const TWritten& Fixture() {
  static TWritten written;
  static bool done = false;
  if (!done) {
    done = true;
    Write(ReadFile(fs::path(TESSALY_GLTF_FIXTURES_DIR) / "animated_keys.ase"), written);
  }
  return written;
}

// The sampler of a node's channel, or nullptr.
const json* SamplerOf(const TGlb& glb, size_t node, const std::string& path) {
  const json& animation = glb.Json.at("animations").at(0);
  for (const json& channel : animation.at("channels"))
    if (channel.at("target").at("node") == node && channel.at("target").at("path") == path)
      return &animation.at("samplers").at(channel.at("sampler").get<size_t>());
  return nullptr;
}

// A channel's value at a time, as glTF defines its samplers: clamped at
// both ends, LINEAR straight between keys (spherical for rotations),
// CUBICSPLINE the Hermite curve through the keys with their tangents times
// the segment's length.
std::vector<double> Play(const TGlb& glb, const json& sampler, double time, size_t width) {
  const std::vector<double> times = glb.Values(sampler.at("input"));
  const std::vector<double> values = glb.Values(sampler.at("output"));
  const bool cubic = sampler.at("interpolation") == "CUBICSPLINE";
  const size_t stride = cubic ? 3 * width : width, offset = cubic ? width : 0;
  const auto value = [&](size_t key, size_t part) {
    std::vector<double> v(width);
    for (size_t i = 0; i < width; ++i)
      v[i] = values[key * stride + part + i];
    return v;
  };
  if (time <= times.front()) return value(0, offset);
  if (time >= times.back()) return value(times.size() - 1, offset);
  size_t k = 0;
  while (times[k + 1] <= time)
    ++k;
  const double dt = times[k + 1] - times[k], u = (time - times[k]) / dt;
  const std::vector<double> a = value(k, offset), b = value(k + 1, offset);
  std::vector<double> out(width);
  if (cubic) {
    const std::vector<double> out0 = value(k, 2 * width), in1 = value(k + 1, 0);
    const double u2 = u * u, u3 = u2 * u;
    for (size_t i = 0; i < width; ++i)
      out[i] = (2 * u3 - 3 * u2 + 1) * a[i] + (u3 - 2 * u2 + u) * dt * out0[i] +
               (-2 * u3 + 3 * u2) * b[i] + (u3 - u2) * dt * in1[i];
    return out;
  }
  if (width == 4) {
    double dot = 0;
    for (size_t i = 0; i < 4; ++i)
      dot += a[i] * b[i];
    const double sign = dot < 0 ? -1 : 1, angle = std::acos(std::min(1.0, std::fabs(dot)));
    const double wa = angle > 1e-9 ? std::sin((1 - u) * angle) / std::sin(angle) : 1 - u;
    const double wb = angle > 1e-9 ? std::sin(u * angle) / std::sin(angle) : u;
    for (size_t i = 0; i < 4; ++i)
      out[i] = wa * a[i] + sign * wb * b[i];
    return out;
  }
  for (size_t i = 0; i < width; ++i)
    out[i] = a[i] + u * (b[i] - a[i]);
  return out;
}

// One known value: a node's translation or scale (x, y, z), or its turn
// about z as the file counts angles (clockwise: a quaternion of angle -a).
struct TKnown {
  const char* Node;
  const char* Path;
  double Tick;
  std::vector<double> Expected;
};

// Values worked out by hand from the keys of animated_keys.ase and the rules
// of doc/animation.md (samples every 160 ticks; a gap holds until the step
// before the next key; a late track holds the rest pose).
const TKnown kKnown[] = {
    // Samples, starting late at 640 with a gap from 800 to 1600.
    {"sampled", "translation", 0, {0, 0, 0}},
    {"sampled", "translation", 400, {0, 0, 0}},
    {"sampled", "translation", 560, {5, 0, 0}},
    {"sampled", "translation", 640, {10, 0, 0}},
    {"sampled", "translation", 720, {15, 0, 0}},
    {"sampled", "translation", 1200, {20, 0, 0}},
    {"sampled", "translation", 1520, {25, 0, 0}},
    {"sampled", "translation", 2000, {30, 0, 0}},
    // Turns of 0.5 then 0.25 on the one before.
    {"sampled", "rotation", 80, {0.25}},
    {"sampled", "rotation", 500, {0.5}},
    {"sampled", "rotation", 880, {0.625}},
    {"sampled", "rotation", 3000, {0.75}},
    {"sampled", "scale", 200, {1, 1, 1}},
    {"sampled", "scale", 400, {1.5, 1.5, 1.5}},
    {"sampled", "scale", 900, {2, 2, 2}},
    // Linear keys: the rest pose (0, 0, 5) until the first key at 320.
    {"linear", "translation", 200, {0, 0, 5}},
    {"linear", "translation", 320, {0, 10, 0}},
    {"linear", "translation", 640, {0, 20, 0}},
    {"linear", "translation", 1200, {0, 30, 0}},
    {"linear", "rotation", 320, {0.5}},
    {"linear", "rotation", 900, {1}},
    {"linear", "scale", 320, {2, 1, 1}},
    // Bezier: control points 0, 16, 22, 30 give 18 halfway; factors 1, 2.6,
    // 1.2, 2 give 1.8. Bezier turns play as TCB keys: evenly here.
    {"bezier", "translation", 240, {18, 0, 0}},
    {"bezier", "translation", 480, {30, 0, 0}},
    {"bezier", "rotation", 240, {0.5}},
    {"bezier", "scale", 240, {1.8, 1.8, 1.8}},
    // TCB through 0, 10, 0: end tangents 15 and -15, the middle one 0.
    {"tcb", "translation", 160, {6.875, 0, 0}},
    {"tcb", "translation", 320, {10, 0, 0}},
    {"tcb", "translation", 480, {6.875, 0, 0}},
    {"tcb", "rotation", 160, {0.25}},
    {"tcb", "rotation", 480, {0.75}},
    {"tcb", "scale", 160, {1.6875, 1.6875, 1.6875}},
};

TEST(GltfAnimationTest, EveryKindOfKeyOnEveryTrackPlaysItsKnownValues) {
  const TWritten& w = Fixture();
  ASSERT_EQ(w.Glb.Json.at("animations").size(), 1u);
  EXPECT_EQ(w.Glb.Json["animations"][0]["name"], "keys");  // *SCENE_FILENAME "keys.max"
  for (const TKnown& known : kKnown) {
    SCOPED_TRACE(std::string(known.Node) + " " + known.Path + " at tick " +
                 std::to_string(known.Tick));
    const size_t node = w.Glb.Node(known.Node);
    const json* sampler = SamplerOf(w.Glb, node, known.Path);
    ASSERT_NE(sampler, nullptr);
    const bool rotation = std::string(known.Path) == "rotation";
    // The time as the file's float times hold it: a key's own.
    const double time = double(float(known.Tick / kTicksPerSecond));
    const std::vector<double> got = Play(w.Glb, *sampler, time, rotation ? 4 : 3);
    if (rotation) {
      EXPECT_NEAR(got[0], 0, 1e-6);
      EXPECT_NEAR(got[1], 0, 1e-6);
      EXPECT_NEAR(-2 * std::atan2(got[2], got[3]), known.Expected[0], 1e-5);
    } else {
      for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], known.Expected[i], 1e-4) << i;
    }
  }
}

TEST(GltfAnimationTest, EachKindOfKeyHasItsSampler) {
  const TWritten& w = Fixture();
  const struct {
    const char* Node;
    const char* Path;
    const char* Interpolation;
    size_t Keys;  // 0: one at every frame between the first key and the last
  } kSamplers[] = {
      // 640, 800, 1440 (where the held value starts to move), 1600, and
      // before the late first key the start and 480.
      {"sampled", "translation", "LINEAR", 6},
      {"linear", "translation", "LINEAR", 4},  // 0, 319, 320, 960
      {"linear", "rotation", "LINEAR", 2},
      {"bezier", "translation", "CUBICSPLINE", 2},
      {"bezier", "scale", "CUBICSPLINE", 2},
      {"bezier", "rotation", "LINEAR", 0},
      {"tcb", "translation", "LINEAR", 0},
      {"tcb", "rotation", "LINEAR", 0},
      {"tcb", "scale", "LINEAR", 0},
  };
  for (const auto& s : kSamplers) {
    SCOPED_TRACE(std::string(s.Node) + " " + s.Path);
    const json* sampler = SamplerOf(w.Glb, w.Glb.Node(s.Node), s.Path);
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(sampler->at("interpolation"), s.Interpolation);
    const std::vector<double> times = w.Glb.Values(sampler->at("input"));
    if (s.Keys != 0) {
      EXPECT_EQ(times.size(), s.Keys);
    } else {
      // Frames 0 to 4 (the keys at 0 and 480 or 640 ticks).
      ASSERT_GE(times.size(), 4u);
      for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], i / 30.0, 1e-6) << i;
    }
  }
}

TEST(GltfAnimationTest, AStretchAlongTurnedAxesIsBakedWithAWarning) {
  const TWritten& w = Fixture();
  int line = -1;
  for (const TASEWarning& warning : w.Result.Warnings)
    if (warning.Message.find("helper \"sheared\": its stretch is not along its own axes") !=
        std::string::npos)
      line = warning.Line;
  // At the line of the helper's *TM_ANIMATION.
  int animationLine = 0;
  for (const auto& helper : w.Document.HelperObjects)
    if (helper->NodeName == "sheared") animationLine = helper->Animations.at(0)->Line;
  EXPECT_GT(animationLine, 0);
  EXPECT_EQ(line, animationLine);
  const size_t node = w.Glb.Node("sheared");
  for (const char* path : {"translation", "rotation", "scale"}) {
    const json* sampler = SamplerOf(w.Glb, node, path);
    ASSERT_NE(sampler, nullptr) << path;
    EXPECT_EQ(w.Glb.Values(sampler->at("input")).size(), 3u) << path;  // frames 0, 1, 2
  }
  // Its place is kept: only the stretch's shear is lost.
  const std::vector<double> at =
      Play(w.Glb, *SamplerOf(w.Glb, node, "translation"), 320 / kTicksPerSecond, 3);
  EXPECT_NEAR(at[1], -20, 1e-5);
}

TEST(GltfAnimationTest, HelpersCamerasAndLightsAreNodesInTheirPlaces) {
  const TWritten& w = Fixture();
  const TGlb& glb = w.Glb;
  // The object hangs under its helper, at its place in the world.
  const size_t box = glb.Node("box"), linear = glb.Node("linear");
  EXPECT_EQ(glb.Json["nodes"][linear]["children"], json::array({box}));
  const auto corners = glb.Attribute(glb.Json["nodes"][box]["mesh"], 0, "POSITION");
  const test::TMatrix world = glb.WorldMatrix(box);
  for (const auto& corner : corners) {
    const test::TPoint p = test::Apply(world, {corner[0], corner[1], corner[2]});
    // File (x, y, 5) at Y-up (x, 5, -y), x from 3 to 5.
    EXPECT_NEAR(p[1], 5, 1e-5);
    EXPECT_GE(p[0], 3 - 1e-5);
    EXPECT_LE(p[0], 5 + 1e-5);
  }

  // The camera looks down its -Z at its target, and its field of view of 90
  // degrees across a 4:3 view is 2 atan(3/4) up and down.
  const size_t cameraNode = glb.Node("camera"), target = glb.Node("camera.Target");
  const json& camera = glb.Json["cameras"][glb.Json["nodes"][cameraNode]["camera"].get<size_t>()];
  EXPECT_EQ(camera["type"], "perspective");
  EXPECT_NEAR(camera["perspective"]["yfov"], 2 * std::atan(0.75), 1e-6);
  EXPECT_NEAR(camera["perspective"]["aspectRatio"], 4.0 / 3, 1e-6);
  EXPECT_EQ(camera["perspective"]["znear"], 2);
  EXPECT_EQ(camera["perspective"]["zfar"], 500);
  const test::TMatrix eye = glb.WorldMatrix(cameraNode), at = glb.WorldMatrix(target);
  double toTarget[3], length = 0;
  for (int i = 0; i < 3; ++i) {
    toTarget[i] = at[i][3] - eye[i][3];
    length += toTarget[i] * toTarget[i];
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(-eye[i][2], toTarget[i] / std::sqrt(length), 1e-6) << i;

  // The target spot: a cone of half its hotspot and falloff, its colour in
  // linear values.
  const size_t spotNode = glb.Node("spot");
  const json& lights = glb.Json["extensions"]["KHR_lights_punctual"]["lights"];
  const json& spot =
      lights[glb.Json["nodes"][spotNode]["extensions"]["KHR_lights_punctual"]["light"]
                 .get<size_t>()];
  EXPECT_EQ(spot["type"], "spot");
  EXPECT_NEAR(spot["spot"]["innerConeAngle"], 20 * 3.141592653589793 / 180, 1e-6);
  EXPECT_NEAR(spot["spot"]["outerConeAngle"], 30 * 3.141592653589793 / 180, 1e-6);
  EXPECT_NEAR(spot["color"][1], SrgbToLinear(0.5), 1e-6);
  EXPECT_EQ(spot["intensity"], 2);
  EXPECT_EQ(glb.Json["extensionsUsed"], json::array({"KHR_lights_punctual"}));
  const test::TMatrix light = glb.WorldMatrix(spotNode);
  EXPECT_NEAR(light[1][2], 1, 1e-6);  // its -Z looks down: file -z is Y-up -y
}

TEST(GltfAnimationTest, TracksGltfCannotCarryAsWritten) {
  const struct {
    const char* What;
    const char* Tracks;
    const char* Interpolation;  // nullptr: no channel, and a warning
  } kCases[] = {
      {"one Bezier key: glTF's cubic splines need two",
       "*CONTROL_POS_BEZIER { *CONTROL_BEZIER_POS_KEY 0 1 2 3 0 0 0 0 0 0 0 }", "LINEAR"},
      {"a tangent a float cannot hold in value per second",
       "*CONTROL_POS_BEZIER { *CONTROL_BEZIER_POS_KEY 0 0 0 0 0 0 0 1e36 0 0 0"
       " *CONTROL_BEZIER_POS_KEY 160 1 0 0 0 0 0 0 0 0 0 }",
       nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.What);
    TWritten w;
    Write(std::string("*3DSMAX_ASCIIEXPORT 200\n*HELPEROBJECT { *NODE_NAME \"h\" "
                      "*NODE_TM { *TM_ROW3 0 0 0 } *TM_ANIMATION { ") +
              c.Tracks + " } }",
          w);
    if (c.Interpolation == nullptr) {
      EXPECT_FALSE(w.Glb.Json.contains("animations"));
      ASSERT_EQ(w.Result.Warnings.size(), 1u);
      EXPECT_NE(w.Result.Warnings[0].Message.find("beyond a float's range"), std::string::npos);
    } else {
      const json* sampler = SamplerOf(w.Glb, w.Glb.Node("h"), "translation");
      ASSERT_NE(sampler, nullptr);
      EXPECT_EQ(sampler->at("interpolation"), c.Interpolation);
    }
  }
}

TEST(GltfAnimationTest, MeshAnimationWarnsOncePerFile) {
  std::string objects;
  for (const char* name : {"a", "b"})
    objects += std::string("*GEOMOBJECT { *NODE_NAME \"") + name +
               "\" *NODE_TM { *TM_ROW3 0 0 0 } *MESH_ANIMATION { *MESH { *TIMEVALUE 0 } "
               "*MESH { *TIMEVALUE 160 } } }\n";
  TWritten w;
  Write("*3DSMAX_ASCIIEXPORT 200\n" + objects, w);
  size_t warnings = 0;
  for (const TASEWarning& warning : w.Result.Warnings)
    if (warning.Message.find("*MESH_ANIMATION") != std::string::npos) {
      ++warnings;
      EXPECT_EQ(warning.Line, 2);  // the first one's
    }
  EXPECT_EQ(warnings, 1u);
  EXPECT_FALSE(w.Glb.Json.contains("animations"));
}

TEST(GltfAnimationTest, AStillFileHasNoAnimation) {
  TWritten w;
  Write("*3DSMAX_ASCIIEXPORT 200\n*HELPEROBJECT { *NODE_NAME \"h\" *NODE_TM { *TM_ROW3 1 2 3 } }",
        w);
  EXPECT_FALSE(w.Glb.Json.contains("animations"));
  const size_t helper = w.Glb.Node("h");
  EXPECT_EQ(w.Glb.Json["nodes"][helper]["translation"], json::array({1, 2, 3}));
}

}  // namespace
}  // namespace tessaly
