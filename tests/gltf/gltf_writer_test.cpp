// The glTF writer, one small fixture per rule: each ASE text is converted by
// the library, with textures found on disk as tessaly-convert finds them,
// and the written GLB is read back and checked for the rule, on top of the
// layout checks every output must pass.
#include "gltf/gltf_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/exact_math.h"
#include "convert/convert_job.h"
#include "files.h"
#include "glb_reader.h"
#include "image_files.h"
#include "mesh/mesh_geometry.h"
#include "texture/texture_image.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ReadFile;
using test::TGlb;
using test::TMatrix;
using test::TPoint;

// ---- ASE text for the fixtures -------------------------------------------

struct TAseFace {
  // Corner indices into the object's Vertices, written as the face's A, B and C. They are written
  // as given, even past the vertex list, which the bad-faces rule relies on.
  int A, B, C;
  std::string Smoothing = "1";  // as written after *MESH_SMOOTHING; "": no such tag
  // Written after *MESH_MTLID. It may be negative; the sub-material rule uses -1.
  int MaterialId = 0;
};

// One *GEOMOBJECT's content, which ObjectText turns into text. The channel 1, channel 2 and colour
// lists are written only when their vertex lists are not empty.
struct TAseObject {
  // Written twice: as the object's *NODE_NAME and again inside *NODE_TM.
  std::string Name = "object";
  std::string Parent;  // *NODE_PARENT, when not empty
  // The TM's four rows: the node's axes and origin in world space.
  std::array<std::array<double, 3>, 4> Tm{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}}};
  // Positions as the file holds them, in world space. The TM rules move these vertices to sit at
  // the node's origin before writing them.
  std::vector<TPoint> Vertices;
  std::vector<TAseFace> Faces;
  std::vector<std::array<double, 2>> TVertices;  // channel 1, one texture face per face
  // Each entry indexes TVertices for the face at the same place in Faces. TexList takes its face
  // count from this list, not from Faces.
  std::vector<std::array<int, 3>> TFaces;
  std::vector<std::array<double, 2>> Channel2;  // *MESH_MAPPINGCHANNEL 2
  // The texture faces of channel 2, indexing Channel2 just as TFaces index TVertices.
  std::vector<std::array<int, 3>> Channel2Faces;
  // Colours as 0..1 triples, written as *MESH_VERTCOL. ColorFaces gives each face three indices
  // into this list.
  std::vector<std::array<double, 3>> Colors;
  std::vector<std::array<int, 3>> ColorFaces;
  int MaterialRef = -1;  // -1: no *MATERIAL_REF (which reads as material 0)
};

// Formats with %.9g, which gives nine significant digits and drops trailing zeros. For example, 2
// becomes "2", 0.866 becomes "0.866" and 1e-10 becomes "1e-10". Nine digits are enough to give any
// float back exactly.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// Writes one texture channel: the count and the *MESH_TVERTLIST of "u v 0" lines, then the count
// and the *MESH_TFACELIST. Channel 1 uses it bare. Channel 2 wraps it in *MESH_MAPPINGCHANNEL 2's
// own braces.
std::string TexList(const std::vector<std::array<double, 2>>& vertices,
                    const std::vector<std::array<int, 3>>& faces) {
  std::string text =
      "*MESH_NUMTVERTEX " + std::to_string(vertices.size()) + "\n*MESH_TVERTLIST {\n";
  for (size_t i = 0; i < vertices.size(); ++i)
    text += "*MESH_TVERT " + std::to_string(i) + " " + Number(vertices[i][0]) + " " +
            Number(vertices[i][1]) + " 0\n";
  text += "}\n*MESH_NUMTVFACES " + std::to_string(faces.size()) + "\n*MESH_TFACELIST {\n";
  for (size_t i = 0; i < faces.size(); ++i)
    text += "*MESH_TFACE " + std::to_string(i) + " " + std::to_string(faces[i][0]) + " " +
            std::to_string(faces[i][1]) + " " + std::to_string(faces[i][2]) + "\n";
  return text + "}\n";
}

// The block order is: name, then parent when set, then *NODE_TM (name again plus four rows), then
// *MESH (counts, vertices, faces, then the optional channel 1, channel 2 and colours).
// *MATERIAL_REF follows the closed mesh, still inside the object.
std::string ObjectText(const TAseObject& o) {
  std::string text = "*GEOMOBJECT {\n*NODE_NAME \"" + o.Name + "\"\n";
  if (!o.Parent.empty()) text += "*NODE_PARENT \"" + o.Parent + "\"\n";
  text += "*NODE_TM {\n*NODE_NAME \"" + o.Name + "\"\n";
  for (int r = 0; r < 4; ++r)
    text += "*TM_ROW" + std::to_string(r) + " " + Number(o.Tm[r][0]) + " " + Number(o.Tm[r][1]) +
            " " + Number(o.Tm[r][2]) + "\n";
  text += "}\n*MESH {\n*MESH_NUMVERTEX " + std::to_string(o.Vertices.size()) + "\n*MESH_NUMFACES " +
          std::to_string(o.Faces.size()) + "\n*MESH_VERTEX_LIST {\n";
  for (size_t i = 0; i < o.Vertices.size(); ++i)
    text += "*MESH_VERTEX " + std::to_string(i) + " " + Number(o.Vertices[i][0]) + " " +
            Number(o.Vertices[i][1]) + " " + Number(o.Vertices[i][2]) + "\n";
  text += "}\n*MESH_FACE_LIST {\n";
  for (size_t i = 0; i < o.Faces.size(); ++i) {
    const TAseFace& f = o.Faces[i];
    // Every edge is marked visible. An empty Smoothing leaves the tag out, so the face belongs to
    // no smoothing group. A face line reads like "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1
    // *MESH_SMOOTHING 1 *MESH_MTLID 0".
    text += "*MESH_FACE " + std::to_string(i) + ": A: " + std::to_string(f.A) +
            " B: " + std::to_string(f.B) + " C: " + std::to_string(f.C) + " AB: 1 BC: 1 CA: 1" +
            (f.Smoothing.empty() ? "" : " *MESH_SMOOTHING " + f.Smoothing) + " *MESH_MTLID " +
            std::to_string(f.MaterialId) + "\n";
  }
  text += "}\n";
  if (!o.TVertices.empty()) text += TexList(o.TVertices, o.TFaces);
  if (!o.Channel2.empty())
    text += "*MESH_MAPPINGCHANNEL 2 {\n" + TexList(o.Channel2, o.Channel2Faces) + "}\n";
  if (!o.Colors.empty()) {
    text += "*MESH_NUMCVERTEX " + std::to_string(o.Colors.size()) + "\n*MESH_CVERTLIST {\n";
    for (size_t i = 0; i < o.Colors.size(); ++i)
      text += "*MESH_VERTCOL " + std::to_string(i) + " " + Number(o.Colors[i][0]) + " " +
              Number(o.Colors[i][1]) + " " + Number(o.Colors[i][2]) + "\n";
    text += "}\n*MESH_NUMCVFACES " + std::to_string(o.ColorFaces.size()) + "\n*MESH_CFACELIST {\n";
    for (size_t i = 0; i < o.ColorFaces.size(); ++i)
      text += "*MESH_CFACE " + std::to_string(i) + " " + std::to_string(o.ColorFaces[i][0]) + " " +
              std::to_string(o.ColorFaces[i][1]) + " " + std::to_string(o.ColorFaces[i][2]) + "\n";
    text += "}\n";
  }
  // Closes *MESH. *MATERIAL_REF comes after it at the object's level.
  text += "}\n";
  if (o.MaterialRef >= 0) text += "*MATERIAL_REF " + std::to_string(o.MaterialRef) + "\n";
  return text + "}\n";
}

