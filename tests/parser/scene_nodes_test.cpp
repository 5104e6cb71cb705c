// The rest of the scene: helpers, cameras and lights with their settings,
// the *TM_ANIMATION tracks of every kind of node with their keys as written,
// and *MESH_ANIMATION counted. All of it is read aside, so every earlier
// field and error is as before: each case checks that against the same text
// with the new keywords made unknown.
#include <string>

#include "ase_model/ase_reader.h"
#include "parser_test_util.h"

namespace tessaly {
namespace {

using test::LoadText;
using test::MustLoad;

// Each case's text against the same text without the blocks read aside.
test::Loaded LoadAsBefore(const std::string& text, const std::string& what) {
  // The five keywords as one regular-expression alternation. The match is case-insensitive, so
  // "*helperobject" is made unknown too.
  return test::LoadAsBefore(
      text, "HELPEROBJECT|CAMERAOBJECT|LIGHTOBJECT|TM_ANIMATION|MESH_ANIMATION", what);
}

// The nodes a document keeps, as text: "kind name" for each, in the order
// of the document's lists, top level first, then each group's.
std::string Nodes(const TASEFile& doc) {
  // Each node becomes "K:name", for example "G:g", separated by single spaces.
  std::string text;
  const auto add = [&text](const char* kind, const std::string& name) {
    if (!text.empty()) text += ' ';
    text.append(kind).append(":").append(name);
  };
  // A generic lambda, so one body serves both the document and a group, which both hold these four
  // lists. Within each holder the order is G, H, C, L, whatever the text's order. The first case's
  // text has H C L G and expects "G:g H:h C:c L:l".
  const auto addAll = [&add](const auto& holder) {
    for (const auto& g : holder.GeomObjects)
      add("G", g->NodeName);
    for (const auto& h : holder.HelperObjects)
      add("H", h->NodeName);
    for (const auto& c : holder.CameraObjects)
      add("C", c->NodeName);
    for (const auto& l : holder.LightObjects)
      add("L", l->NodeName);
  };
  addAll(doc);
  // Only doc.Groups is walked, each group's own lists. In "in groups, nested groups flattened",
  // the light of nested group "b" is expected from these lists.
  for (const auto& group : doc.Groups)
    addAll(*group);
  return text;
}

TEST(SceneNodes, KeptWithEarlierFieldsAsBefore) {
  // Two cases show a node named by the last *NODE_NAME inside its block, even one within a nested
  // block. Camera "c" holding object "g" comes out "C:g", and helper "a" holding helper "b" comes
  // out "H:b". A light with an error inside is dropped while the helper after it is kept.
  const struct {
    const char* what;
    const char* text;
    const char* nodes;
    const char* message;  // nullptr: loads
  } cases[] = {
      {"one of each", R"(*HELPEROBJECT { *NODE_NAME "h" } *CAMERAOBJECT { *NODE_NAME "c" }
                         *LIGHTOBJECT { *NODE_NAME "l" } *GEOMOBJECT { *NODE_NAME "g" })",
       "G:g H:h C:c L:l", nullptr},
      {"in groups, nested groups flattened",
       R"(*GROUP "a" { *HELPEROBJECT { *NODE_NAME "h" }
            *GROUP "b" { *LIGHTOBJECT { *NODE_NAME "l" } } } *CAMERAOBJECT { *NODE_NAME "c" })",
       "C:c H:h L:l", nullptr},
      // The top level reads what stands inside them as it always did.
      {"an object inside a camera is still read at the top level",
       R"(*CAMERAOBJECT { *NODE_NAME "c" *GEOMOBJECT { *NODE_NAME "g" } })", "G:g C:g", nullptr},
      {"a helper inside a helper: only the outer one is kept",
       R"(*HELPEROBJECT { *NODE_NAME "a" *HELPEROBJECT { *NODE_NAME "b" } })", "H:b", nullptr},
      {"an error inside: not kept, and the load goes on as before",
       R"(*LIGHTOBJECT { *NODE_NAME "l" *LIGHT_SETTINGS { *LIGHT_INTENS x } }
          *HELPEROBJECT { *NODE_NAME "h" })",
       "H:h", nullptr},
      {"the text ends inside a light: not kept", R"(*LIGHTOBJECT { *NODE_NAME "l")", "", nullptr},
      {"lower case", R"(*helperobject { *node_name "h" })", "H:h", nullptr},
      {"an error after the camera: kept, and the load fails as before",
       R"(*CAMERAOBJECT { *NODE_NAME "c" } *SCENE { *SCENE_FIRSTFRAME x })", "C:c",
       "'x' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    // LoadAsBefore has already compared message, line and earlier fields with the keyword-less
    // text. This loop checks the outcome itself.
    const test::Loaded now = LoadAsBefore(c.text, c.what);
    // An empty message means the text loaded.
    EXPECT_EQ(now.message, c.message ? c.message : "") << c.what;
    EXPECT_EQ(Nodes(*now.doc), c.nodes) << c.what;
  }
}

