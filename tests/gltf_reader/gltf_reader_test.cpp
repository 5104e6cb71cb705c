// The glTF reader, one small file built here per rule, read into a document
// and checked; then files that must be refused or read in part.
#include "gltf_reader/gltf_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <numbers>

#include "gltf/gltf_writer.h"
#include "gltf_builder.h"
#include "mesh/mesh_geometry.h"

namespace tessaly {
namespace {

using nlohmann::json;
using test::TGltfBuilder;

// These component types match the builder's switch: 5121 unsigned byte, 5123 unsigned short, 5125
// unsigned int, 5122 signed short; 5126 takes the switch's float default.
constexpr int kUByte = 5121, kUShort = 5123, kUInt = 5125, kFloat = 5126, kShort = 5122;

// A unit square in glTF's XY plane, facing +Z: four corners.
const std::vector<double> kSquare = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};

// Expects no error but still returns the result, so each test goes on to check the document
// itself.
TGltfReadResult Read(const std::string& bytes, TGltfReadOptions options = {}) {
  TGltfReadResult r = ReadGltf(bytes, options);
  EXPECT_EQ(r.Error, "");
  return r;
}

// Matches against "Where: Message" as one text, so a part may name the location, the message or
// both, e.g. "/meshes/0/primitives/0: points and lines are left out".
bool Warned(const TGltfReadResult& r, const std::string& part) {
  for (const TGltfWarning& w : r.Warnings)
    if ((w.Where + ": " + w.Message).find(part) != std::string::npos) return true;
  return false;
}

// Joins every warning, one per line, for a failed expectation's message.
std::string AllWarnings(const TGltfReadResult& r) {
  std::string text;
  for (const TGltfWarning& w : r.Warnings) text += w.Where + ": " + w.Message + "\n";
  return text;
}

// A builder holding one node with a square mesh of the given primitive.
TGltfBuilder SquareFile(json extra = json::object(), json node = json::object()) {
  // Positions become accessor 0 and the indices accessor 1, so the mesh is mesh 0 and the node
  // node 0, a root; extra is merged over the primitive only when it is an object, and its keys
  // such as "mode" or "material" replace or add to the defaults.
  TGltfBuilder b;
  json primitive = {{"attributes", {{"POSITION", b.Accessor(kSquare, "VEC3")}}},
                    {"indices", b.Accessor({0, 1, 2, 0, 2, 3}, "SCALAR", kUShort)}};
  if (extra.is_object()) primitive.update(extra);
  node["mesh"] = b.Mesh({primitive});
  if (!node.contains("name")) node["name"] = "square";
  b.Node(node);
  return b;
}

// GetVertex is given the face's indices, so these are the corners after the reader's vertex
// merging.
std::array<TASEVector3, 3> Corners(const TASEMesh& mesh, const TASEFace& f) {
  return {mesh.VertexList->GetVertex(f.A), mesh.VertexList->GetVertex(f.B),
          mesh.VertexList->GetVertex(f.C)};
}

void ExpectNear(const TASEVector3& v, double x, double y, double z) {
  EXPECT_NEAR(v.X, x, 1e-6);
  EXPECT_NEAR(v.Y, y, 1e-6);
  EXPECT_NEAR(v.Z, z, 1e-6);
}

// The normal a face's winding gives, counter-clockwise seen from its front.
TASEVector3 WindingNormal(const TASEMesh& mesh, const TASEFace& f) {
  const auto c = Corners(mesh, f);
  const double e1[3] = {c[1].X - c[0].X, c[1].Y - c[0].Y, c[1].Z - c[0].Z};
  const double e2[3] = {c[2].X - c[0].X, c[2].Y - c[0].Y, c[2].Z - c[0].Z};
  return {float(e1[1] * e2[2] - e1[2] * e2[1]), float(e1[2] * e2[0] - e1[0] * e2[2]),
          float(e1[0] * e2[1] - e1[1] * e2[0])};
}

// ---- objects ---------------------------------------------------------------

TEST(GltfReaderObjects, NodeWithMeshIsAnObjectInZUpWorldSpace) {
  // A translation of (1, 2, 3) in glTF should appear at (1, -3, 2) in ASE's Z-up world.
  TGltfBuilder b = SquareFile({}, {{"translation", {1, 2, 3}}});
  const TGltfReadResult r = Read(b.Glb());
  ASSERT_EQ(r.Document->GeomObjects.size(), 1u);
  const TASEGeomObject& o = *r.Document->GeomObjects[0];
  EXPECT_EQ(o.NodeName, "square");
  // glTF's (x, y, z) is ASE's (x, -z, y).
  ExpectNear(o.NodeTM->Pos, 1, -3, 2);
  // By the row + 4 k layout, row 3 (the position) sits at elements 3, 7 and 11.
  EXPECT_FLOAT_EQ(o.NodeTM->Matrix[3], 1);
  EXPECT_FLOAT_EQ(o.NodeTM->Matrix[7], -3);
  EXPECT_FLOAT_EQ(o.NodeTM->Matrix[11], 2);
  // The node's Y axis (glTF's up) is ASE's Z.
  EXPECT_FLOAT_EQ(o.NodeTM->Matrix[1 * 1 + 4 * 2], 1);
  const TASEMesh& mesh = *o.Mesh;
  ASSERT_EQ(mesh.FaceList->Faces.size(), 2u);
  ASSERT_EQ(mesh.VertexList->Vertices.size(), 4u);  // the two faces share two corners
  ExpectNear(mesh.VertexList->Vertices[2], 2, -3, 3);  // (1, 1, 0) moved by (1, 2, 3)
  // The square faces glTF's +Z: ASE's -Y, and its winding says so.
  const TASEVector3 n = WindingNormal(mesh, mesh.FaceList->Faces[0]);
  EXPECT_LT(n.Y, 0);
  EXPECT_NEAR(n.X, 0, 1e-6);
  // The stored face normal agrees with the winding: a unit vector along -Y.
  ExpectNear(mesh.Normals->FaceNormals[0], 0, -1, 0);
  // The only comment is the asset's generator text that the builder sets.
  ASSERT_EQ(r.Document->Comments.size(), 1u);
  EXPECT_EQ(r.Document->Comments[0]->Text, "fixture builder");
}

// The TM's parts as 3ds Max writes them. A node turned a quarter about
// glTF's Y and scaled by 2 along its own X: its axes in ASE's world (the turn
// from Y-up included) are X to +Y (twice as long), Y to +Z, Z to +X, a turn
// of 120 degrees about (1, 1, 1), which Max writes with the opposite axis.
TEST(GltfReaderObjects, NodeTmPartsAsMaxWritesThem) {
  // The quaternion (0, h, 0, h), in x, y, z, w order, is a quarter turn about Y, and third
  // normalises the (1, 1, 1) axis.
  const double h = std::sqrt(0.5), third = std::sqrt(1.0 / 3);
  const TGltfReadResult r = Read(SquareFile({}, {{"rotation", {0, h, 0, h}}, {"scale", {2, 1, 1}}}).Glb());
  const TASENodeTM& tm = *r.Document->GeomObjects[0]->NodeTM;
  ExpectNear(tm.RotAxis, -third, -third, -third);
  EXPECT_NEAR(tm.RotAngle, 2 * std::numbers::pi / 3, 1e-6);
  ExpectNear(tm.Scale, 2, 1, 1);
  // Row r is axis r: elements r, 4 + r, 8 + r.
  const double rows[3][3] = {{0, 2, 0}, {0, 0, 1}, {1, 0, 0}};
  for (int row = 0; row < 3; ++row)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(tm.Matrix[size_t(row + 4 * k)], rows[row][k], 1e-6);
}

TEST(GltfReaderObjects, ZUpAndScaleAsTheConverterTakesThem) {
  const std::string glb = SquareFile({}, {{"translation", {1, 2, 3}}}).Glb();
  struct TCase {
    bool ZUp;
    float Scale;
    TASEVector3 Pos;
  };
  // With ZUp the glTF position is kept as (1, 2, 3); otherwise (1, 2, 3) becomes (1, -3, 2), times
  // 2 gives (2, -6, 4), and a scale of -1 is taken as 1.
  for (const TCase& c : {TCase{true, 1, {1, 2, 3}}, TCase{false, 2, {2, -6, 4}},
                         TCase{false, -1, {1, -3, 2}} /* not positive: 1 */}) {
    TGltfReadOptions options;
    options.ZUp = c.ZUp;
    options.Scale = c.Scale;
    const TGltfReadResult r = Read(glb, options);
    SCOPED_TRACE(c.Scale);
    ExpectNear(r.Document->GeomObjects[0]->NodeTM->Pos, c.Pos.X, c.Pos.Y, c.Pos.Z);
  }
}

// Node indices run inner 0, middle 1, root 2, unnamed 3, so the unnamed node becomes "Node 3"; the
// empty root becomes a helper, and geom objects come parent first.
TEST(GltfReaderObjects, HierarchyNamesAndHelpers) {
  TGltfBuilder b;
  const int mesh =
      b.Mesh({{{"attributes", {{"POSITION", b.Accessor({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")}}}}});
  // root (empty) -> "part" (mesh, moved by 5 in x) -> "part" (mesh, moved by 1 in y)
  const int inner = b.Node({{"name", "part"}, {"mesh", mesh}, {"translation", {0, 1, 0}}}, false);
  const int middle =
      b.Node({{"name", "part"}, {"mesh", mesh}, {"translation", {5, 0, 0}}, {"children", {inner}}},
             false);
  b.Node({{"name", "root"}, {"children", {middle}}});
  b.Node({{"mesh", mesh}});  // unnamed: the mesh's name, else the node's number
  const TGltfReadResult r = Read(b.Glb());
  const TASEFile& d = *r.Document;
  ASSERT_EQ(d.HelperObjects.size(), 1u);
  EXPECT_EQ(d.HelperObjects[0]->NodeName, "root");
  ASSERT_EQ(d.GeomObjects.size(), 3u);
  EXPECT_EQ(d.GeomObjects[0]->NodeName, "part");
  EXPECT_EQ(d.GeomObjects[0]->NodeParent, "root");
  // The second node named "part" gets ".001" appended so names stay unique.
  EXPECT_EQ(d.GeomObjects[1]->NodeName, "part.001");
  EXPECT_EQ(d.GeomObjects[1]->NodeParent, "part");
  EXPECT_EQ(d.GeomObjects[2]->NodeName, "Node 3");
  EXPECT_EQ(d.GeomObjects[2]->NodeParent, "");
  // The inner one's vertices carry both translations: (0,0,0) + (5,1,0).
  ExpectNear(d.GeomObjects[1]->Mesh->VertexList->Vertices[0], 5, 0, 1);
  ExpectNear(d.GeomObjects[1]->NodeTM->Pos, 5, 0, 1);
}

TEST(GltfReaderObjects, MirroredNodeKeepsItsFacesFront) {
  // A node that mirrors X: glTF's front faces are counter-clockwise in the
  // mesh's frame, so clockwise in the world; ASE's must be counter-clockwise
  // in the world, facing where the normals point.
  TGltfBuilder b;
  // Every normal is glTF's +Z, which points the same way as the square's counter-clockwise winding
  // before the mirror.
  const int mesh = b.Mesh({{{"attributes",
                             {{"POSITION", b.Accessor(kSquare, "VEC3")},
                              {"NORMAL", b.Accessor({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")}}},
                            {"indices", b.Accessor({0, 1, 2, 0, 2, 3}, "SCALAR", kUShort)}}});
  b.Node({{"name", "mirrored"}, {"mesh", mesh}, {"scale", {-1, 1, 1}}});
  const TGltfReadResult r = Read(b.Glb());
  const TASEGeomObject& o = *r.Document->GeomObjects[0];
  // A negative product of the three scales is how the TM shows the mirror.
  EXPECT_LT(o.NodeTM->Scale.Z * o.NodeTM->Scale.X * o.NodeTM->Scale.Y, 0);
  for (const TASEFace& f : o.Mesh->FaceList->Faces) {
    const TASEVector3 winding = WindingNormal(*o.Mesh, f);
    const TASEVector3 normal = o.Mesh->Normals->VertexNormals[size_t(f.A)];
    // A positive dot product means the winding normal and the vertex normal point to the same
    // side.
    EXPECT_GT(winding.X * normal.X + winding.Y * normal.Y + winding.Z * normal.Z, 0);
    EXPECT_LT(normal.Y, 0);  // glTF's +Z stays the normal's side: ASE's -Y
  }
}

// ---- faces -----------------------------------------------------------------

TEST(GltfReaderFaces, EveryTriangleModeAndIndexTypeGivesTheSameSquare) {
  struct TCase {
    const char* Name;
    int Mode;
    std::vector<double> Indices;  // empty: not indexed
    int IndexType;
    std::vector<double> Positions;
  };
  // The two triangles (0, 1, 2) and (0, 2, 3) are written corner by corner: 6 positions that the
  // reader must merge into 4 vertices.
  const std::vector<double> unrolled = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
  const std::vector<TCase> cases = {
      {"triangles u8", 4, {0, 1, 2, 0, 2, 3}, kUByte, kSquare},
      {"triangles u16", 4, {0, 1, 2, 0, 2, 3}, kUShort, kSquare},
      {"triangles u32", 4, {0, 1, 2, 0, 2, 3}, kUInt, kSquare},
      {"triangles unindexed", 4, {}, 0, unrolled},
      {"strip", 5, {1, 2, 0, 3}, kUShort, kSquare},
      {"strip unindexed", 5, {}, 0, {1, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0}},
      {"fan", 6, {0, 1, 2, 3}, kUByte, kSquare},
      {"fan unindexed", 6, {}, 0, kSquare},
  };
  // The index type is only used when there are indices; the unindexed cases pass 0.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGltfBuilder b;
    json primitive = {{"attributes", {{"POSITION", b.Accessor(c.Positions, "VEC3")}}},
                      {"mode", c.Mode}};
    if (!c.Indices.empty()) primitive["indices"] = b.Accessor(c.Indices, "SCALAR", c.IndexType);
    b.Node({{"mesh", b.Mesh({primitive})}});
    const TGltfReadResult r = Read(b.Glb());
    const TASEMesh& mesh = *r.Document->GeomObjects[0]->Mesh;
    ASSERT_EQ(mesh.FaceList->Faces.size(), 2u);
    EXPECT_EQ(mesh.VertexList->Vertices.size(), 4u);
    double area = 0;
    for (const TASEFace& f : mesh.FaceList->Faces) {
      const TASEVector3 n = WindingNormal(mesh, f);
      EXPECT_LT(n.Y, 0) << "every face turned to the square's front";
      // Each face's area is half its winding normal's length, which here is all along Y, so the
      // two halves must sum to the unit square's 1.
      area += std::fabs(n.Y) / 2;
    }
    EXPECT_NEAR(area, 1, 1e-6);
    EXPECT_TRUE(r.Warnings.empty()) << AllWarnings(r);
  }
}

TEST(GltfReaderFaces, PointsAndLinesAreLeftOutWithAWarning) {
  // These are glTF's point and line modes, 0 to 3; the object stays but gets no faces.
  for (int mode : {0, 1, 2, 3}) {
    TGltfBuilder b = SquareFile({{"mode", mode}});
    const TGltfReadResult r = Read(b.Glb());
    EXPECT_EQ(r.Document->GeomObjects[0]->Mesh->FaceList->Faces.size(), 0u);
    EXPECT_TRUE(Warned(r, "/meshes/0/primitives/0: points and lines are left out")) << AllWarnings(r);
  }
}

TEST(GltfReaderFaces, QuantizedPositionsAreRead) {
  TGltfBuilder b;
  // Normalised signed shorts: 32767 reads as 1.0, so vertex 1 is glTF (1, 0, 0), which is the same
  // point in ASE.
  const int positions = b.Accessor({0, 0, 0, 32767, 0, 0, 0, 32767, 0}, "VEC3", kShort, true);
  b.Node({{"mesh", b.Mesh({{{"attributes", {{"POSITION", positions}}}}})}});
  const TGltfReadResult r = Read(b.Glb());
  ExpectNear(r.Document->GeomObjects[0]->Mesh->VertexList->Vertices[1], 1, 0, 0);
}

// ---- materials and textures -------------------------------------------------

TEST(GltfReaderMaterials, FactorsBecomeAseValues) {
  TGltfBuilder b = SquareFile({{"material", 0}});
  // A base colour of 0.21404114 in linear light is 0.5 on screen. An alpha of 0.25 under BLEND
  // gives a transparency of 0.75, and the roughness is made by the writer's own function so that
  // shine reads back as 0.25.
  b.Json["materials"] = {{{"name", "paint"},
                          {"pbrMetallicRoughness",
                           {{"baseColorFactor", {0.21404114, 1, 0, 0.25}},
                            {"roughnessFactor", RoughnessFromShine(0.25f)}}},
                          {"alphaMode", "BLEND"},
                          {"doubleSided", true}}};
  const TGltfReadResult r = Read(b.Glb());
  const TASEMaterial& m = *r.Document->MaterialList->GetMaterial(0);
  EXPECT_EQ(m.Name, "paint");
  EXPECT_NEAR(m.Diffuse.R, 0.5, 1e-5);  // linear 0.214 is display 0.5
  EXPECT_NEAR(m.Diffuse.G, 1, 1e-6);
  EXPECT_NEAR(m.Diffuse.B, 0, 1e-6);
  EXPECT_NEAR(m.Transparency, 0.75, 1e-6);
  EXPECT_NEAR(m.Shine, 0.25, 1e-5);
  EXPECT_TRUE(m.TwoSided);
  EXPECT_EQ(r.Document->GeomObjects[0]->MaterialRef, 0);
}

TEST(GltfReaderMaterials, ShineIsTheInverseOfTheWritersRoughness) {
  // Shine to roughness and back must round-trip across the whole 0 to 1 range.
  for (float shine : {0.0f, 0.05f, 0.25f, 0.5f, 1.0f})
    EXPECT_NEAR(ShineFromRoughness(RoughnessFromShine(shine)), shine, 1e-5);
  // The ends: a roughness of 0 gives full shine, and NaN gives none.
  EXPECT_EQ(ShineFromRoughness(0), 1);
  EXPECT_EQ(ShineFromRoughness(std::numeric_limits<float>::quiet_NaN()), 0);
}

TEST(GltfReaderMaterials, OpaqueAlphaIsNoTransparency) {
  TGltfBuilder b = SquareFile({{"material", 0}});
  // No alphaMode means glTF's opaque default, so the 0.5 alpha adds no transparency.
  b.Json["materials"] = {{{"pbrMetallicRoughness", {{"baseColorFactor", {1, 1, 1, 0.5}}}}}};
  const TGltfReadResult r = Read(b.Glb());
  EXPECT_EQ(r.Document->MaterialList->GetMaterial(0)->Transparency, 0);
  EXPECT_FALSE(r.Document->MaterialList->GetMaterial(0)->TwoSided);
  // An unnamed material 0 is named by its 1-based number.
  EXPECT_EQ(r.Document->MaterialList->GetMaterial(0)->Name, "Material #1");
}

TEST(GltfReaderMaterials, SeveralMaterialsInOneMeshAreAMultiSubMaterial) {
  TGltfBuilder b;
  const int positions = b.Accessor(kSquare, "VEC3");
  // The first and third primitives share the same index accessor, yet each primitive must still
  // give its own face.
  const int first = b.Accessor({0, 1, 2}, "SCALAR", kUShort);
  const int second = b.Accessor({0, 2, 3}, "SCALAR", kUShort);
  // Primitive order is material 1, material 0, then none, so the sub-materials follow that order
  // and not the file's material order.
  b.Node({{"mesh", b.Mesh({{{"attributes", {{"POSITION", positions}}}, {"indices", first}, {"material", 1}},
                            {{"attributes", {{"POSITION", positions}}}, {"indices", second}, {"material", 0}},
                            {{"attributes", {{"POSITION", positions}}}, {"indices", first}}})}});
  b.Json["materials"] = {{{"name", "a"}}, {{"name", "b"}}};
  const TGltfReadResult r = Read(b.Glb());
  const TASEFile& d = *r.Document;
  // a, b, the default material, then the multi.
  ASSERT_EQ(d.MaterialList->Materials.size(), 4u);
  // The primitive without a material adds a "Default" material after the file's two.
  EXPECT_EQ(d.MaterialList->Materials[2]->Name, "Default");
  const TASEGeomObject& o = *d.GeomObjects[0];
  ASSERT_EQ(o.MaterialRef, 3);
  const TASEMaterial& multi = *d.MaterialList->Materials[3];
  ASSERT_EQ(multi.SubMaterials.size(), 3u);
  EXPECT_EQ(multi.SubMaterials[0]->Name, "b");
  EXPECT_EQ(multi.SubMaterials[1]->Name, "a");
  EXPECT_EQ(multi.SubMaterials[2]->Name, "Default");
  const auto& faces = o.Mesh->FaceList->Faces;
  ASSERT_EQ(faces.size(), 3u);
  EXPECT_EQ(faces[0].MaterialID, 0);
  EXPECT_EQ(faces[1].MaterialID, 1);
  EXPECT_EQ(faces[2].MaterialID, 2);
  // FaceMaterial looks up each face's ID in the object's multi-material and must give the
  // sub-material of the face's own primitive.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(FaceMaterial(d.MaterialList->GetMaterial(o.MaterialRef), faces[i].MaterialID)->Name,
              multi.SubMaterials[i]->Name);
}

TEST(GltfReaderTextures, ExternalAndEmbeddedImagesBecomeBitmaps) {
  TGltfBuilder b = SquareFile({{"material", 0}});
  b.Json["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}},
                         {{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 1}}}}}}};
  b.Json["textures"] = {{{"source", 0}}, {{"source", 1}}};
  // One image named by a URI, one in the buffer (PNG's signature and a bit).
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  while (b.Bin.size() % 4 != 0) b.Bin += '\0';
  b.Json["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", b.Bin.size()}, {"byteLength", png.size()}});
  b.Bin += png;
  b.Json["images"] = {{{"uri", "maps/wood%20grain.jpg"}},
                      {{"bufferView", b.Json["bufferViews"].size() - 1},
                       {"mimeType", "image/png"},
                       {"name", "my/skin"}}};
  TGltfReadOptions options;
  options.ImageFolder = "ship_images";
  // A URI image keeps its path, with %20 decoded, and is prefixed by ImageBase. An embedded image
  // is named from its "name", with "/" turned to "_" and an extension from its mimeType, inside
  // ImageFolder.
  options.ImageBase = "../models/";
  const TGltfReadResult r = Read(b.Glb(), options);
  const TASEMaterialList& list = *r.Document->MaterialList;
  ASSERT_TRUE(list.GetMaterial(0)->Maps[kMapDiffuse]);
  EXPECT_EQ(list.GetMaterial(0)->Maps[kMapDiffuse]->Bitmap, "../models/maps/wood grain.jpg");
  ASSERT_TRUE(list.GetMaterial(1)->Maps[kMapDiffuse]);
  EXPECT_EQ(list.GetMaterial(1)->Maps[kMapDiffuse]->Bitmap, "ship_images/my_skin.png");
  // Only the embedded image's bytes are returned; the URI image is just referred to.
  ASSERT_EQ(r.Images.size(), 1u);
  EXPECT_EQ(r.Images[0].Name, "ship_images/my_skin.png");
  EXPECT_EQ(r.Images[0].Bytes, png);
}

// KHR_texture_transform: where the map's offsets, tiling and angle can
// state it, there; else in the texture vertices. Either way file mode's
// coordinates (MapTexCoord) land where glTF's transform puts them.
TEST(GltfReaderTextures, TextureTransformAsTheMapOrBakedIn) {
  struct TCase {
    const char* Name;
    json Transform;
    bool Baked;
  };
  // A turn with equal tiling in U and V fits the map's own settings, while a turn with unequal
  // tiling does not and is baked into the texture vertices.
  const std::vector<TCase> cases = {
      {"offset and tiling", {{"offset", {0.25, -0.5}}, {"scale", {2, 3}}}, false},
      {"turn with even tiling", {{"offset", {0.1, 0.2}}, {"rotation", 0.7}, {"scale", {2, 2}}}, false},
      {"turn with uneven tiling", {{"offset", {0.1, 0.2}}, {"rotation", 0.7}, {"scale", {2, 3}}}, true},
  };
  // The uv of each corner equals the square's glTF (x, y), so a corner's position tells which uv
  // it had.
  const std::vector<double> uv = {0, 0, 1, 0, 1, 1, 0, 1};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGltfBuilder b;
    b.Node({{"mesh", b.Mesh({{{"attributes",
                               {{"POSITION", b.Accessor(kSquare, "VEC3")},
                                {"TEXCOORD_0", b.Accessor(uv, "VEC2")}}},
                              {"indices", b.Accessor({0, 1, 2, 0, 2, 3}, "SCALAR", kUShort)},
                              {"material", 0}}})}});
    b.Json["materials"] = {{{"pbrMetallicRoughness",
                             {{"baseColorTexture",
                               {{"index", 0}, {"extensions", {{"KHR_texture_transform", c.Transform}}}}}}}}};
    b.Json["textures"] = {{{"source", 0}}};
    b.Json["images"] = {{{"uri", "a.png"}}};
    const TGltfReadResult r = Read(b.Glb());
    const TASEMesh& mesh = *r.Document->GeomObjects[0]->Mesh;
    const TASEMap& map = *r.Document->MaterialList->GetMaterial(0)->Maps[kMapDiffuse];
    // An identity map transform means the transform went into the texture vertices.
    EXPECT_EQ(MapTransformOf(map).IsIdentity(), c.Baked);
    // glTF's sampled point: offset + R S uv, with R = [[cos, sin], [-sin, cos]].
    const double rotation = c.Transform.value("rotation", 0.0);
    const double su = c.Transform["scale"][0], sv = c.Transform["scale"][1];
    const double ou = c.Transform["offset"][0], ov = c.Transform["offset"][1];
    const auto& faces = mesh.FaceList->Faces;
    const auto& tfaces = mesh.TFaceList->TFaces;
    ASSERT_EQ(tfaces.size(), faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
      const int32_t corners[3] = {faces[f].A, faces[f].B, faces[f].C};
      const int32_t tcorners[3] = {tfaces[f].A, tfaces[f].B, tfaces[f].C};
      for (int k = 0; k < 3; ++k) {
        // Which glTF vertex this corner is: by its position.
        const TASEVector3 p = mesh.VertexList->Vertices[size_t(corners[k])];
        const double u = p.X, v = p.Z;  // the square's (x, y) are its uv here
        const double gu = ou + std::cos(rotation) * su * u + std::sin(rotation) * sv * v;
        const double gv = ov - std::sin(rotation) * su * u + std::cos(rotation) * sv * v;
        const TASEVector3 t = mesh.TVertexList->TVertices[size_t(tcorners[k])];
        // MapTexCoord applies the map's offsets, tiling and angle. For the first case, uv (1, 1)
        // gives gu = 0.25 + 2 = 2.25 and gv = -0.5 + 3 = 2.5, so the expected drawn point is
        // (2.25, -1.5), with V flipped.
        const auto drawn = MapTexCoord(map, t.X, t.Y);
        EXPECT_NEAR(drawn[0], gu, 1e-5);
        EXPECT_NEAR(drawn[1], 1 - gv, 1e-5);
      }
    }
  }
}

// ---- normals, smoothing, texture coordinates, colours -------------------------

// Corners written as glTF with the given normals and read back; the mesh
// layer's normals from the read smoothing groups against the file's.
double WorstAngleDegrees(const TASEMesh& mesh, const std::vector<TASEVector3>& expected) {
  // CornerNormals gives three normals per face, in face order, from the smoothing groups; the
  // expected list comes in the same order from CornersAsGltf.
  const std::vector<TASEVector3> rebuilt = CornerNormals(mesh, true);
  double worst = 0;
  for (size_t i = 0; i < rebuilt.size(); ++i) {
    const double dot = rebuilt[i].X * expected[i].X + rebuilt[i].Y * expected[i].Y +
                       rebuilt[i].Z * expected[i].Z;
    // Rounding can push a dot product of unit vectors just past 1, where acos would give NaN, so
    // the value is clamped first.
    worst = std::max(worst, std::acos(std::clamp(dot, -1.0, 1.0)) * 180 / std::numbers::pi);
  }
  return worst;
}

// An ASE mesh of a closed cylinder of `sides` sides: the side faces in
// `sideGroups`, the caps in their own groups (or none).
std::unique_ptr<TASEMesh> Cylinder(int sides, uint32_t sideGroups, uint32_t topGroups,
                                   uint32_t bottomGroups) {
  auto mesh = std::make_unique<TASEMesh>();
  mesh->VertexList = std::make_unique<TASEMeshVertexList>();
  mesh->FaceList = std::make_unique<TASEMeshFaceList>();
  // Vertices are the bottom ring 0 to sides - 1, then the top ring at z = 2, then the bottom
  // centre (2 * sides) and the top centre (2 * sides + 1).
  auto& v = mesh->VertexList->Vertices;
  for (int z = 0; z < 2; ++z)
    for (int i = 0; i < sides; ++i)
      v.push_back({float(std::cos(2 * std::numbers::pi * i / sides)), float(std::sin(2 * std::numbers::pi * i / sides)),
                   float(z * 2)});
  v.push_back({0, 0, 0});
  v.push_back({0, 0, 2});
  auto face = [&](int a, int b, int c, uint32_t groups) {
    TASEFace f;
    f.A = a;
    f.B = b;
    f.C = c;
    f.SmoothingGroups = groups;
    mesh->FaceList->Faces.push_back(f);
  };
  // Each side adds four faces: two side triangles, a bottom one wound (centre, j, i) to face down
  // and a top one wound (centre, i, j) to face up. With 12 sides that is 48 faces on 26 vertices.
  for (int i = 0; i < sides; ++i) {
    const int j = (i + 1) % sides;
    face(i, j, sides + j, sideGroups);
    face(i, sides + j, sides + i, sideGroups);
    face(2 * sides, j, i, bottomGroups);
    face(2 * sides + 1, sides + i, sides + j, topGroups);
  }
  return mesh;
}

// The mesh's corners as a glTF file (Z-up kept), each face's corners with
// the normals the mesh layer gives them.
std::string CornersAsGltf(const TASEMesh& mesh, std::vector<TASEVector3>& normals) {
  // normals is filled for the caller, who compares the read result against it.
  normals = CornerNormals(mesh, true);
  std::vector<double> positions, normalValues;
  // Unindexed on purpose: each face writes its own three corners, so a corner can carry a
  // different normal in each face it belongs to.
  for (size_t f = 0; f < mesh.FaceList->Faces.size(); ++f) {
    const TASEFace& face = mesh.FaceList->Faces[f];
    for (int32_t v : {face.A, face.B, face.C}) {
      const TASEVector3 p = mesh.VertexList->Vertices[size_t(v)];
      positions.insert(positions.end(), {p.X, p.Y, p.Z});
    }
    for (size_t k = 0; k < 3; ++k) {
      const TASEVector3 n = normals[3 * f + k];
      normalValues.insert(normalValues.end(), {n.X, n.Y, n.Z});
    }
  }
  TGltfBuilder b;
  b.Node({{"mesh", b.Mesh({{{"attributes",
                             {{"POSITION", b.Accessor(positions, "VEC3")},
                              {"NORMAL", b.Accessor(normalValues, "VEC3")}}}}})}});
  return b.Glb();
}

TEST(GltfReaderSmoothing, RebuiltNormalsShadeAsTheFilesNormals) {
  struct TCase {
    const char* Name;
    uint32_t Side, Top, Bottom;
  };
  // Group values are bit masks. 0 is no group, and in the last case the sides' 3 shares a bit with
  // both the top's 1 and the bottom's 2.
  for (const TCase& c : {TCase{"flat everywhere", 0, 0, 0},
                         TCase{"smooth sides, flat caps", 1, 0, 0},
                         TCase{"smooth sides, smooth caps apart", 1, 2, 4},
                         TCase{"one group everywhere", 1, 1, 1},
                         TCase{"overlapping groups", 3, 1, 2}}) {
    SCOPED_TRACE(c.Name);
    const auto source = Cylinder(12, c.Side, c.Top, c.Bottom);
    std::vector<TASEVector3> normals;
    TGltfReadOptions options;
    // ZUp keeps the cylinder's Z-up coordinates as they are, so the read corners line up with the
    // source's normals.
    options.ZUp = true;
    const TGltfReadResult r = Read(CornersAsGltf(*source, normals), options);
    const TASEMesh& mesh = *r.Document->GeomObjects[0]->Mesh;
    ASSERT_EQ(mesh.FaceList->Faces.size(), source->FaceList->Faces.size());
    // Rebuilding normals from the groups the reader found must come within a degree of every
    // normal in the file.
    EXPECT_LT(WorstAngleDegrees(mesh, normals), 1.0);
    // The two smoothing fields must agree on whether a face is in any group.
    for (const TASEFace& f : mesh.FaceList->Faces)
      EXPECT_EQ(f.Smoothing == 0, f.SmoothingGroups == 0);
  }
}

TEST(GltfReaderSmoothing, FacesWithoutSmoothNeighboursAreInNoGroup) {
  // A tetrahedron's faces meet at hard edges everywhere.
  TGltfBuilder b;
  // 36 values are 12 corners, written corner by corner as the tetrahedron's 4 triangles.
  const std::vector<double> p = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0,
                                 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  b.Node({{"mesh", b.Mesh({{{"attributes", {{"POSITION", b.Accessor(p, "VEC3")}}}}})}});
  const TGltfReadResult r = Read(b.Glb());
  for (const TASEFace& f : r.Document->GeomObjects[0]->Mesh->FaceList->Faces)
    EXPECT_EQ(f.SmoothingGroups, 0u);
}

TEST(GltfReaderAttributes, TexCoordsColoursAndSecondChannel) {
  TGltfBuilder b;
  // COLOR_0 as VEC4 with 10 values gets a count of 10 / 4 = 2 in the builder, one short of the
  // three vertices.
  b.Node({{"mesh",
           b.Mesh({{{"attributes",
                     {{"POSITION", b.Accessor({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")},
                      {"TEXCOORD_0", b.Accessor({0.25, 0.125, 1, 0, 0, 1}, "VEC2")},
                      {"TEXCOORD_1", b.Accessor({255, 0, 0, 255, 128, 128}, "VEC2", kUByte, true)},
                      {"COLOR_0", b.Accessor({0.21404114, 0, 1, 1, 1, 1, 0, 0, 0, 0.5}, "VEC4")}}}}}) }});
  // A COLOR_0 of two elements for three vertices is left out.
  const TGltfReadResult bad = Read(b.Glb());
  EXPECT_TRUE(Warned(bad, "COLOR_0")) << AllWarnings(bad);
  EXPECT_EQ(bad.Document->GeomObjects[0]->Mesh->CVertexList, nullptr);

  // The same mesh with a VEC3 colour of 9 values, 3 colours, reads without a warning.
  TGltfBuilder g;
  g.Node({{"mesh",
           g.Mesh({{{"attributes",
                     {{"POSITION", g.Accessor({0, 0, 0, 1, 0, 0, 0, 1, 0}, "VEC3")},
                      {"TEXCOORD_0", g.Accessor({0.25, 0.125, 1, 0, 0, 1}, "VEC2")},
                      {"TEXCOORD_1", g.Accessor({255, 0, 0, 255, 128, 128}, "VEC2", kUByte, true)},
                      {"COLOR_0", g.Accessor({0.21404114, 0, 1, 1, 1, 1, 0, 0, 0}, "VEC3")}}}}})}});
  const TGltfReadResult r = Read(g.Glb());
  EXPECT_TRUE(r.Warnings.empty()) << AllWarnings(r);
  const TASEMesh& mesh = *r.Document->GeomObjects[0]->Mesh;
  const TASEFace& f = mesh.FaceList->Faces[0];
  ExpectNear(mesh.VertexList->GetVertex(f.A), 0, 0, 0);
  const TASEFaceIndices t = mesh.TFaceList->TFaces[0];
  // The first vertex's uv (0.25, 0.125) comes back with V as 1 - 0.125.
  ExpectNear(mesh.TVertexList->TVertices[size_t(t.A)], 0.25, 0.875, 0);  // V flipped back
  const TASEMapChannel* second = mesh.GetMapChannel(2);
  ASSERT_NE(second, nullptr);
  const TASEFaceIndices t2 = second->TFaceList->TFaces[0];
  // TEXCOORD_1 is normalised unsigned bytes: vertex 0's (255, 0) becomes (1, 0), then (1, 1) after
  // the V flip. Vertex 2's (128, 128) becomes 128/255 and 1 - 128/255.
  ExpectNear(second->TVertexList->TVertices[size_t(t2.A)], 1, 1, 0);
  ExpectNear(second->TVertexList->TVertices[size_t(t2.C)], 128 / 255.0, 1 - 128 / 255.0, 0);
  // TEXCOORD_0 fills channel 1, and TEXCOORD_1 goes to channel 2.
  ASSERT_NE(mesh.GetMapChannel(1), nullptr);
  const TASEFaceIndices c = mesh.CFaceList->CFaces[0];
  const TASEColor colour = mesh.CVertexList->CVertices[size_t(c.A)];
  EXPECT_NEAR(colour.R, 0.5, 1e-5);
  EXPECT_NEAR(colour.G, 0, 1e-6);
  EXPECT_NEAR(colour.B, 1, 1e-6);
}

// ---- cameras and lights ------------------------------------------------------

TEST(GltfReaderNodes, CamerasAndPunctualLights) {
  TGltfBuilder b;
  b.Json["cameras"] = {{{"type", "perspective"},
                        {"perspective", {{"yfov", 0.5}, {"aspectRatio", 2.0}, {"znear", 0.5}, {"zfar", 90}}}}};
  b.Json["extensionsUsed"] = {"KHR_lights_punctual"};
  b.Json["extensions"]["KHR_lights_punctual"]["lights"] = {
      {{"type", "spot"}, {"color", {0.21404114, 1, 1}}, {"intensity", 3}, {"spot", {{"innerConeAngle", 0.25}, {"outerConeAngle", 0.5}}}},
      {{"type", "directional"}},
      {{"type", "point"}}};
  b.Node({{"name", "eye"}, {"camera", 0}});
  for (int i = 0; i < 3; ++i)
    b.Node({{"name", "lamp"}, {"extensions", {{"KHR_lights_punctual", {{"light", i}}}}}});
  const TGltfReadResult r = Read(b.Glb());
  const TASEFile& d = *r.Document;
  ASSERT_EQ(d.CameraObjects.size(), 1u);
  // glTF's vertical FOV of 0.5 with an aspect ratio of 2 gives a horizontal FOV of 2 *
  // atan(tan(0.25) * 2), about 0.945 radians.
  EXPECT_NEAR(d.CameraObjects[0]->Settings->FOV, 2 * std::atan(std::tan(0.25) * 2), 1e-6);
  EXPECT_FLOAT_EQ(d.CameraObjects[0]->Settings->Near, 0.5);
  EXPECT_FLOAT_EQ(d.CameraObjects[0]->Settings->Far, 90);
  ASSERT_EQ(d.LightObjects.size(), 3u);
  EXPECT_EQ(d.LightObjects[0]->Type, "Free");
  // The cone angles are half angles in radians: the inner 0.25 gives a full hotspot of 0.5 rad
  // (about 28.6 degrees), and the outer 0.5 gives a falloff of 1 rad (about 57.3 degrees).
  EXPECT_NEAR(d.LightObjects[0]->Settings->Hotspot, 0.5 * 180 / std::numbers::pi, 1e-4);
  EXPECT_NEAR(d.LightObjects[0]->Settings->Falloff, 1.0 * 180 / std::numbers::pi, 1e-4);
  EXPECT_NEAR(d.LightObjects[0]->Settings->Color.R, 0.5, 1e-5);
  EXPECT_FLOAT_EQ(d.LightObjects[0]->Settings->Intensity, 3);
  EXPECT_EQ(d.LightObjects[1]->Type, "Directional");
  EXPECT_EQ(d.LightObjects[2]->Type, "Omni");
  // The three lamps named "lamp" become lamp, lamp.001 and lamp.002.
  EXPECT_EQ(d.LightObjects[2]->NodeName, "lamp.002");
}

// ---- what ASE cannot hold, and what is refused --------------------------------

TEST(GltfReaderLimits, WhatAseCannotHoldIsWrittenWithOneWarningEach) {
  struct TCase {
    const char* Name;
    std::function<void(TGltfBuilder&)> Change;
    const char* Warning;
  };
  const std::vector<TCase> cases = {
      {"animation", [](TGltfBuilder& b) {
         b.Json["animations"] = {{{"channels", json::array()}, {"samplers", json::array()}}};
       }, "animation is not written yet"},
      {"two scenes", [](TGltfBuilder& b) {
         b.Json["scenes"].push_back({{"nodes", json::array()}});
       }, "only scene 0 is written"},
      {"morph targets", [](TGltfBuilder& b) {
         b.Json["meshes"][0]["primitives"][0]["targets"] = {{{"POSITION", 0}}};
       }, "morph targets are not kept"},
      {"skin", [](TGltfBuilder& b) {
         // A MAT4 of 16 values is one matrix in the builder, an identity inverse bind matrix for
         // joint 0.
         const int matrices = b.Accessor({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, "MAT4");
         b.Json["skins"] = {{{"joints", {0}}, {"inverseBindMatrices", matrices}}};
         b.Json["nodes"][0]["skin"] = 0;
       }, "skinned meshes are written in their rest pose"},
      {"another light extension", [](TGltfBuilder& b) {
         b.Json["extensionsUsed"] = {"EXT_lights_image_based"};
       }, "EXT_lights_image_based is not read"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGltfBuilder b = SquareFile();
    // Two nodes now use mesh 0, so a per-mesh feature such as morph targets must still warn only
    // once.
    b.Node({{"mesh", 0}});  // a second user of the same mesh: still one warning
    c.Change(b);
    const TGltfReadResult r = Read(b.Glb());
    // Exactly one warning per feature, and both nodes are still written as geom objects.
    EXPECT_EQ(r.Warnings.size(), 1u) << AllWarnings(r);
    EXPECT_TRUE(Warned(r, c.Warning)) << AllWarnings(r);
    EXPECT_EQ(r.Document->GeomObjects.size(), 2u);
  }
}

TEST(GltfReaderLimits, CompressedAndUnknownRequiredExtensionsAreRefusedByName) {
  for (const char* name : {"KHR_draco_mesh_compression", "EXT_meshopt_compression", "EXT_made_up"}) {
    TGltfBuilder b = SquareFile();
    b.Json["extensionsUsed"] = {name};
    b.Json["extensionsRequired"] = {name};
    TGltfReadOptions options;
    options.SourceName = "in.glb";
    // ReadGltf is called directly so that an error does not fail the test through Read.
    const TGltfReadResult r = ReadGltf(b.Glb(), options);
    EXPECT_EQ(r.Document, nullptr);
    // The error starts with SourceName, then names the extension that was refused.
    EXPECT_TRUE(r.Error.starts_with("in.glb: ")) << r.Error;
    EXPECT_NE(r.Error.find(name), std::string::npos) << r.Error;
  }
  // Required but known: read.
  TGltfBuilder b = SquareFile();
  // The chained assignment sets both lists; this extension is one the reader knows, so requiring
  // it is not refused.
  b.Json["extensionsUsed"] = b.Json["extensionsRequired"] = {"KHR_mesh_quantization"};
  EXPECT_EQ(ReadGltf(b.Glb(), {}).Error, "");
}

// ---- bad input -----------------------------------------------------------------

TEST(GltfReaderBadInput, RefusedWithTheFileNameOrReadInPart) {
  struct TCase {
    const char* Name;
    std::function<std::string()> File;
    const char* Error;    // part of the error; nullptr: read
    const char* Warning;  // with a document: part of a warning
  };
  // Builds the square file, lets the case change its JSON or binary, then frames it as a GLB.
  auto square = [](std::function<void(TGltfBuilder&)> change) {
    TGltfBuilder b = SquareFile();
    change(b);
    return b.Glb();
  };
  // A case with Error must be refused, and one with Warning must be read with that warning.
  const std::vector<TCase> cases = {
      {"empty", [] { return std::string(); }, "bad glTF file", nullptr},
      {"truncated GLB", [&] { std::string g = SquareFile().Glb(); return g.substr(0, g.size() / 2); },
       "bad GLB file", nullptr},
      {"GLB header only", [] { return std::string("glTF\2\0\0\0", 8); }, "ends inside its header", nullptr},
      {"bad JSON", [] { return std::string("{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [}"); },
       "bad glTF file", nullptr},
      {"deep JSON", [] { return "{\"asset\":{\"version\":\"2.0\"},\"extras\":" + std::string(100000, '[') +
                                std::string(100000, ']') + "}"; },
       "nests deeper", nullptr},
      {"accessor past its view", [&] { return square([](TGltfBuilder& b) { b.Json["accessors"][0]["count"] = 40; }); },
       nullptr, "/meshes/0/primitives/0: POSITION: accessor 0: its elements reach past the end"},
      {"view past its buffer", [&] { return square([](TGltfBuilder& b) { b.Json["bufferViews"][0]["byteLength"] = 4000; }); },
       nullptr, "reaches past the end of its buffer"},
      {"huge count without a view", [&] { return square([](TGltfBuilder& b) {
         b.Json["accessors"][0].erase("bufferView");
         // Without a view, an accessor reads as zeros, but 4000000000 elements is more than the
         // buffers could hold.
         b.Json["accessors"][0]["count"] = 4000000000u; }); },
       nullptr, "more elements than the buffers could fill"},
      {"index outside the vertices", [&] { return square([](TGltfBuilder& b) {
         // Index 9 is past the square's 4 vertices, so only the second triangle is left out.
         const int indices = b.Accessor({0, 1, 2, 0, 2, 9}, "SCALAR", kUShort);
         b.Json["meshes"][0]["primitives"][0]["indices"] = indices; }); },
       nullptr, "1 triangle(s) with an index outside the vertex count left out"},
      {"NaN position", [&] { return square([](TGltfBuilder& b) {
         const float nan = std::numeric_limits<float>::quiet_NaN();
         // The position accessor starts at byte 0, so bytes 4 to 7 are vertex 0's Y; vertex 0 is a
         // corner of both triangles, which makes 2 faces.
         std::memcpy(b.Bin.data() + 4, &nan, 4); }); },
       nullptr, "2 face(s) with a corner that is not finite"},
      {"buffer of no bytes", [] {
         TGltfBuilder b = SquareFile();
         json j = b.Json;
         // The buffer claims 0 bytes while the GLB carries a binary chunk, and the file is
         // refused.
         j["buffers"] = {{{"byteLength", 0}}};
         return test::GlbBytes(j.dump(), b.Bin); },
       "bad GLB file", nullptr},
      {"image view past its buffer", [&] { return square([](TGltfBuilder& b) {
         // The view starts at 40 and asks for 100000 bytes, far past the 60 the square's buffer
         // holds.
         b.Json["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", 40}, {"byteLength", 100000}});
         b.Json["images"] = {{{"bufferView", b.Json["bufferViews"].size() - 1}, {"mimeType", "image/png"}}};
         b.Json["textures"] = {{{"source", 0}}};
         b.Json["materials"] = {{{"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}}}}}}};
         b.Json["meshes"][0]["primitives"][0]["material"] = 0; }); },
       nullptr, "/images/0: its buffer view reaches past the end of its buffer"},
      {"node cycle", [&] { return square([](TGltfBuilder& b) { b.Json["nodes"][0]["children"] = {0}; }); },
       nullptr, "reached a second time"},
      {"missing .bin", [] { return SquareFile().Text("missing.bin"); }, "\"missing.bin\": cannot be opened", nullptr},
      {"URI out of its folder", [] { return SquareFile().Text("../outside.bin"); },
       "\"../outside.bin\" lies outside the model's folder", nullptr},
      {"URI escaped out of its folder", [] { return SquareFile().Text("sub/%2e%2e/%2e%2e/x.bin"); },
       "lies outside the model's folder", nullptr},
      {"absolute URI", [] { return SquareFile().Text("/etc/passwd"); }, "lies outside the model's folder", nullptr},
  };
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("gltf_reader_bad_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  // outside.bin really exists beside the folder, so the refusal comes from where it lies and not
  // from a missing file.
  std::ofstream(folder.parent_path() / "outside.bin") << std::string(48, 'x');
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TGltfReadOptions options;
    options.SourceName = "bad.gltf";
    // Every case reads with the same resource folder and SourceName, so each error can be checked
    // for the "bad.gltf: " prefix.
    options.Resources = FolderResourceReader(folder.string());
    const TGltfReadResult r = ReadGltf(c.File(), options);
    if (c.Error != nullptr) {
      EXPECT_EQ(r.Document, nullptr);
      EXPECT_TRUE(r.Error.starts_with("bad.gltf: ")) << r.Error;
      EXPECT_NE(r.Error.find(c.Error), std::string::npos) << r.Error;
    } else {
      ASSERT_EQ(r.Error, "");
      ASSERT_NE(r.Document, nullptr);
      EXPECT_TRUE(Warned(r, c.Warning)) << AllWarnings(r);
    }
  }
  std::filesystem::remove_all(folder);
}

TEST(GltfReaderFiles, GltfWithItsBinBesideIt) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("gltf_reader_files_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder / "data");
  TGltfBuilder b = SquareFile();
  std::ofstream(folder / "data" / "square data.bin", std::ios::binary) << b.Bin;
  // The URI's %20 must decode to the space in the .bin's name inside the data subfolder.
  std::ofstream(folder / "square.gltf", std::ios::binary) << b.Text("data/square%20data.bin");
  const TGltfReadResult r = ReadGltfFile((folder / "square.gltf").string(), {});
  EXPECT_EQ(r.Error, "");
  ASSERT_NE(r.Document, nullptr);
  EXPECT_EQ(r.Document->GeomObjects[0]->Mesh->FaceList->Faces.size(), 2u);
  // The scene keeps only the file's name, not its folder.
  EXPECT_EQ(r.Document->Scene->FileName, "square.gltf");
  const TGltfReadResult missing = ReadGltfFile((folder / "none.glb").string(), {});
  // A missing file's error starts with the full path as it was given.
  EXPECT_EQ(missing.Error, (folder / "none.glb").string() + ": cannot be opened");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tessaly