// A material block's body: its name and diffuse colour, then `more` lines.
std::string MaterialBody(const std::string& name, const std::string& diffuse,
                         const std::string& more = "") {
  // *MATERIAL_TRANSPARENCY 0 is always written before `more`. A `more` that gives its own
  // transparency therefore comes later, and the materials rule expects that later 0.25 to be the
  // one read.
  return "*MATERIAL_NAME \"" + name + "\"\n*MATERIAL_DIFFUSE " + diffuse +
         "\n*MATERIAL_TRANSPARENCY 0\n" + more;
}

// Materials are numbered from 0 in the order given, and *MATERIAL_COUNT is the number of bodies.
// Objects pick one through MaterialRef.
std::string MaterialList(const std::vector<std::string>& bodies) {
  std::string text = "*MATERIAL_LIST {\n*MATERIAL_COUNT " + std::to_string(bodies.size()) + "\n";
  for (size_t i = 0; i < bodies.size(); ++i)
    text += "*MATERIAL " + std::to_string(i) + " {\n" + bodies[i] + "}\n";
  return text + "}\n";
}

// The transform lines (*UVW_ offsets, tilings and angle) go inside the map block, after *BITMAP.
std::string DiffuseMap(const std::string& bitmap, const std::string& transform = "") {
  return "*MAP_DIFFUSE {\n*MAP_CLASS \"Bitmap\"\n*BITMAP \"" + bitmap + "\"\n" + transform + "}\n";
}

// A unit cube's eight corners and twelve faces, wound to face out.
TAseObject Cube(const std::string& smoothing) {
  // Vertex i takes x from bit 0, y from bit 1 and z from bit 2. For example, i = 6 gives (0, 1,
  // 1).
  TAseObject cube;
  cube.Name = "cube";
  for (int i = 0; i < 8; ++i)
    cube.Vertices.push_back({double(i & 1), double((i >> 1) & 1), double((i >> 2) & 1)});
  // Each row is one side as a quad. Each quad is split along its q[0]–q[2] diagonal into two
  // triangles that keep its winding.
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    cube.Faces.push_back({q[0], q[1], q[2], smoothing});
    cube.Faces.push_back({q[0], q[2], q[3], smoothing});
  }
  return cube;
}

// A unit square in the XY plane facing +Z, one texture vertex per vertex.
TAseObject Square() {
  TAseObject square;
  square.Name = "square";
  square.Vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  square.Faces = {{0, 1, 2}, {0, 2, 3}};
  // The four texture vertices all differ, so a corner's coordinates show which vertex it came
  // from.
  square.TVertices = {{0.1, 0.2}, {0.9, 0.1}, {0.8, 0.7}, {0.2, 0.95}};
  square.TFaces = {{0, 1, 2}, {0, 2, 3}};
  // Takes material 0, even in rules that write no material list.
  square.MaterialRef = 0;
  return square;
}

// The texture vertex of the square's vertex at a position: vertex k, at
// (0, 0), (1, 0), (1, 1) or (0, 1), has texture vertex k.
std::array<double, 2> SquareTexVertex(const std::vector<double>& position) {
  // Reads only x and y against 0.5, so it needs the square's own coordinates as written in the
  // mesh. For example, (1, 1, 0) picks index 2, which is (0.8, 0.7).
  const bool right = position[0] > 0.5, top = position[1] > 0.5;
  return Square().TVertices[top ? (right ? 2 : 3) : (right ? 1 : 0)];
}

// ---- Converting and reading back ------------------------------------------