TEST(SceneNodes, HelperCameraLightFields) {
  const auto doc = MustLoad(R"(
    *HELPEROBJECT { *NODE_NAME "Bip01 Footsteps" *NODE_PARENT "Bip01" *HELPER_CLASS "Dummy"
      *NODE_TM { *NODE_NAME "Bip01 Footsteps" *TM_ROW3 1 2 3 }
      *BOUNDINGBOX_MIN -1 -2 -3 *BOUNDINGBOX_MAX 4 5 6 }
    *CAMERAOBJECT { *NODE_NAME "Camera01" *NODE_PARENT "Rig" *CAMERA_TYPE Target
      *NODE_TM { *NODE_NAME "Camera01" *TM_ROW3 0 -100 0 }
      *NODE_TM { *NODE_NAME "Camera01.Target" *TM_ROW3 0 0 5 }
      *CAMERA_SETTINGS { *TIMEVALUE 160 *CAMERA_NEAR 0.5 *CAMERA_FAR 900 *CAMERA_FOV 0.7854
        *CAMERA_TDIST 100 *CAMERA_HITHER 1 *CAMERA_YON 800 } }
    *LIGHTOBJECT { *NODE_NAME "Spot" *LIGHT_TYPE Target *LIGHT_SHADOWS Raytraced
      *LIGHT_USELIGHT 1 *LIGHT_SPOTSHAPE Circle *LIGHT_OVERSHOOT 1
      *NODE_TM { *NODE_NAME "Spot" } *NODE_TM { *NODE_NAME "Spot.Target" }
      *NODE_TM { *NODE_NAME "Spot.Target2" }
      *LIGHT_SETTINGS { *TIMEVALUE 0 *LIGHT_COLOR 1 0.5 0.25 *LIGHT_INTENS 2 *LIGHT_ASPECT 1.5
        *LIGHT_HOTSPOT 43 *LIGHT_FALLOFF 45 *LIGHT_TDIST 240 *LIGHT_ATTNSTART 10
        *LIGHT_ATTNEND 200 } })");
  const TASEHelperObject& h = *doc->HelperObjects[0];
  EXPECT_EQ(h.NodeName, "Bip01 Footsteps");
  EXPECT_EQ(h.NodeParent, "Bip01");
  EXPECT_EQ(h.HelperClass, "Dummy");
  ASSERT_TRUE(h.NodeTM);
  // TM_ROW3's third value lands at index 11, so each row takes three entries from index 0 on.
  EXPECT_EQ(h.NodeTM->Matrix[11], 3.0f);
  EXPECT_EQ(h.BoundingBoxMin.Z, -3.0f);
  EXPECT_EQ(h.BoundingBoxMax.X, 4.0f);

  const TASECameraObject& c = *doc->CameraObjects[0];
  EXPECT_EQ(c.NodeParent, "Rig");
  EXPECT_EQ(c.Type, "Target");
  // The first *NODE_TM is the camera's own and the second the target's, matched by the names
  // checked below.
  ASSERT_TRUE(c.NodeTM && c.TargetNodeTM);
  EXPECT_EQ(c.NodeTM->NodeName, "Camera01");
  EXPECT_EQ(c.TargetNodeTM->NodeName, "Camera01.Target");
  ASSERT_TRUE(c.Settings);
  EXPECT_EQ(c.Settings->TimeValue, 160);
  EXPECT_EQ(c.Settings->Near, 0.5f);
  EXPECT_EQ(c.Settings->Far, 900.0f);
  EXPECT_EQ(c.Settings->FOV, 0.7854f);
  EXPECT_EQ(c.Settings->TDist, 100.0f);
  EXPECT_EQ(c.Settings->Hither, 1.0f);
  EXPECT_EQ(c.Settings->Yon, 800.0f);

  const TASELightObject& l = *doc->LightObjects[0];
  EXPECT_EQ(l.Type, "Target");
  EXPECT_EQ(l.Shadows, "Raytraced");
  // The 1 after *LIGHT_USELIGHT and *LIGHT_OVERSHOOT reads as true.
  EXPECT_TRUE(l.UseLight);
  EXPECT_EQ(l.SpotShape, "Circle");
  EXPECT_TRUE(l.Overshoot);
  EXPECT_EQ(l.NodeTM->NodeName, "Spot");
  EXPECT_EQ(l.TargetNodeTM->NodeName, "Spot.Target2");  // a later one replaces the target's
  ASSERT_TRUE(l.Settings);
  EXPECT_EQ(l.Settings->Color.G, 0.5f);
  // Only three colour values were written, yet alpha reads 1.0.
  EXPECT_EQ(l.Settings->Color.A, 1.0f);
  EXPECT_EQ(l.Settings->Intensity, 2.0f);
  EXPECT_EQ(l.Settings->Aspect, 1.5f);
  EXPECT_EQ(l.Settings->Hotspot, 43.0f);
  EXPECT_EQ(l.Settings->Falloff, 45.0f);
  EXPECT_EQ(l.Settings->TDist, 240.0f);
  EXPECT_EQ(l.Settings->AttenuationStart, 10.0f);
  EXPECT_EQ(l.Settings->AttenuationEnd, 200.0f);
}