// A folder of its own per test, removed at the end.
class TFolder {
 public:
  // The steady clock count plus a per-process serial gives distinct folders, both within one run
  // and across runs at once. remove_all clears any folder already under that name before it is
  // created.
  TFolder() {
    static int serial = 0;
    path_ = fs::temp_directory_path() /
            ("tessaly-gltf-test-" +
             std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
             std::to_string(++serial));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  // Removes the folder together with every file a rule wrote into it.
  ~TFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// Keeps the parsed document beside the result. Checks compare the GLB with parsed values: vertex
// lists, map settings and the line numbers warnings must name.
struct TConverted {
  TASEFile Document;
  TGltfResult Result;
  TGlb Glb;
};

// With TESSALY_GLTF_FIXTURE_OUTPUTS set to a folder, every GLB the tests
// write is kept there under its test's name, for the Khronos validator
// (tests/gltf_checks/convert_and_validate.py --fixtures).
void KeepForValidation(const std::string& glb) {
  const char* folder = std::getenv("TESSALY_GLTF_FIXTURE_OUTPUTS");
  // Unset or empty: nothing is written and the tests run as usual.
  if (!folder || !*folder) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Parameterized tests carry '/' in both names (e.g. "Rules/ConversionRuleTest" and
  // "HoldsInTheWrittenFile/3"). Left in, the slashes would point into subfolders, so they become
  // '-'.
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name)
    if (c == '/' || c == '\\') c = '-';
  // Counts across the whole process, so a name is never reused even when one test writes several
  // GLBs.
  static int serial = 0;
  std::ofstream(fs::path(folder) / (name + "-" + std::to_string(++serial) + ".glb"),
                std::ios::binary)
      .write(glb.data(), static_cast<std::streamsize>(glb.size()));
}

// Loads the text strictly (a fixture is a well-formed file), converts it
// with textures looked for from `folder`, and reads the GLB back.
void Convert(const std::string& text, const fs::path& folder, const TGltfOptions& options,
             TConverted& out) {
  out.Document.LoadFromText(text);
  TTextureFinder finder;
  // The provider resolves textures relative to `folder`, where each rule's Files put them.
  out.Result = WriteGltf(out.Document, options, FileTextureProvider(finder, folder));
  // An ASSERT leaves only this helper, not the test. The caller wraps the call in
  // ASSERT_NO_FATAL_FAILURE so Check never runs on an unfilled result.
  ASSERT_EQ(out.Result.Error, "");
  out.Glb = TGlb::Parse(out.Result.Glb);
  // Problems lists the layout checks the GLB fails; any entry fails the rule.
  EXPECT_EQ(out.Glb.Problems(), std::vector<std::string>());
  // Reached only when conversion gave no error, so only written files are kept.
  KeepForValidation(out.Result.Glb);
}

std::string Header() {
  return "*3DSMAX_ASCIIEXPORT 200\n*COMMENT \"AsciiExport Version 2,00\"\n";
}

// A point of the file, as the root node turns and scales it.
TPoint Turned(const TPoint& p, double scale = 1, bool zUp = false) {
  // Y-up maps (x, y, z) to (x, z, -y), times scale. For example, (1, 2, 3) with scale 2 gives (2,
  // 6, -4). zUp only scales.
  return zUp ? TPoint{p[0] * scale, p[1] * scale, p[2] * scale}
             : TPoint{p[0] * scale, p[2] * scale, -p[1] * scale};
}

// The world positions of a node's mesh's corners, per primitive.
std::vector<std::vector<TPoint>> WorldCorners(const TGlb& glb, size_t node) {
  // The world matrix includes every ancestor up to the root, so the results are directly
  // comparable with Turned file points. at("mesh") throws for a node that has no mesh.
  const TMatrix world = glb.WorldMatrix(node);
  std::vector<std::vector<TPoint>> out;
  const size_t mesh = glb.Json["nodes"][node].at("mesh");
  for (size_t p = 0; p < glb.Json["meshes"][mesh]["primitives"].size(); ++p) {
    out.emplace_back();
    for (const auto& v : glb.Attribute(mesh, p, "POSITION"))
      out.back().push_back(test::Apply(world, {v[0], v[1], v[2]}));
  }
  return out;
}

// Euclidean distance, using the three-argument std::hypot.
double Distance(const TPoint& a, const TPoint& b) {
  return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}

// Every corner lies on one of the expected points, and every point is met.
void ExpectSamePoints(const std::vector<TPoint>& corners, const std::vector<TPoint>& points,
                      double tolerance) {
  // Each corner is matched to its nearest point by a full scan. Many corners may land on one
  // point, as a flat cube's 24 corners do on 8 positions. `met` records which points were reached.
  std::vector<bool> met(points.size(), false);
  for (const TPoint& c : corners) {
    size_t nearest = 0;
    for (size_t i = 1; i < points.size(); ++i)
      if (Distance(c, points[i]) < Distance(c, points[nearest])) nearest = i;
    EXPECT_LE(Distance(c, points[nearest]), tolerance)
        << c[0] << " " << c[1] << " " << c[2] << " is no point of the file";
    met[nearest] = true;
  }
  for (size_t i = 0; i < points.size(); ++i)
    EXPECT_TRUE(met[i]) << "point " << i << " is missing";
}

// A substring match over all warnings, so neither their order nor the rest of the message matters.
bool HasWarning(const TConverted& c, const std::string& part) {
  for (const TASEWarning& w : c.Result.Warnings)
    if (w.Message.find(part) != std::string::npos) return true;
  return false;
}

// KHR_texture_transform as glTF viewers apply it (the reference viewer and
// three.js agree): offset + R(-rotation) x scale x uv.
std::array<double, 2> ApplyKhr(const json& t, double u, double v) {
  // at() requires scale and offset to be present, while rotation defaults to 0. For example,
  // offset (0.1, 0.2), scale (2, 2), rotation 0 and uv (0.5, 0.5) give (1.1, 1.2).
  const double su = t.at("scale")[0], sv = t.at("scale")[1];
  const double r = t.value("rotation", 0.0), c = std::cos(r), s = std::sin(r);
  return {double(t.at("offset")[0]) + c * su * u + s * sv * v,
          double(t.at("offset")[1]) - s * su * u + c * sv * v};
}

// ---- The rules, one fixture each -----------------------------------------

struct TRule {
  // The sentence the rule states. The test traces it, so it appears in every failure of that rule.
  const char* Rule;
  std::function<std::string()> Text;  // the ASE file
  // Puts the files it names beside it; may be empty.
  std::function<void(const fs::path& folder)> Files;
  // Empty braces in an entry keep the defaults.
  TGltfOptions Options = {};
  // Runs only after a conversion with no error. It gets the folder so it can read the source
  // images back.
  std::function<void(const TConverted&, const fs::path& folder)> Check;
};

// Each entry becomes one test instance by its index. Inserting an entry renumbers the later tests'
// names and the files KeepForValidation writes.
const TRule kRules[] = {
    {"faces in no smoothing group are flat; faces sharing one are smooth",
     [] {
       // `flat` has no smoothing group and `smooth` shares group 1. `smooth` is moved 3 along x so
       // the two cubes do not overlap. File order makes mesh 0 flat and mesh 1 smooth.
       TAseObject flat = Cube(""), smooth = Cube("1");
       smooth.Name = "smooth";
       for (TPoint& v : smooth.Vertices)
         v[0] += 3;
       return Header() + ObjectText(flat) + ObjectText(smooth);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       // Flat: each side's four corners apart, every normal along an axis.
       const auto normals = c.Glb.Attribute(0, 0, "NORMAL");
       // Six sides times four corners gives 24. Flat faces cannot share a corner across sides.
       EXPECT_EQ(normals.size(), 24u);
       for (const auto& n : normals) {
         int axes = 0;
         for (double x : n)
           axes += std::fabs(std::fabs(x) - 1) < 1e-6 ? 1 : (std::fabs(x) < 1e-6 ? 0 : 100);
         EXPECT_EQ(axes, 1) << n[0] << " " << n[1] << " " << n[2];
       }
       // Smooth: one corner per vertex, its normal the area-weighted average
       // of its three sides' (1 or 2 triangles each): every component
       // points away from the centre.
       const auto smooth = c.Glb.Attribute(1, 0, "NORMAL");
       const auto corners = c.Glb.Attribute(1, 0, "POSITION");
       // Eight corners: one per cube vertex, since all twelve faces share group 1.
       ASSERT_EQ(smooth.size(), 8u);
       for (size_t i = 0; i < 8; ++i) {
         // The moved cube spans 3..4 in x, so its centre is (3.5, 0.5, 0.5). Positions here are in
         // the mesh's own frame, which the identity TM keeps equal to the file's.
         const double centre[3] = {3.5, 0.5, 0.5};
         for (int k = 0; k < 3; ++k) {
           // The 0.4 bound rules out normals that lean towards just one or two sides.
           EXPECT_GT(std::fabs(smooth[i][k]), 0.4);
           EXPECT_EQ(smooth[i][k] > 0, corners[i][k] > centre[k]);
         }
       }
     }},

    {"a face's material is the sub-material its MTLID names, modulo their count",
     [] {
       TAseObject strip;
       // Vertex i sits at (i / 2, i % 2, 0): 0 at (0,0), 1 at (0,1), 2 at (1,0), on to 6 at (3,0).
       for (int i = 0; i < 7; ++i)
         strip.Vertices.push_back({double(i / 2), double(i % 2), 0});
       // With two sub-materials, ids 0, 1, 2, 3 and -1 map to 0, 1, 0, 1 and 1.
       const int ids[5] = {0, 1, 2, 3, -1};
       // Odd faces swap their last two corners, so all five triangles wind the same way.
       for (int i = 0; i < 5; ++i)
         strip.Faces.push_back(
             {i, i % 2 == 0 ? i + 1 : i + 2, i % 2 == 0 ? i + 2 : i + 1, "1", ids[i]});
       strip.MaterialRef = 0;
       return Header() +
              MaterialList({MaterialBody(
                  "multi", "1 1 1",
                  "*NUMSUBMTLS 2\n*SUBMATERIAL 0 {\n" + MaterialBody("sub 0", "1 0 0") +
                      "}\n*SUBMATERIAL 1 {\n" + MaterialBody("sub 1", "0 0 1") + "}\n")}) +
              ObjectText(strip);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       // Numbers 0 and 2 give sub-material 0; 1, 3 and -1 give 1.
       const json& primitives = c.Glb.Json["meshes"][0]["primitives"];
       // One primitive per sub-material in use, with sub 0 first.
       ASSERT_EQ(primitives.size(), 2u);
       const json& materials = c.Glb.Json["materials"];
       EXPECT_EQ(materials[primitives[0]["material"].get<size_t>()]["name"], "sub 0");
       EXPECT_EQ(materials[primitives[1]["material"].get<size_t>()]["name"], "sub 1");
       // Faces 0 and 2 give 2 triangles × 3 indices. Faces 1, 3 and 4 give 9 indices in the other
       // primitive.
       EXPECT_EQ(c.Glb.Indices(0, 0).size(), 2u * 3);
       EXPECT_EQ(c.Glb.Indices(0, 1).size(), 3u * 3);
     }},

    {"the map's offset, tiling and angle become KHR_texture_transform",
     [] {
       // Equal tilings (2 and 2) with an angle: the case the extension can express.
       return Header() +
              MaterialList(
                  {MaterialBody("wood", "0.5 0.5 0.5",
                                DiffuseMap("wood.png",
                                           "*UVW_U_OFFSET 0.1\n*UVW_V_OFFSET 0.2\n*UVW_U_TILING "
                                           "2\n*UVW_V_TILING 2\n*UVW_ANGLE 0.5\n"))}) +
              ObjectText(Square());
     },
     [](const fs::path& folder) { test::WriteCheckerboard(folder / "wood.png", 8, 8); },
     {},
     [](const TConverted& c, const fs::path&) {
       // Exactly one extension listed, and only this one.
       EXPECT_EQ(c.Glb.Json["extensionsUsed"], json::array({"KHR_texture_transform"}));
       const json& info = c.Glb.Json["materials"][0]["pbrMetallicRoughness"]["baseColorTexture"];
       const json& transform = info["extensions"]["KHR_texture_transform"];
       ASSERT_TRUE(transform.is_object());
       // The texture is white: it takes the diffuse colour's place.
       EXPECT_FALSE(c.Glb.Json["materials"][0]["pbrMetallicRoughness"].contains("baseColorFactor"));
       // Where file mode samples each corner, V flipped for glTF's image
       // origin, is where the transform takes the written coordinates.
       const TASEMap& map = *c.Document.MaterialList->Materials[0]->Maps[kMapDiffuse];
       // The texture vertex is chosen from each written position, since the corner order in the
       // GLB is the writer's own.
       const auto positions = c.Glb.Attribute(0, 0, "POSITION");
       const auto uvs = c.Glb.Attribute(0, 0, "TEXCOORD_0");
       // One texture vertex per vertex and one smoothing group leave the four corners unsplit.
       ASSERT_EQ(uvs.size(), 4u);
       for (size_t i = 0; i < uvs.size(); ++i) {
         const auto raw = SquareTexVertex(positions[i]);
         // MapTexCoord applies the map's offset, tiling and angle as file mode does, giving the
         // point it samples.
         const auto file = MapTexCoord(map, float(raw[0]), float(raw[1]));
         const auto sampled = ApplyKhr(transform, uvs[i][0], uvs[i][1]);
         EXPECT_NEAR(sampled[0], file[0], 1e-5);
         // glTF's image origin is at the top, hence 1 - v.
         EXPECT_NEAR(sampled[1], 1 - file[1], 1e-5);
       }
     }},

    {"an angle with unequal tiling is baked into the coordinates",
     [] {
       // Tiling 2 against 1 together with an angle.
       return Header() +
              MaterialList(
                  {MaterialBody("wood", "0.5 0.5 0.5",
                                DiffuseMap("wood.png",
                                           "*UVW_U_OFFSET 0.1\n*UVW_U_TILING 2\n*UVW_V_TILING "
                                           "1\n*UVW_ANGLE 0.5\n"))}) +
              ObjectText(Square());
     },
     [](const fs::path& folder) { test::WriteCheckerboard(folder / "wood.png", 8, 8); },
     {},
     [](const TConverted& c, const fs::path&) {
       // No extension at all. The written coordinates must already equal file mode's mapped ones,
       // V flipped, within 1e-6.
       EXPECT_FALSE(c.Glb.Json.contains("extensionsUsed"));
       const TASEMap& map = *c.Document.MaterialList->Materials[0]->Maps[kMapDiffuse];
       const auto positions = c.Glb.Attribute(0, 0, "POSITION");
       const auto uvs = c.Glb.Attribute(0, 0, "TEXCOORD_0");
       for (size_t i = 0; i < positions.size(); ++i) {
         const auto raw = SquareTexVertex(positions[i]);
         const auto file = MapTexCoord(map, float(raw[0]), float(raw[1]));
         EXPECT_NEAR(uvs[i][0], file[0], 1e-6);
         EXPECT_NEAR(uvs[i][1], 1 - file[1], 1e-6);
       }
     }},

    {"a Windows TGA path is found, embedded as PNG with the same pixels, and stored once",
     [] {
       // A Windows absolute path. The file lies in folder/maps, so the finder must locate it from
       // the name, not from the path as written. Both materials use the same map text.
       const std::string map = DiffuseMap("C:\\3dsmax\\maps\\wood.tga");
       TAseObject other = Square();
       other.Name = "other";
       other.MaterialRef = 1;
       return Header() +
              MaterialList({MaterialBody("one", "1 0 0", map), MaterialBody("two", "0 1 0", map)}) +
              ObjectText(Square()) + ObjectText(other);
     },
     [](const fs::path& folder) {
       fs::create_directories(folder / "maps");
       test::WriteCheckerboard(folder / "maps" / "wood.tga", 6, 4);
     },
     {},
     [](const TConverted& c, const fs::path& folder) {
       // Two materials name the texture, but there is a single image.
       ASSERT_EQ(c.Glb.Json["images"].size(), 1u);
       EXPECT_EQ(c.Glb.Json["images"][0]["mimeType"], "image/png");
       EXPECT_EQ(c.Glb.Json["materials"].size(), 2u);
       for (const json& material : c.Glb.Json["materials"])
         EXPECT_EQ(material["pbrMetallicRoughness"]["baseColorTexture"]["index"], 0);
       TImage written, original;
       std::string why;
       // The two files differ in format, so pixels are compared after decoding, not bytes.
       ASSERT_TRUE(DecodeImage(c.Glb.ImageBytes(0), 1 << 20, written, why)) << why;
       ASSERT_TRUE(DecodeImage(ReadFile(folder / "maps" / "wood.tga"), 1 << 20, original, why));
       EXPECT_EQ(written.Width, 6);
       EXPECT_EQ(written.Height, 4);
       EXPECT_EQ(written.Pixels, original.Pixels);
     }},

    {"PNG and JPEG files are embedded as they are",
     [] {
       TAseObject other = Square();
       other.Name = "other";
       // `other` uses material 1, so both images are in use.
       other.MaterialRef = 1;
       return Header() +
              MaterialList({MaterialBody("png", "1 1 1", DiffuseMap("a.png")),
                            MaterialBody("jpeg", "1 1 1", DiffuseMap("b.jpg"))}) +
              ObjectText(Square()) + ObjectText(other);
     },
     [](const fs::path& folder) {
       test::WriteCheckerboard(folder / "a.png", 4, 4);
       test::WriteCheckerboard(folder / "b.jpg", 16, 16);
     },
     {},
     [](const TConverted& c, const fs::path& folder) {
       // Images follow material order, which makes a.png image 0.
       ASSERT_EQ(c.Glb.Json["images"].size(), 2u);
       EXPECT_EQ(c.Glb.Json["images"][0]["mimeType"], "image/png");
       // Byte for byte equal to the source file: no re-encoding.
       EXPECT_EQ(c.Glb.ImageBytes(0), ReadFile(folder / "a.png"));
       EXPECT_EQ(c.Glb.Json["images"][1]["mimeType"], "image/jpeg");
       EXPECT_EQ(c.Glb.ImageBytes(1), ReadFile(folder / "b.jpg"));
     }},

    {"a texture that is not found gives one warning and the material keeps its colour",
     [] {
       // `other` keeps Square's MaterialRef 0, so two objects use the missing texture. The rule
       // still expects only one warning.
       TAseObject other = Square();
       other.Name = "other";
       return Header() +
              MaterialList({MaterialBody("lost", "0.5 0.25 1", DiffuseMap("C:\\maps\\gone.tga"))}) +
              ObjectText(Square()) + ObjectText(other);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       ASSERT_EQ(c.Result.Warnings.size(), 1u);
       // The message quotes the name, which is why the search includes the closing quote.
       EXPECT_NE(c.Result.Warnings[0].Message.find("gone.tga\" not found"), std::string::npos);
       const int bitmapLine =
           c.Document.MaterialList->Materials[0]->Maps[kMapDiffuse]->BitmapLine;
       // The parser recorded the *BITMAP line, and the warning must point at that line.
       EXPECT_GT(bitmapLine, 0);
       EXPECT_EQ(c.Result.Warnings[0].Line, bitmapLine);
       EXPECT_FALSE(c.Glb.Json.contains("images"));
       const json& pbr = c.Glb.Json["materials"][0]["pbrMetallicRoughness"];
       EXPECT_FALSE(pbr.contains("baseColorTexture"));
       // 0.5 and 0.25 are written converted to linear. 1 converts to exactly 1, so the blue
       // channel is compared exactly.
       EXPECT_NEAR(pbr["baseColorFactor"][0].get<double>(), SrgbToLinear(0.5), 1e-7);
       EXPECT_NEAR(pbr["baseColorFactor"][1].get<double>(), SrgbToLinear(0.25), 1e-7);
       EXPECT_EQ(pbr["baseColorFactor"][2], 1);
       // The coordinates stay, as the file gives them (V flipped).
       EXPECT_EQ(c.Glb.Attribute(0, 0, "TEXCOORD_0").size(), 4u);
     }},

    {"a bitmap that names no image file is no texture and no warning, as in file mode",
     [] {
       TAseObject other = Square();
       other.Name = "other";
       other.MaterialRef = 1;
       // "None", and a name that is only an extension after a folder separator. Neither names an
       // image file.
       return Header() +
              MaterialList({MaterialBody("none", "1 0 0", DiffuseMap("None")),
                            MaterialBody("extension", "0 1 0", DiffuseMap("\\.bmp"))}) +
              ObjectText(Square()) + ObjectText(other);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       // Not even one warning for either bitmap.
       EXPECT_TRUE(c.Result.Warnings.empty());
       EXPECT_FALSE(c.Glb.Json.contains("images"));
     }},

    {"materials: display colours to linear, alpha, roughness from shine, emission, a grey default",
     [] {
       // Neither object has texture coordinates. `bare` points past the one-material list.
       TAseObject plain = Square(), bare = Square();
       plain.TVertices.clear();
       bare.TVertices.clear();
       bare.Name = "bare";
       bare.MaterialRef = 7;  // no such material
       return Header() +
              MaterialList({MaterialBody("glass", "0.2 0.4 0.6",
                                         "*MATERIAL_SHINE 0.25\n*MATERIAL_TRANSPARENCY "
                                         "0.25\n*MATERIAL_SELFILLUM 0.5\n")}) +
              ObjectText(plain) + ObjectText(bare);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const json& glass = c.Glb.Json["materials"][0];
       EXPECT_EQ(glass["name"], "glass");
       const json& factor = glass["pbrMetallicRoughness"]["baseColorFactor"];
       const double shown[3] = {0.2, 0.4, 0.6};
       for (int i = 0; i < 3; ++i) {
         EXPECT_NEAR(factor[i].get<double>(), SrgbToLinear(shown[i]), 1e-7);
         // Emission is self-illumination times diffuse, converted after multiplying. For the first
         // channel that is linear(0.5 × 0.2), not 0.5 × linear(0.2).
         EXPECT_NEAR(glass["emissiveFactor"][i].get<double>(), SrgbToLinear(0.5 * shown[i]), 1e-7);
       }
       // Alpha is 1 - transparency = 1 - 0.25. The later *MATERIAL_TRANSPARENCY line wins over
       // MaterialBody's 0.
       EXPECT_EQ(factor[3], 0.75);
       EXPECT_EQ(glass["alphaMode"], "BLEND");
       EXPECT_EQ(glass["pbrMetallicRoughness"]["metallicFactor"], 0);
       // Shine 0.25: exponent 32, roughness (2 / 34)^(1/4).
       EXPECT_NEAR(glass["pbrMetallicRoughness"]["roughnessFactor"].get<double>(),
                   std::pow(2.0 / 34, 0.25), 1e-7);
       // A second material added for the reference that names no material: grey, and opaque, so no
       // alphaMode.
       const json& grey = c.Glb.Json["materials"][1];
       EXPECT_EQ(grey["name"], "Default");
       EXPECT_NEAR(grey["pbrMetallicRoughness"]["baseColorFactor"][0].get<double>(),
                   SrgbToLinear(0.75), 1e-7);
       EXPECT_FALSE(grey.contains("alphaMode"));
     }},

    {"vertex colours are COLOR_0, linear",
     [] {
       TAseObject square = Square();
       // Two colour vertices. Face 0 takes colour 0 at every corner and face 1 takes colour 1.
       square.Colors = {{0.5, 0.25, 1}, {0, 0, 0}};
       square.ColorFaces = {{0, 0, 0}, {1, 1, 1}};
       return Header() + ObjectText(square);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const auto colors = c.Glb.Attribute(0, 0, "COLOR_0");
       // The diagonal's corners differ in colour between the two faces.
       EXPECT_EQ(colors.size(), 6u);
       // Only face 0's three corners may carry the coloured value.
       size_t coloured = 0;
       for (const auto& rgb : colors)
         if (rgb[2] == 1) {
           ++coloured;
           EXPECT_NEAR(rgb[0], SrgbToLinear(0.5), 1e-7);
           EXPECT_NEAR(rgb[1], SrgbToLinear(0.25), 1e-7);
         } else {
           EXPECT_EQ(rgb, (std::vector<double>{0, 0, 0}));
         }
       EXPECT_EQ(coloured, 3u);
     }},

    {"world positions are the file's, turned to Y-up, through a TM with turn, scale and shear",
     [] {
       // Group 1 keeps the cube at eight shared corners.
       TAseObject box = Cube("1");
       // Axes turned 30 degrees about Z, stretched, X sheared into Y.
       box.Tm = {{{0.8660, 0.5, 0}, {-1.0, 1.7321, 0.3}, {0, 0, 3}, {10, -4, 2.5}}};
       // The world-space vertices move near the TM's origin. The check needs only that the file's
       // positions come back in world space, whatever the node holds.
       for (TPoint& v : box.Vertices)
         v = {v[0] * 2 + 10, v[1] * 3 - 4, v[2] + 2.5};
       return Header() + ObjectText(box);
     },
     {},
     [] {
       // Scale 2 lands on the root node, and every expected point is multiplied by it.
       TGltfOptions options;
       options.Scale = 2;
       return options;
     }(),
     [](const TConverted& c, const fs::path&) {
       const size_t node = c.Glb.Node("cube");
       EXPECT_TRUE(c.Glb.Json["nodes"][node].contains("rotation"));
       EXPECT_TRUE(c.Glb.Json["nodes"][node].contains("translation"));
       std::vector<TPoint> expected;
       // The expected points are built from the parsed document, so both sides start from the same
       // values.
       for (const auto& v : c.Document.GeomObjects[0]->Mesh->VertexList->Vertices)
         expected.push_back(Turned({v.X, v.Y, v.Z}, 2));
       ExpectSamePoints(WorldCorners(c.Glb, node)[0], expected, 1e-4);
       // The scale sits on root node 0, equal on all three axes.
       EXPECT_EQ(c.Glb.Json["nodes"][0]["scale"], json::array({2, 2, 2}));
     }},

    {"--z-up leaves the turn out",
     [] { return Header() + ObjectText(Cube("1")); },
     {},
     [] {
       TGltfOptions options;
       options.ZUp = true;
       return options;
     }(),
     [](const TConverted& c, const fs::path&) {
       // The root carries no turn.
       EXPECT_FALSE(c.Glb.Json["nodes"][0].contains("rotation"));
       std::vector<TPoint> expected;
       for (const auto& v : c.Document.GeomObjects[0]->Mesh->VertexList->Vertices)
         expected.push_back({v.X, v.Y, v.Z});
       ExpectSamePoints(WorldCorners(c.Glb, c.Glb.Node("cube"))[0], expected, 1e-6);
     }},

    {"a mirrored object keeps its faces facing out, by glTF's rule for mirroring nodes",
     [] {
       // No smoothing group, so each triangle keeps a normal along its side's axis.
       TAseObject box = Cube("");
       box.Tm[0] = {-1, 0, 0};  // mirrored in X: the vertices are too, the faces wound again
       for (TPoint& v : box.Vertices)
         v[0] = -v[0];
       // Swapping B and C reverses each face's winding, following the mirroring.
       for (TAseFace& f : box.Faces)
         std::swap(f.B, f.C);
       return Header() + ObjectText(box);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const size_t node = c.Glb.Node("cube");
       const TMatrix world = c.Glb.WorldMatrix(node);
       // A negative determinant shows the mirror reached the node's world matrix.
       EXPECT_LT(test::Determinant(world), 0);
       // Under a node whose determinant is negative, glTF takes the front of a
       // triangle to be clockwise once placed (counter-clockwise in the
       // node's frame): that side must face away from the cube's centre,
       // and so must the normals.
       const TPoint centre = test::Apply(c.Glb.LocalMatrix(0), TPoint{-0.5, 0.5, 0.5});
       const auto corners = WorldCorners(c.Glb, node)[0];
       const auto normals = c.Glb.Attribute(0, 0, "NORMAL");
       const std::vector<uint32_t> indices = c.Glb.Indices(0, 0);
       // Twelve triangles, three indices each.
       ASSERT_EQ(indices.size(), 36u);
       for (size_t t = 0; t < indices.size(); t += 3) {
         const TPoint& a = corners[indices[t]];
         const TPoint& b = corners[indices[t + 1]];
         const TPoint& d = corners[indices[t + 2]];
         // The cross product (b - a) × (d - a) points to the side from which a, b, d run
         // counter-clockwise.
         const TPoint front = {(b[1] - a[1]) * (d[2] - a[2]) - (b[2] - a[2]) * (d[1] - a[1]),
                               (b[2] - a[2]) * (d[0] - a[0]) - (b[0] - a[0]) * (d[2] - a[2]),
                               (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0])};
         // Corner a lies on the triangle's side of the cube, so `out` leans the same way as that
         // side's outward direction. The sign of a dot product with it tells inside from outside.
         const TPoint out = {a[0] - centre[0], a[1] - centre[1], a[2] - centre[2]};
         EXPECT_LT(front[0] * out[0] + front[1] * out[1] + front[2] * out[2], 0) << t / 3;
         // The normal in world space: the inverse-transpose of the world matrix.
         const auto& n = normals[indices[t]];
         const TPoint worldNormal = test::NormalToWorld(world, {n[0], n[1], n[2]});
         EXPECT_GT(worldNormal[0] * out[0] + worldNormal[1] * out[1] + worldNormal[2] * out[2], 0);
       }
     }},

    {"two-sided materials are double-sided",
     [] {
       TAseObject one = Square(), two = Square();
       one.MaterialRef = 0;
       two.Name = "two";
       two.MaterialRef = 1;
       return Header() + MaterialList({MaterialBody("one", "1 1 1"),
                                       MaterialBody("two", "1 1 1", "*MATERIAL_TWOSIDED\n")}) +
              ObjectText(one) + ObjectText(two);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const json& materials = c.Glb.Json["materials"];
       ASSERT_EQ(materials.size(), 2u);
       // A one-sided material leaves the field out, rather than writing false.
       EXPECT_FALSE(materials[0].contains("doubleSided"));
       EXPECT_EQ(materials[1]["doubleSided"], true);
     }},

    {"groups nested in groups are nodes nested alike",
     [] {
       TAseObject a = Square(), b = Square(), d = Square();
       a.Name = "A";
       b.Name = "B";
       d.Name = "D";
       // Outer holds A, then Inner, then D. Inner holds B and the empty group. The braces decide
       // the nesting.
       return Header() + "*GROUP \"Outer\" {\n" + ObjectText(a) + "*GROUP \"Inner\" {\n" +
              ObjectText(b) + "*GROUP \"Empty\" { }\n}\n" + ObjectText(d) + "}\n";
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const size_t outer = c.Glb.Node("Outer"), inner = c.Glb.Node("Inner");
       // Root node 0 holds Outer only.
       EXPECT_EQ(c.Glb.Json["nodes"][0]["children"], json::array({outer}));
       // Children keep the file's order.
       EXPECT_EQ(c.Glb.Json["nodes"][outer]["children"],
                 json::array({c.Glb.Node("A"), inner, c.Glb.Node("D")}));
       EXPECT_EQ(c.Glb.Json["nodes"][inner]["children"], json::array({c.Glb.Node("B")}));
       // As for the outermost groups, a group's node is made for the nodes
       // it holds: one that holds none has none.
       EXPECT_THROW(c.Glb.Node("Empty"), std::exception);
     }},

    {"a child carries inverse(parent's TM) x its own TM",
     [] {
       // The arm turned 90 degrees about Z at (5, 0, 0); the hand turned 180
       // degrees at (5, 2, 0): in the arm's frame, 90 degrees at (2, 0, 0).
       TAseObject arm = Cube("1"), hand = Cube("1");
       arm.Name = "arm";
       // Rows are the x, y and z axes, then the origin. x going to (0,1,0) and y to (-1,0,0) is 90
       // degrees about Z.
       arm.Tm = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {5, 0, 0}}};
       hand.Name = "hand";
       hand.Parent = "arm";
       // Both axes negated: 180 degrees about Z.
       hand.Tm = {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {5, 2, 0}}};
       for (TPoint& v : hand.Vertices)
         v = {v[0] + 5, v[1] + 2, v[2]};
       return Header() + ObjectText(hand) + ObjectText(arm);  // the child first
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const size_t arm = c.Glb.Node("arm"), hand = c.Glb.Node("hand");
       // The hand hangs from the arm even though the hand comes first in the file.
       EXPECT_EQ(c.Glb.Json["nodes"][arm]["children"], json::array({hand}));
       EXPECT_EQ(c.Glb.Json["nodes"][0]["children"], json::array({arm}));
       const TMatrix local = c.Glb.LocalMatrix(hand);
       // Rows of the local matrix in the file's axes, since the Y-up turn sits on the root.
       // (5,2,0) minus (5,0,0) is (0,2,0), and turning that back 90 degrees gives the translation
       // (2,0,0).
       const double expected[3][4] = {{0, -1, 0, 2}, {1, 0, 0, 0}, {0, 0, 1, 0}};
       for (int i = 0; i < 3; ++i)
         for (int k = 0; k < 4; ++k)
           EXPECT_NEAR(local[i][k], expected[i][k], 1e-6) << i << " " << k;
       for (size_t object = 0; object < 2; ++object) {
         std::vector<TPoint> points;
         for (const auto& v : c.Document.GeomObjects[object]->Mesh->VertexList->Vertices)
           points.push_back(Turned({v.X, v.Y, v.Z}));
         // GeomObjects keep file order, so object 0 is the hand.
         ExpectSamePoints(WorldCorners(c.Glb, object == 0 ? hand : arm)[0], points, 1e-5);
       }
     }},

    {"node parents that make a loop are cut, with a warning",
     [] {
       // a and b name each other as parents, forming a two-node loop. self names itself.
       TAseObject a = Cube("1"), b = Cube("1"), self = Cube("1");
       a.Name = "a";
       a.Parent = "b";
       b.Name = "b";
       b.Parent = "a";
       self.Name = "self";
       self.Parent = "self";
       return Header() + ObjectText(a) + ObjectText(b) + ObjectText(self);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       // a hangs from b; b's link back to a is the one that closes the loop.
       const size_t a = c.Glb.Node("a"), b = c.Glb.Node("b"), self = c.Glb.Node("self");
       EXPECT_EQ(c.Glb.Json["nodes"][b]["children"], json::array({a}));
       // b and self both end up under the root. self's link to itself is cut as well.
       EXPECT_EQ(c.Glb.Json["nodes"][0]["children"], json::array({b, self}));
       EXPECT_TRUE(HasWarning(c, "object \"b\": its *NODE_PARENT \"a\" makes a loop"));
       // The first warning belongs to b, the second object in the file, and names the line of b's
       // *GEOMOBJECT.
       EXPECT_EQ(c.Result.Warnings.at(0).Line, c.Document.GeomObjects[1]->Line);
     }},

    {"a second mapping channel is TEXCOORD_1, the first keeping its own coordinates",
     [] {
       TAseObject square = Square();
       square.Channel2 = {{0.5, 0.5}, {0.6, 0.5}, {0.6, 0.75}, {0.5, 0.75}};
       // Channel 2 reuses the texture faces, so corner k takes channel-2 vertex k.
       square.Channel2Faces = square.TFaces;
       return Header() + ObjectText(square);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const auto positions = c.Glb.Attribute(0, 0, "POSITION");
       const auto first = c.Glb.Attribute(0, 0, "TEXCOORD_0");
       const auto second = c.Glb.Attribute(0, 0, "TEXCOORD_1");
       // Channel 2 needs no corners beyond channel 1's.
       ASSERT_EQ(second.size(), positions.size());
       // Records which source channels TEXCOORD_0 and TEXCOORD_1 came from.
       EXPECT_EQ(c.Glb.Json["meshes"][0]["primitives"][0]["extras"]["mappingChannels"],
                 json::array({1, 2}));
       for (size_t i = 0; i < positions.size(); ++i) {
         const auto raw = SquareTexVertex(positions[i]);
         EXPECT_NEAR(first[i][0], raw[0], 1e-7);
         EXPECT_NEAR(first[i][1], 1 - raw[1], 1e-7);
         // Channel 2's vertices: 0.5 + x / 10, 0.5 + y / 4.
         EXPECT_NEAR(second[i][0], 0.5 + positions[i][0] / 10, 1e-7);
         EXPECT_NEAR(second[i][1], 1 - (0.5 + positions[i][1] / 4), 1e-7);
       }
     }},

    {"a singular TM falls back to the identity, the vertices kept in world space",
     [] {
       TAseObject box = Cube("1");
       // The second row is twice the first and the third is zero, so the matrix has no inverse.
       box.Tm = {{{1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {5, 5, 5}}};
       return Header() + ObjectText(box);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const json& node = c.Glb.Json["nodes"][c.Glb.Node("cube")];
       // An identity node writes no TRS field at all.
       EXPECT_FALSE(node.contains("translation") || node.contains("rotation") ||
                    node.contains("scale"));
       EXPECT_TRUE(HasWarning(c, "singular or not finite"));
       // The warning points at the *NODE_TM line, not the object's.
       EXPECT_EQ(c.Result.Warnings.at(0).Line, c.Document.GeomObjects[0]->NodeTM->Line);
       std::vector<TPoint> expected;
       for (const auto& v : c.Document.GeomObjects[0]->Mesh->VertexList->Vertices)
         expected.push_back({v.X, v.Y, v.Z});
       std::vector<TPoint> local;
       for (const auto& v : c.Glb.Attribute(0, 0, "POSITION"))
         local.push_back({v[0], v[1], v[2]});
       // Tolerance 0: the mesh holds the parsed vertices unchanged, with nothing baked in.
       ExpectSamePoints(local, expected, 0);
     }},

    {"faces that cannot be drawn are left out with one warning naming how many",
     [] {
       TAseObject square = Square();
       square.Faces.push_back({0, 1, 9});  // past the vertex list
       square.Faces.push_back({0, 1, 1});  // no area
       // Without texture coordinates, the two extra faces need no texture faces.
       square.TVertices.clear();
       return Header() + ObjectText(square);
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       // Only the square's two triangles remain.
       EXPECT_EQ(c.Glb.Indices(0, 0).size(), 6u);
       ASSERT_EQ(c.Result.Warnings.size(), 1u);
       EXPECT_EQ(c.Result.Warnings[0].Message,
                 "object \"square\": 2 faces left out (no area, a corner outside the vertex list "
                 "or not finite)");
       EXPECT_EQ(c.Result.Warnings[0].Line, 3);  // its *GEOMOBJECT's, after the header
     }},

    {"the asset names the generator, the source file without its folder and the comment",
     [] { return Header() + ObjectText(Cube("1")); },
     {},
     [] {
       TGltfOptions options;
       options.SourceName = "Sch\xF6n.ase";  // Latin-1, as names from old exports can be
       return options;
     }(),
     [](const TConverted& c, const fs::path&) {
       const json& asset = c.Glb.Json["asset"];
       EXPECT_EQ(asset["version"], "2.0");
       // The macro's string is joined to "Tessaly " at compile time.
       EXPECT_EQ(asset["generator"], "Tessaly " TESSALY_VERSION);
       // The file name keeps no folder, and its Latin-1 byte comes out as its two-byte UTF-8 form.
       EXPECT_EQ(asset["extras"]["source"], "Sch\xC3\xB6n.ase");
       EXPECT_EQ(asset["extras"]["comment"], "AsciiExport Version 2,00");
       // The root node is named after the source file without its extension.
       EXPECT_EQ(c.Glb.Json["nodes"][0]["name"], "Sch\xC3\xB6n");
     }},

    {"indices are 16-bit while they fit and 32-bit beyond",
     [] {
       // A strip of 70000 corners: one object past 65535, one well below.
       TAseObject strip;
       strip.Name = "long";
       // 70000 vertices make the largest index 69999, past 65535.
       for (int i = 0; i < 70000; ++i)
         strip.Vertices.push_back({double(i / 2), double(i % 2), 0});
       // 69998 triangles. Odd ones swap their last two corners, as in the sub-material rule.
       for (int i = 0; i + 2 < 70000; ++i)
         strip.Faces.push_back({i, i % 2 == 0 ? i + 1 : i + 2, i % 2 == 0 ? i + 2 : i + 1});
       return Header() + ObjectText(strip) + ObjectText(Cube("1"));
     },
     {},
     {},
     [](const TConverted& c, const fs::path&) {
       const json& accessors = c.Glb.Json["accessors"];
       const json& meshes = c.Glb.Json["meshes"];
       // glTF component type 5125 is unsigned 32-bit and 5123 unsigned 16-bit. Mesh 0 is the long
       // strip; mesh 1 is the eight-corner cube.
       EXPECT_EQ(accessors[meshes[0]["primitives"][0]["indices"].get<size_t>()]["componentType"],
                 5125);
       EXPECT_EQ(accessors[meshes[1]["primitives"][0]["indices"].get<size_t>()]["componentType"],
                 5123);
     }},
};