// ---------------------------------------------------------------- animation

// An object's animations as text: "name[P3 R2 S1]" with the key count of
// each track it has, and the kind's initial (s, l, b, t).
std::string Tracks(const std::vector<std::unique_ptr<TASEAnimation>>& animations) {
  // For example "a[Ps2 Rt1]": node a, a sample position track with 2 keys and a TCB rotation track
  // with 1 key.
  std::string text;
  const auto track = [](char name, const auto& t) -> std::string {
    // A missing track adds nothing, while a present but empty one gives a zero count such as
    // "Rl0".
    if (!t) return "";
    std::string text(1, name);
    // The Kind value indexes "slbt", so this relies on the order Sample, Linear, Bezier, TCB.
    // *CONTROL_POS_TRACK gives 's' and *CONTROL_ROT_TCB gives 't'.
    text += "slbt"[static_cast<int>(t->Kind)];
    return text.append(std::to_string(t->Keys.size()));
  };
  for (const auto& a : animations) {
    if (!text.empty()) text += " ";
    std::string parts;
    // Always P, R, S in this order. The text "*CONTROL_SCALE_BEZIER { } *CONTROL_ROT_LINEAR { }"
    // gives "[Rl0 Sb0]".
    for (const std::string& p :
         {track('P', a->Position), track('R', a->Rotation), track('S', a->Scale)}) {
      if (p.empty()) continue;
      if (!parts.empty()) parts += ' ';
      parts += p;
    }
    // An animation without *NODE_NAME has an empty name, giving "[Ps2]".
    text += a->NodeName + "[" + parts + "]";
  }
  return text;
}