// The parameter is an index into kRules.
class ConversionRuleTest : public ::testing::TestWithParam<size_t> {};

TEST_P(ConversionRuleTest, HoldsInTheWrittenFile) {
  const TRule& rule = kRules[GetParam()];
  // Puts the rule's sentence into every failure message below.
  SCOPED_TRACE(rule.Rule);
  TFolder folder;
  // Files is left empty in rules that need nothing on disk.
  if (rule.Files) rule.Files(folder.Path());
  TConverted converted;
  // Convert's ASSERT leaves only Convert. This stops the test before Check reads a result that was
  // never filled.
  ASSERT_NO_FATAL_FAILURE(Convert(rule.Text(), folder.Path(), rule.Options, converted));
  rule.Check(converted, folder.Path());
}

// The range runs from 0 up to but not including the end, giving one instance per entry, so a new
// entry needs no other change.
INSTANTIATE_TEST_SUITE_P(Rules, ConversionRuleTest, ::testing::Range(size_t{0}, std::size(kRules)));

// ---- What holds for every file --------------------------------------------

TEST(GltfWriterTest, SameInputSameBytesWhateverTheThreads) {
  TFolder folder;
  test::WriteCheckerboard(folder.Path() / "wood.tga", 8, 8);
  std::string text =
      Header() + MaterialList({MaterialBody("wood", "1 1 1", DiffuseMap("wood.tga"))});
  // Twelve squares, each moved along x with its TM origin following it, all sharing one textured
  // material.
  for (int i = 0; i < 12; ++i) {
    TAseObject square = Square();
    square.Name = "square " + std::to_string(i);
    square.Tm[3] = {double(i), 0, 0};
    for (TPoint& v : square.Vertices)
      v[0] += i;
    text += ObjectText(square);
  }
  TASEFile document;
  document.LoadFromText(text);
  TTextureFinder finder;
  const TTextureProvider textures = FileTextureProvider(finder, folder.Path());
  // The default options give the bytes every thread count must match.
  const std::string first = WriteGltf(document, {}, textures).Glb;
  // The same document, finder and provider are reused for every run. Any difference in order or
  // content fails the comparison.
  for (unsigned threads : {1u, 2u, 5u}) {
    TGltfOptions options;
    options.Threads = threads;
    EXPECT_EQ(WriteGltf(document, options, textures).Glb, first) << threads << " threads";
  }
}

TEST(GltfWriterTest, GltfTextNamesItsBufferAndImagesByRelativeUris) {
  TFolder folder;
  test::WriteCheckerboard(folder.Path() / "wood grain.tga", 8, 8);
  TASEFile document;
  document.LoadFromText(
      Header() + MaterialList({MaterialBody("wood", "1 1 1", DiffuseMap("wood grain.tga"))}) +
      ObjectText(Square()));
  TTextureFinder finder;
  TGltfOptions options;
  // Binary off: the JSON text comes in Json and the buffer and images come as separate files.
  options.Binary = false;
  options.FileStem = "my ship";
  const TGltfResult result =
      WriteGltf(document, options, FileTextureProvider(finder, folder.Path()));
  // Nothing goes into Glb in this mode.
  EXPECT_TRUE(result.Glb.empty());
  ASSERT_EQ(result.Files.size(), 2u);
  EXPECT_EQ(result.Files[0].Name, "my ship.bin");
  // The stem, "_", and the texture's name with its space turned to "_". It ends in .png because
  // the TGA is re-encoded.
  EXPECT_EQ(result.Files[1].Name, "my ship_wood_grain.png");
  const TGlb gltf = TGlb::FromText(result.Json, result.Files[0].Bytes);
  EXPECT_EQ(gltf.Problems(), std::vector<std::string>());
  // Spaces in URIs are percent-encoded as %20, while the file names keep them.
  EXPECT_EQ(gltf.Json["buffers"][0]["uri"], "my%20ship.bin");
  EXPECT_EQ(gltf.Json["images"][0]["uri"], "my%20ship_wood_grain.png");
  // The image is reached only through its URI.
  EXPECT_FALSE(gltf.Json["images"][0].contains("bufferView"));
  TImage image;
  std::string why;
  EXPECT_TRUE(DecodeImage(result.Files[1].Bytes, 1 << 20, image, why)) << why;
}