TEST(Animation, TracksWithEarlierFieldsAsBefore) {
  // Two sample keys, at ticks 0 and 160.
  const std::string pos =
      " *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 1 2 3 *CONTROL_POS_SAMPLE 160 1 2 4 } ";
  const std::string rot = " *CONTROL_ROT_TCB { *CONTROL_TCB_ROT_KEY 0 0 0 1 0.5 0 0 0 0 0 } ";
  // In "two blocks" the second block has no name, hence " [Rt1]". A TCB key in a sample track
  // keeps the track's kind, "Ps1". A key cut short by its track's brace is dropped and the brace
  // is returned, so *MATERIAL_REF 3 after it is still read and the text loads.
  const struct {
    const char* what;
    std::string body;  // inside the object
    const char* tracks;
    const char* message;  // nullptr: loads
  } cases[] = {
      {"a node's tracks", "*TM_ANIMATION { *NODE_NAME \"a\" " + pos + rot + " }", "a[Ps2 Rt1]",
       nullptr},
      {"two blocks", "*TM_ANIMATION { *NODE_NAME \"a\" " + pos + " } *TM_ANIMATION { " + rot + " }",
       "a[Ps2] [Rt1]", nullptr},
      {"a later track of a kind replaces the earlier",
       "*TM_ANIMATION { " + pos + " *CONTROL_POS_LINEAR { *CONTROL_POS_KEY 0 1 1 1 } }", "[Pl1]",
       nullptr},
      {"empty tracks", "*TM_ANIMATION { *CONTROL_SCALE_BEZIER { } *CONTROL_ROT_LINEAR { } }",
       "[Rl0 Sb0]", nullptr},
      // The object reads the block's *NODE_NAME as its own, as it always did.
      {"the block's name names the object", "*NODE_NAME \"x\" *TM_ANIMATION { *NODE_NAME \"y\" }",
       "y[]", nullptr},
      {"keys of another kind are read by their own layout",
       "*TM_ANIMATION { *CONTROL_POS_TRACK { *CONTROL_TCB_POS_KEY 0 1 2 3 0 0 0 0 0 } }", "[Ps1]",
       nullptr},
      {"an unknown line in a track is passed over",
       "*TM_ANIMATION { *CONTROL_POS_TRACK { *CONTROL_POS_SOMETHING 4 5 "
       "*CONTROL_POS_SAMPLE 0 1 2 3 } }",
       "[Ps1]", nullptr},
      {"an animation inside an animation: only the outer one is kept",
       "*TM_ANIMATION { " + pos + " *TM_ANIMATION { " + rot + " } }", "[Ps2 Rt1]", nullptr},
      {"a key that fails is left out, and the load goes on as before",
       "*TM_ANIMATION { *CONTROL_ROT_TRACK { *CONTROL_ROT_SAMPLE 0 0 0 1 -1.#IND } }", "[Rs0]",
       nullptr},
      {"a key with too few values gives the closing brace back to its track",
       "*TM_ANIMATION { *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 1 2 } } *MATERIAL_REF 3",
       "[Ps0]", nullptr},
      {"closed by the object's brace: kept; the text ends inside the object",
       "*TM_ANIMATION { " + pos, "[Ps2]", "Brackets do not match!"},
      {"the text ends inside: not kept", "*TM_ANIMATION { { " + pos, "", "Brackets do not match!"},
  };
  for (const auto& c : cases) {
    // The closing " }" added here closes the object, or in the last two cases only the animation
    // or inner block. The object is then left open and "Brackets do not match!" follows.
    const test::Loaded now = LoadAsBefore("*GEOMOBJECT { " + c.body + " }", c.what);
    EXPECT_EQ(now.message, c.message ? c.message : "") << c.what;
    ASSERT_EQ(now.doc->GeomObjects.size(), 1u) << c.what;
    EXPECT_EQ(Tracks(now.doc->GeomObjects[0]->Animations), c.tracks) << c.what;
  }
}