TEST(GltfWriterTest, AnEmptyDocumentGivesASceneWithTheRootOnly) {
  TASEFile document;
  // An empty provider will do, since no texture is asked for.
  const TGltfResult result = WriteGltf(document, {}, {});
  const TGlb glb = TGlb::Parse(result.Glb);
  EXPECT_EQ(glb.Json["nodes"].size(), 1u);
  // No geometry means no buffer at all.
  EXPECT_FALSE(glb.Json.contains("buffers"));
  EXPECT_EQ(glb.Problems(), std::vector<std::string>());
}

TEST(GltfWriterTest, RoughnessFollowsTheShineExponent) {
  // Shine 0 gives exponent 0 and (2 / 2)^(1/4) = 1. Shine 1 gives exponent 128 and (2 /
  // 130)^(1/4).
  EXPECT_EQ(RoughnessFromShine(0), 1);
  EXPECT_NEAR(RoughnessFromShine(1), std::pow(2.0 / 130, 0.25), 1e-7);
  // Negative and NaN shine both give full roughness.
  EXPECT_EQ(RoughnessFromShine(-3), 1);
  EXPECT_EQ(RoughnessFromShine(NAN), 1);
  // More shine gives less roughness.
  EXPECT_LT(RoughnessFromShine(0.5), RoughnessFromShine(0.1));
}

}  // namespace
}  // namespace tessaly