// Keys and track blocks that do not read: each is left out with a warning at
// its line, and every key around it is kept.
TEST(Animation, WhatDoesNotReadIsLeftOutWithAWarning) {
  const struct {
    const char* what;
    std::string track;  // the lines after "*TM_ANIMATION {", from line 2 on
    const char* tracks;
    std::vector<TASEWarning> warnings;
  } cases[] = {
      {"flags and ticks with a fraction of zeros are whole numbers",
       "*CONTROL_POS_BEZIER {\n"
       "*CONTROL_BEZIER_POS_KEY 0 1 2 3 0 0 0 0 0 0 0.000000\n"
       "*CONTROL_BEZIER_POS_KEY 160.0 1 2 3 0 0 0 0 0 0 2,00\n"
       "*CONTROL_BEZIER_POS_KEY -320.000 1 2 3 0 0 0 0 0 0 0.0 }",
       "[Pb3]",
       {}},
      {"a fraction that is not zero is no whole number",
       "*CONTROL_SCALE_BEZIER {\n"
       "*CONTROL_BEZIER_SCALE_KEY 0 1 1 1 0 0 1 0 0 0 0 0 0 0 0.5\n"
       "*CONTROL_BEZIER_SCALE_KEY 0.01 1 1 1 0 0 1 0 0 0 0 0 0 0 0 }",
       "[Sb0]",
       {{3, "scale key left out: '0.5' is not a valid integer value"},
        {4, "scale key left out: '0.01' is not a valid integer value"}}},
      {"a key with a word for a value; the next key is kept",
       "*CONTROL_ROT_TRACK {\n"
       "*CONTROL_ROT_SAMPLE 0 0 0 1 -1.#IND\n"
       "*CONTROL_ROT_SAMPLE 160 0 0 1 0.5 }",
       "[Rs1]",
       {{3, "rotation key left out: '-1.#IND' is not a valid floating point value"}}},
      {"a key short of a value gives the next key back to the track",
       "*CONTROL_POS_TRACK {\n"
       "*CONTROL_POS_SAMPLE 0 1 2\n"
       "*CONTROL_POS_SAMPLE 160 1 2 3 }\n"
       "*CONTROL_ROT_TRACK { *CONTROL_ROT_SAMPLE 0 0 0 1 0 }",
       "[Ps1 Rs1]",
       {{3, "position key left out: '*CONTROL_POS_SAMPLE' is not a valid floating point value"}}},
      {"a key whose values end at the track's brace",
       "*CONTROL_POS_TRACK {\n"
       "*CONTROL_POS_SAMPLE 0 1 2\n"
       "}\n"
       "*CONTROL_ROT_TRACK { *CONTROL_ROT_SAMPLE 0 0 0 1 0 }",
       "[Ps0 Rs1]",
       {{3, "position key left out: '}' is not a valid floating point value"}}},
      {"a track block without its brace; the next track is read",
       "*CONTROL_POS_TRACK\n"
       "*CONTROL_POS_SAMPLE 0 1 2 3\n"
       "*CONTROL_ROT_TRACK { *CONTROL_ROT_SAMPLE 0 0 0 1 0 }",
       "[Ps0 Rs1]",
       {{2, "*CONTROL_POS_TRACK not read whole: Can't deal with this! (Token: "
            "\"*CONTROL_POS_SAMPLE\")"}}},
  };
  for (const auto& c : cases) {
    const std::string body = "*TM_ANIMATION {\n" + c.track + "\n}";
    // Each case runs inside a geometry object and inside a helper, so both kinds of node read
    // tracks alike.
    for (const char* node : {"*GEOMOBJECT", "*HELPEROBJECT"}) {
      const std::string text = std::string(node) + " { " + body + " }";
      const auto doc = MustLoad(text);
      // Only one of the two lists has an entry, depending on the node written.
      const auto& animations = doc->GeomObjects.empty() ? doc->HelperObjects.at(0)->Animations
                                                         : doc->GeomObjects.at(0)->Animations;
      EXPECT_EQ(Tracks(animations), c.tracks) << c.what << " in " << node;
      ASSERT_EQ(animations.size(), 1u) << c.what;
      EXPECT_EQ(animations[0]->Warnings, c.warnings) << c.what << " in " << node;
      // The document-wide list equals the single animation's own warnings here.
      EXPECT_EQ(doc->AnimationWarnings(), c.warnings) << c.what << " in " << node;
      // The recovering reading gives the same document and these warnings.
      TASEFile recovered;
      // The recovering reading returns exactly these warnings, not an empty list, and the dump
      // below must match the strict document.
      EXPECT_EQ(recovered.LoadFromText(text, TASELoadOptions{.Recover = true}), c.warnings)
          << c.what << " in " << node;
      EXPECT_EQ(test::DumpJson(recovered), test::DumpJson(*doc)) << c.what;
    }
  }
  // The values read from good keys.
  const auto doc = MustLoad("*GEOMOBJECT { *TM_ANIMATION {\n" + cases[0].track + "\n} }");
  const auto& keys = doc->GeomObjects[0]->Animations[0]->Position->Keys;
  ASSERT_EQ(keys.size(), 3u);
  // "160.0" read as 160 and the flags "2,00" as 2. The tick "-320.000" below read as -320.
  EXPECT_EQ(keys[1].Tick, 160);
  EXPECT_EQ(keys[1].Flags, 2);
  EXPECT_EQ(keys[2].Tick, -320);
  EXPECT_EQ(keys[2].Value.Z, 3.0f);
}

// Elsewhere a whole number with a fraction is still an error, and the end of
// the text inside a track still ends the load.
TEST(Animation, StrictErrorsElsewhereStay) {
  // Only animation keys accept a fraction of zeros for a whole number; elsewhere "1.0" and "0.0"
  // are errors.
  EXPECT_EQ(LoadText("*GEOMOBJECT { *MATERIAL_REF 1.0 }").message,
            "'1.0' is not a valid integer value");
  EXPECT_EQ(LoadText("*MATERIAL_LIST { *MATERIAL 0.0 { } }").message,
            "'0.0' is not a valid integer value");
  const test::Loaded ended =
      LoadText("*GEOMOBJECT { *TM_ANIMATION { *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 1");
  EXPECT_EQ(ended.message, "Brackets do not match!");
  TASEFile recovered;
  const auto warnings = recovered.LoadFromText(
      "*GEOMOBJECT {\n *TM_ANIMATION { *CONTROL_POS_TRACK {\n *CONTROL_POS_SAMPLE 0 1 2 3",
      TASELoadOptions{.Recover = true});
  ASSERT_FALSE(warnings.empty());
  // Three blocks are open at the end: the object, *TM_ANIMATION and the position track.
  EXPECT_EQ(warnings.back().Message, "3 blocks not closed at the end of the file");
}

TEST(Animation, EveryKeyLayout) {
  const auto doc = MustLoad(R"(*HELPEROBJECT { *TM_ANIMATION { *NODE_NAME "h"
      *CONTROL_POS_BEZIER { *CONTROL_BEZIER_POS_KEY 160 1 2 3 -0.1 -0.2 -0.3 0.4 0.5 0.6 7 }
      *CONTROL_ROT_TCB { *CONTROL_TCB_ROT_KEY 320 0 1 0 1.5 0.1 -0.2 0.3 0.4 0.5 }
      *CONTROL_SCALE_TCB { *CONTROL_TCB_SCALE_KEY 480 1 2 3 0 0 1 0.25 -1 1 -0.5 1 0 } }
    *TM_ANIMATION { *CONTROL_POS_TCB { *CONTROL_TCB_POS_KEY 0 4 5 6 0.5 0.25 -0.25 0.75 1 }
      *CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 0 1 0 0 -0.5 }
      *CONTROL_SCALE_BEZIER { *CONTROL_BEZIER_SCALE_KEY 0 1 1 2 1 0 0 0.5 0 0 -1 0 0 1 2 } }
    *TM_ANIMATION { *CONTROL_ROT_BEZIER { *CONTROL_ROT_KEY 0 0 0 1 3 }
      *CONTROL_SCALE_TRACK { *CONTROL_SCALE_SAMPLE 0 0.5 0.5 2 0 0 -1 0.0039 } } })");
  const auto& animations = doc->HelperObjects[0]->Animations;
  ASSERT_EQ(animations.size(), 3u);
  // The Bezier position key reads as tick, value, in tangent, out tangent, flags: 160 | 1 2 3 |
  // -0.1 -0.2 -0.3 | 0.4 0.5 0.6 | 7.
  const TASEAnimation& a = *animations[0];
  EXPECT_EQ(a.NodeName, "h");
  ASSERT_TRUE(a.Position && a.Rotation && a.Scale);
  EXPECT_EQ(a.Position->Kind, TASEKeyKind::Bezier);
  const TASEPositionKey& p = a.Position->Keys.at(0);
  EXPECT_EQ(p.Tick, 160);
  EXPECT_EQ(p.Value.Z, 3.0f);
  EXPECT_EQ(p.InTangent.Y, -0.2f);
  EXPECT_EQ(p.OutTangent.X, 0.4f);
  EXPECT_EQ(p.Flags, 7);
  EXPECT_EQ(a.Rotation->Kind, TASEKeyKind::TCB);
  // The TCB rotation key reads as tick, axis, angle, then tension, continuity, bias, ease in, ease
  // out: 320 | 0 1 0 | 1.5 | 0.1 -0.2 0.3 0.4 0.5.
  const TASERotationKey& r = a.Rotation->Keys.at(0);
  EXPECT_EQ(r.Tick, 320);
  EXPECT_EQ(r.Axis.Y, 1.0f);
  EXPECT_EQ(r.Angle, 1.5f);
  EXPECT_EQ(r.TCB.Tension, 0.1f);
  EXPECT_EQ(r.TCB.Continuity, -0.2f);
  EXPECT_EQ(r.TCB.Bias, 0.3f);
  EXPECT_EQ(r.TCB.EaseIn, 0.4f);
  EXPECT_EQ(r.TCB.EaseOut, 0.5f);
  EXPECT_EQ(a.Scale->Kind, TASEKeyKind::TCB);
  // The TCB scale key reads as tick, value, axis, angle, then the five TCB values: 480 | 1 2 3 | 0
  // 0 1 | 0.25 | -1 1 -0.5 1 0.
  const TASEScaleKey& s = a.Scale->Keys.at(0);
  EXPECT_EQ(s.Value.Y, 2.0f);
  EXPECT_EQ(s.Axis.Z, 1.0f);
  EXPECT_EQ(s.Angle, 0.25f);
  EXPECT_EQ(s.TCB.Tension, -1.0f);
  EXPECT_EQ(s.TCB.EaseOut, 0.0f);

  // The Bezier scale key reads as tick, value, axis, angle, in tangent, out tangent, flags: 0 | 1
  // 1 2 | 1 0 0 | 0.5 | 0 0 -1 | 0 0 1 | 2.
  const TASEAnimation& b = *animations[1];
  EXPECT_EQ(b.Position->Kind, TASEKeyKind::TCB);
  EXPECT_EQ(b.Position->Keys.at(0).TCB.Bias, -0.25f);
  EXPECT_EQ(b.Position->Keys.at(0).TCB.EaseOut, 1.0f);
  EXPECT_EQ(b.Rotation->Kind, TASEKeyKind::Linear);
  EXPECT_EQ(b.Rotation->Keys.at(0).Angle, -0.5f);
  EXPECT_EQ(b.Scale->Kind, TASEKeyKind::Bezier);
  EXPECT_EQ(b.Scale->Keys.at(0).InTangent.Z, -1.0f);
  EXPECT_EQ(b.Scale->Keys.at(0).OutTangent.Z, 1.0f);
  EXPECT_EQ(b.Scale->Keys.at(0).Flags, 2);

  const TASEAnimation& c = *animations[2];
  // A Bezier rotation track holding *CONTROL_ROT_KEY keys reads them as tick, axis, angle, giving
  // angle 3.
  EXPECT_EQ(c.Rotation->Kind, TASEKeyKind::Bezier);
  EXPECT_EQ(c.Rotation->Keys.at(0).Angle, 3.0f);
  EXPECT_EQ(c.Scale->Kind, TASEKeyKind::Sample);
  // The sample scale key's last value, 0.0039, is the angle after tick, value and axis.
  EXPECT_EQ(c.Scale->Keys.at(0).Angle, 0.0039f);
}

TEST(Animation, CamerasAndLightsKeepEveryNodesBlock) {
  const auto doc = MustLoad(R"(*CAMERAOBJECT { *NODE_NAME "Camera01"
      *TM_ANIMATION { *NODE_NAME "Camera01" *CONTROL_ROT_TRACK { } }
      *TM_ANIMATION { *NODE_NAME "Camera01.Target" *CONTROL_POS_TRACK { } } })");
  // Both blocks are kept in text order, each with its own name, the target's included.
  EXPECT_EQ(Tracks(doc->CameraObjects[0]->Animations), "Camera01[Rs0] Camera01.Target[Ps0]");
}

// Every key takes one entry of the load's element budget: once a huge
// numbered table has spent it, a key is not kept, and its track says so.
TEST(Animation, KeysCountTowardTheElementBudget) {
  const std::string keys = "*TM_ANIMATION { *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 1 2 3 } }";
  const std::string head = "*MATERIAL_LIST { *MATERIAL ";
  const std::string tail = " { } } *GEOMOBJECT { " + keys + " }";
  // The text's length is the same with the index that spends the whole
  // budget and with one that leaves one entry.
  for (const int left : {0, 1}) {
    // The index is padded to ten digits, so the text has this same length for both values of
    // `left`.
    const size_t length = head.size() + 10 + tail.size();
    // As the test sets it up, the budget is the text length plus kBudgetAllowance. A table
    // numbered up to `index` spends index + 1 entries. With left 0 that spends the whole budget;
    // with left 1 one entry stays for the key.
    const size_t index = length + TASEReader::kBudgetAllowance - 1 - static_cast<size_t>(left);
    std::string number = std::to_string(index);
    number.insert(0, 10 - number.size(), '0');
    const auto doc = MustLoad(head + number + tail);
    const TASEAnimation& animation = *doc->GeomObjects[0]->Animations.at(0);
    // The key is kept only when one entry is left.
    EXPECT_EQ(animation.Position->Keys.size(), static_cast<size_t>(left)) << left;
    const std::vector<TASEWarning> spent = {
        {1, "*CONTROL_POS_TRACK not read whole: Too many position keys"}};
    EXPECT_EQ(animation.Warnings, left ? std::vector<TASEWarning>{} : spent) << left;
  }
}

TEST(MeshAnimation, CountedAndTheMeshReadsAsBefore) {
  const struct {
    const char* what;
    const char* body;
    // -1 expects no MeshAnimation at all; 0 or more is the expected frame count.
    int meshes;  // -1: no block
    int numVertex;
  } cases[] = {
      {"none", "*MESH { *MESH_NUMVERTEX 8 }", -1, 8},
      {"after the object's mesh: the last frame replaces it",
       "*MESH { *MESH_NUMVERTEX 8 } *MESH_ANIMATION { *MESH { *MESH_NUMVERTEX 1 }"
       " *MESH { *MESH_NUMVERTEX 2 } *MESH { *MESH_NUMVERTEX 3 } }",
       3, 3},
      {"empty", "*MESH { *MESH_NUMVERTEX 8 } *MESH_ANIMATION { }", 0, 8},
      {"an error in a frame: counted, and the load fails as before",
       "*MESH_ANIMATION { *MESH { *MESH_NUMVERTEX x } }", 1, 0},
  };
  for (const auto& c : cases) {
    // LoadAsBefore also compares the failing case's message and line with the text where
    // *MESH_ANIMATION is unknown.
    const test::Loaded now = LoadAsBefore(std::string("*GEOMOBJECT { ") + c.body + " }", c.what);
    const TASEGeomObject& g = *now.doc->GeomObjects.at(0);
    if (c.meshes < 0) {
      EXPECT_FALSE(g.MeshAnimation) << c.what;
    } else {
      ASSERT_TRUE(g.MeshAnimation) << c.what;
      EXPECT_EQ(g.MeshAnimation->MeshCount, c.meshes) << c.what;
    }
    ASSERT_TRUE(g.Mesh) << c.what;
    // The last frame's mesh stands as the object's mesh: 3 after frames of 1, 2 and 3, and 0 when
    // the only frame failed.
    EXPECT_EQ(g.Mesh->NumVertex, c.numVertex) << c.what;
  }
}

}  // namespace
}  // namespace tessaly
