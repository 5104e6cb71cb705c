// The triangles of a document: batches per object and material, corners
// shared where everything agrees, texture coordinates raw or mapped, vertex
// colours and the face each triangle comes from.
#include "mesh/mesh_model.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "mesh/mesh_geometry.h"
#include "test_models.h"

namespace tessaly {
namespace {

using test::Material;
using test::Quad;

// A strip of faces (i, i + 1, i + 2) over the points (i / 2, i % 2, 0), face
// i with material number ids[i]; a number below 0 gives the face a corner
// past the vertex list.
std::unique_ptr<TASEGeomObject> Strip(const std::vector<int32_t>& ids) {
  auto object = std::make_unique<TASEGeomObject>();
  object->Mesh = std::make_unique<TASEMesh>();
  object->Mesh->VertexList = std::make_unique<TASEMeshVertexList>();
  object->Mesh->FaceList = std::make_unique<TASEMeshFaceList>();
  for (size_t i = 0; i < ids.size() + 2; ++i)
    object->Mesh->VertexList->Vertices.push_back({float(i / 2), float(i % 2), 0});
  for (size_t i = 0; i < ids.size(); ++i) {
    const auto at = static_cast<int32_t>(i);
    object->Mesh->FaceList->Faces.push_back(
        {.A = at, .B = at + 1, .C = ids[i] < 0 ? 1000 : at + 2, .MaterialID = ids[i]});
  }
  return object;
}

// The document of one object, with the materials given.
TASEFile OneObject(std::unique_ptr<TASEGeomObject> object,
                   std::vector<std::unique_ptr<TASEMaterial>> materials = {}) {
  TASEFile document;
  document.MaterialList = std::make_unique<TASEMaterialList>();
  document.MaterialList->Materials = std::move(materials);
  document.GeomObjects.push_back(std::move(object));
  return document;
}

// Corner k of triangle t of the arrays: `width` floats of `values`.
std::vector<float> CornerValues(const TCornerArrays& arrays, const std::vector<float>& values,
                                size_t width, size_t t, size_t k) {
  const size_t corner = arrays.Indices[3 * t + k];
  return {values.begin() + std::ptrdiff_t(corner * width),
          values.begin() + std::ptrdiff_t((corner + 1) * width)};
}

TEST(MeshModelTest, BatchesPerObjectAndMaterialInTheOrderTheirFacesCome) {
  TASEFile document;
  document.MaterialList = std::make_unique<TASEMaterialList>();
  auto multi = Material({1, 1, 1, 1});
  for (float blue : {0.0f, 0.5f, 1.0f})
    multi->SubMaterials.push_back(Material({0, 0, blue, 1}));
  document.MaterialList->Materials.push_back(std::move(multi));
  const TASEMaterial* parent = document.MaterialList->Materials[0].get();
  const TASEMaterial* sub[3] = {parent->SubMaterials[0].get(), parent->SubMaterials[1].get(),
                                parent->SubMaterials[2].get()};
  // Faces 2 and 5 cannot be drawn; face 4's number 4 is sub-material 1.
  document.GeomObjects.push_back(Strip({2, 0, -1, 2, 4, -1}));
  document.GeomObjects.push_back(Quad(9));  // no such material
  auto without = std::make_unique<TASEGeomObject>();
  without->NodeName = "no mesh";
  document.GeomObjects.push_back(std::move(without));
  document.Groups.push_back(std::make_unique<TASEGroup>());
  document.Groups[0]->GeomObjects.push_back(Strip({1}));

  const TMeshModel model = BuildMeshModel(document, {.SourceFaces = true});
  ASSERT_EQ(model.Objects.size(), 3u);  // the object without a mesh is left out
  struct {
    const TASEGeomObject* object;
    const TASEGroup* group;
    const TASEMaterial* material;
    std::vector<const TASEMaterial*> batches;
    std::vector<std::vector<uint32_t>> faces;
  } expected[] = {
      {document.GeomObjects[0].get(),
       nullptr,
       parent,
       {sub[2], sub[0], sub[1]},
       {{0, 3}, {1}, {4}}},
      {document.GeomObjects[1].get(), nullptr, nullptr, {nullptr}, {{0, 1}}},
      {document.Groups[0]->GeomObjects[0].get(), document.Groups[0].get(), parent, {sub[1]}, {{0}}},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE("object " + std::to_string(i));
    const TMeshObject& object = model.Objects[i];
    EXPECT_EQ(object.Object, expected[i].object);
    EXPECT_EQ(object.Group, expected[i].group);
    EXPECT_EQ(object.Material, expected[i].material);
    ASSERT_EQ(object.Batches.size(), expected[i].batches.size());
    for (size_t b = 0; b < object.Batches.size(); ++b) {
      const TMeshBatch& batch = object.Batches[b];
      EXPECT_EQ(batch.Material, expected[i].batches[b]);
      EXPECT_EQ(batch.SourceFaces, expected[i].faces[b]);
      EXPECT_EQ(batch.Smooth.Indices.size(), 3 * batch.SourceFaces.size());
      EXPECT_TRUE(batch.Flat.Indices.empty());  // not asked for
      EXPECT_TRUE(batch.Smooth.Colors.empty());
    }
  }
  // Each triangle holds the corners of its face, in order.
  const TMeshBatch& first = model.Objects[0].Batches[0];
  const std::vector<TASEVector3>& vertices = document.GeomObjects[0]->Mesh->VertexList->Vertices;
  for (size_t t = 0; t < first.SourceFaces.size(); ++t) {
    const TASEFace& face = document.GeomObjects[0]->Mesh->FaceList->Faces[first.SourceFaces[t]];
    const int32_t at[3] = {face.A, face.B, face.C};
    for (size_t k = 0; k < 3; ++k) {
      const TASEVector3& v = vertices[size_t(at[k])];
      EXPECT_EQ(CornerValues(first.Smooth, first.Smooth.Positions, 3, t, k),
                (std::vector<float>{v.X, v.Y, v.Z}));
    }
  }
}

// Two faces meeting along the quad's diagonal (vertices 0 and 2), changed by
// each case.
TEST(MeshModelTest, CornersAreSharedWhereNormalTexCoordsAndColourAgree) {
  const TMeshOptions flatNormals{.FlatNormals = true};
  const TMeshOptions rawTexCoords{.TexCoords = TTexCoordMode::Raw,
                                  .TexCoordsFor = [](auto, auto) { return true; }};
  const TMeshOptions noTexCoords{.TexCoords = TTexCoordMode::None};
  const TMeshOptions colours{.Colors = true};
  struct {
    const char* what;
    const TMeshOptions* options;
    size_t smooth, flat;   // corners of the smooth and flat arrays, over all batches
    float tipZ = 0;        // vertex 3 lifted: face 1 bends along the diagonal
    uint32_t groups1 = 1;  // face 1's smoothing groups; face 0 is in group 1
    TASEFaceIndices texFace1 = {0, 2, 3};  // face 0's is {0, 1, 2}
    // Into the colours red and green; empty: the mesh has no colours.
    std::vector<TASEFaceIndices> colourFaces = {};
    bool twoMaterials = false;  // face 0 and face 1 in sub-materials of their own
  } cases[] = {
      {.what = "the same everywhere", .options = &flatNormals, .smooth = 4, .flat = 4},
      {.what = "a crease: no group in common",
       .options = &flatNormals,
       .smooth = 6,
       .flat = 6,
       .tipZ = 1,
       .groups1 = 2},
      {.what = "bent but smooth", .options = &flatNormals, .smooth = 4, .flat = 6, .tipZ = 1},
      {.what = "two materials",
       .options = &flatNormals,
       .smooth = 6,
       .flat = 6,
       .twoMaterials = true},
      {.what = "texture coordinates that agree", .options = &rawTexCoords, .smooth = 4, .flat = 0},
      {.what = "a texture seam at vertex 0",
       .options = &rawTexCoords,
       .smooth = 5,
       .flat = 0,
       .texFace1 = {3, 2, 3}},
      {.what = "the seam, texture coordinates not asked for",
       .options = &noTexCoords,
       .smooth = 4,
       .flat = 0,
       .texFace1 = {3, 2, 3}},
      {.what = "colours that agree",
       .options = &colours,
       .smooth = 4,
       .flat = 0,
       .colourFaces = {{0, 1, 0}, {0, 0, 1}}},
      {.what = "a colour seam at vertex 2",
       .options = &colours,
       .smooth = 5,
       .flat = 0,
       .colourFaces = {{0, 1, 0}, {0, 1, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto quad = Quad(0);
    TASEMesh& mesh = *quad->Mesh;
    mesh.VertexList->Vertices[3].Z = c.tipZ;
    mesh.FaceList->Faces[1].SmoothingGroups = c.groups1;
    mesh.TFaceList->TFaces[1] = c.texFace1;
    if (!c.colourFaces.empty()) {
      mesh.CVertexList = std::make_unique<TASEMeshCVertexList>();
      mesh.CVertexList->CVertices = {{1, 0, 0, 0}, {0, 1, 0, 0}};
      mesh.CFaceList = std::make_unique<TASEMeshCFaceList>();
      mesh.CFaceList->CFaces = c.colourFaces;
    }
    std::vector<std::unique_ptr<TASEMaterial>> materials;
    materials.push_back(Material({1, 1, 1, 1}));
    if (c.twoMaterials) {
      materials[0]->SubMaterials.push_back(Material({1, 0, 0, 1}));
      materials[0]->SubMaterials.push_back(Material({0, 1, 0, 1}));
    }
    const TASEFile document = OneObject(std::move(quad), std::move(materials));
    const TMeshModel model = BuildMeshModel(document, *c.options);
    ASSERT_EQ(model.Objects.size(), 1u);
    size_t smooth = 0, flat = 0, triangles = 0;
    for (const TMeshBatch& batch : model.Objects[0].Batches) {
      smooth += batch.Smooth.CornerCount();
      flat += batch.Flat.CornerCount();
      triangles += batch.Smooth.Indices.size() / 3;
    }
    EXPECT_EQ(triangles, 2u);
    EXPECT_EQ(smooth, c.smooth);
    EXPECT_EQ(flat, c.flat);
  }
}

TEST(MeshModelTest, TexCoordsAsTheFileGivesThemOrAfterTheMapWhereAskedFor) {
  const float nan = std::nanf("");
  struct {
    const char* what;
    const char* bitmap;  // nullptr: the material has no diffuse map
    TTexCoordMode mode;
    bool asked;  // what TexCoordsFor answers; unset when false and the map names a bitmap
    bool expectMap, expectTexCoords, expectMapped;
    int mappedFor = -1;  // what MappedFor answers; -1: unset
  } cases[] = {
      {"mapped", "wood.tga", TTexCoordMode::Mapped, false, true, true, true},
      {"raw", "wood.tga", TTexCoordMode::Raw, false, true, true, false},
      {"none", "wood.tga", TTexCoordMode::None, false, true, false, false},
      {"a map without a bitmap", "", TTexCoordMode::Mapped, false, false, false, false},
      {"no map, asked for", nullptr, TTexCoordMode::Mapped, true, false, true, false},
      {"raw, but moved by this map", "wood.tga", TTexCoordMode::Raw, false, true, true, true, 1},
      {"raw, and not moved by this map", "wood.tga", TTexCoordMode::Raw, false, true, true, false,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto quad = Quad(0);
    // Face 1: a corner of texture vertex 3, whose V is not a number.
    quad->Mesh->TVertexList->TVertices[3].Y = nan;
    quad->Mesh->TFaceList->TFaces[1] = {0, 2, 3};
    std::vector<std::unique_ptr<TASEMaterial>> materials;
    materials.push_back(Material({1, 1, 1, 1}));
    const TASEMap* map = nullptr;
    if (c.bitmap != nullptr) {
      auto& slot = materials[0]->Maps[kMapDiffuse] = std::make_unique<TASEMap>();
      slot->Bitmap = c.bitmap;
      slot->UOffset = 0.25f;
      slot->VTiling = 2;
      map = slot.get();
    }
    const TASEMaterial* material = materials[0].get();
    const TASEFile document = OneObject(std::move(quad), std::move(materials));
    TMeshOptions options{.TexCoords = c.mode, .SourceFaces = true};
    std::vector<const TASEMap*> asked;
    if (c.asked)
      options.TexCoordsFor = [&](const TASEMaterial* m, const TASEMap* m2) {
        EXPECT_EQ(m, material);
        asked.push_back(m2);
        return true;
      };
    if (c.mappedFor >= 0)
      options.MappedFor = [&](const TASEMap& m) {
        EXPECT_EQ(&m, map);
        return c.mappedFor == 1;
      };
    const TMeshModel model = BuildMeshModel(document, options);
    ASSERT_EQ(model.Objects.size(), 1u);
    ASSERT_EQ(model.Objects[0].Batches.size(), 1u);
    const TMeshBatch& batch = model.Objects[0].Batches[0];
    EXPECT_EQ(batch.Map, c.expectMap ? map : nullptr);
    if (c.asked) {
      EXPECT_EQ(asked, std::vector<const TASEMap*>{batch.Map});
    }
    ASSERT_EQ(batch.Smooth.TexCoords.empty(), !c.expectTexCoords);
    if (!c.expectTexCoords) continue;
    ASSERT_EQ(batch.Smooth.TexCoords.size(), batch.Smooth.CornerCount() * 2);
    const TASEMesh& mesh = *document.GeomObjects[0]->Mesh;
    for (size_t t = 0; t < 2; ++t) {
      const TASEFaceIndices& tface = mesh.TFaceList->TFaces[batch.SourceFaces[t]];
      const int32_t at[3] = {tface.A, tface.B, tface.C};
      for (size_t k = 0; k < 3; ++k) {
        const TASEVector3& uvw = mesh.TVertexList->TVertices[size_t(at[k])];
        std::array<float, 2> uv{FiniteOrZero(uvw.X), FiniteOrZero(uvw.Y)};
        if (c.expectMapped) uv = MapTexCoord(*map, uv[0], uv[1]);
        EXPECT_EQ(CornerValues(batch.Smooth, batch.Smooth.TexCoords, 2, t, k),
                  (std::vector<float>{uv[0], uv[1]}))
            << "triangle " << t << " corner " << k;
      }
    }
  }
}

TEST(MeshModelTest, VertexColoursComeFromTheColourFaceOfTheSameNumber) {
  auto quad = Quad(0);
  TASEMesh& mesh = *quad->Mesh;
  mesh.CVertexList = std::make_unique<TASEMeshCVertexList>();
  mesh.CVertexList->CVertices = {{1, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, INFINITY, 0}};
  mesh.CFaceList = std::make_unique<TASEMeshCFaceList>();
  // Face 0: red, green and blue that is not finite (0). Face 1 has no colour
  // face: black.
  mesh.CFaceList->CFaces = {{0, 1, 2}};
  const TASEFile document = OneObject(std::move(quad));
  const std::vector<float> red{1, 0, 0}, green{0, 0.5f, 0}, black{0, 0, 0};
  const std::vector<float> expected[2][3] = {{red, green, black}, {black, black, black}};

  const TMeshModel model =
      BuildMeshModel(document, {.FlatNormals = true, .Colors = true, .SourceFaces = true});
  ASSERT_EQ(model.Objects.size(), 1u);
  ASSERT_EQ(model.Objects[0].Batches.size(), 1u);
  const TMeshBatch& batch = model.Objects[0].Batches[0];
  for (const TCornerArrays* arrays : {&batch.Smooth, &batch.Flat}) {
    ASSERT_EQ(arrays->Colors.size(), arrays->CornerCount() * 3);
    for (size_t t = 0; t < 2; ++t)
      for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(CornerValues(*arrays, arrays->Colors, 3, t, k), expected[batch.SourceFaces[t]][k])
            << "triangle " << t << " corner " << k;
  }
  // Unless asked for, the corners carry none.
  const TMeshModel plain = BuildMeshModel(document);
  EXPECT_TRUE(plain.Objects[0].Batches[0].Smooth.Colors.empty());
}

TEST(MeshModelTest, TexCoordsComeFromTheMeshsOwnListsAndFurtherChannelsFromTheirBlocks) {
  // The channel block comes after the mesh's own lists, as exporters write
  // it; its lists must not take their place.
  TASEFile document;
  document.LoadFromText(
      "*GEOMOBJECT {\n*MESH {\n"
      "*MESH_VERTEX_LIST {\n*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 0 1 0\n}\n"
      "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1\n}\n"
      "*MESH_TVERTLIST {\n*MESH_TVERT 0 0.1 0.1 0\n*MESH_TVERT 1 0.2 0.1 0\n"
      "*MESH_TVERT 2 0.1 0.2 0\n}\n"
      "*MESH_TFACELIST {\n*MESH_TFACE 0 0 1 2\n}\n"
      "*MESH_MAPPINGCHANNEL 3 {\n"
      "*MESH_TVERTLIST {\n*MESH_TVERT 0 0.7 0.7 0\n*MESH_TVERT 1 0.8 0.7 0\n"
      "*MESH_TVERT 2 0.7 0.8 0\n}\n"
      "*MESH_TFACELIST {\n*MESH_TFACE 0 2 1 0\n}\n}\n"
      "}\n}\n");
  TMeshOptions options{.TexCoords = TTexCoordMode::Raw};
  options.TexCoordsFor = [](auto, auto) { return true; };
  options.MoreChannels = true;
  const TMeshModel model = BuildMeshModel(document, options);
  ASSERT_EQ(model.Objects.size(), 1u);
  EXPECT_EQ(model.Objects[0].MoreChannels, std::vector<size_t>{3});
  const TCornerArrays& arrays = model.Objects[0].Batches[0].Smooth;
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(CornerValues(arrays, arrays.TexCoords, 2, 0, k),
              (std::vector<float>{k == 1 ? 0.2f : 0.1f, k == 2 ? 0.2f : 0.1f}));
    ASSERT_EQ(arrays.MoreTexCoords.size(), 1u);
    EXPECT_EQ(CornerValues(arrays, arrays.MoreTexCoords[0], 2, 0, k),
              (std::vector<float>{k == 1 ? 0.8f : 0.7f, k == 0 ? 0.8f : 0.7f}));
  }
  // Without asking, no further channels.
  EXPECT_TRUE(BuildMeshModel(document, {.TexCoords = TTexCoordMode::Raw})
                  .Objects[0]
                  .Batches[0]
                  .Smooth.MoreTexCoords.empty());
}

TEST(MeshModelTest, ManyThreadsBuildTheSameModelAndAskTheSameQuestionsInOrder) {
  // Objects of both kinds and sizes, in groups and not, with and without a
  // textured material.
  TASEFile document;
  document.MaterialList = std::make_unique<TASEMaterialList>();
  for (int m = 0; m < 3; ++m) {
    document.MaterialList->Materials.push_back(Material({1, 0, float(m) / 2, 1}));
    auto& map = document.MaterialList->Materials.back()->Maps[kMapDiffuse];
    map = std::make_unique<TASEMap>();
    map->Bitmap = "map" + std::to_string(m) + ".tga";
  }
  document.Groups.push_back(std::make_unique<TASEGroup>());
  for (int i = 0; i < 23; ++i) {
    auto strip = Strip(std::vector<int32_t>(size_t(1 + i * 7 % 40), i % 3));
    strip->MaterialRef = i % 4;  // 3: no such material
    (i % 5 == 4 ? document.Groups[0]->GeomObjects : document.GeomObjects)
        .push_back(i % 2 == 0 ? std::move(strip) : Quad(i % 4, float(i)));
  }
  auto build = [&](unsigned threads, std::vector<std::string>& asked) {
    TMeshOptions options{.FlatNormals = true, .TexCoords = TTexCoordMode::Raw, .Colors = true};
    options.Threads = threads;
    options.TexCoordsFor = [&](const TASEMaterial*, const TASEMap* map) {
      asked.push_back(map != nullptr ? map->Bitmap : "-");
      return true;
    };
    options.MappedFor = [&](const TASEMap& map) {
      asked.push_back("moved " + map.Bitmap);
      return map.Bitmap == "map1.tga";
    };
    return BuildMeshModel(document, options);
  };
  std::vector<std::string> askedOnce;
  const TMeshModel once = build(1, askedOnce);
  for (unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::vector<std::string> asked;
    const TMeshModel model = build(threads, asked);
    EXPECT_EQ(asked, askedOnce);
    ASSERT_EQ(model.Objects.size(), once.Objects.size());
    for (size_t o = 0; o < once.Objects.size(); ++o) {
      const TMeshObject& a = once.Objects[o];
      const TMeshObject& b = model.Objects[o];
      EXPECT_EQ(a.Object, b.Object);
      EXPECT_EQ(a.Faces, b.Faces);
      ASSERT_EQ(a.Batches.size(), b.Batches.size());
      for (size_t i = 0; i < a.Batches.size(); ++i)
        for (auto arrays : {&TMeshBatch::Smooth, &TMeshBatch::Flat}) {
          const TCornerArrays& x = a.Batches[i].*arrays;
          const TCornerArrays& y = b.Batches[i].*arrays;
          EXPECT_EQ(x.Positions, y.Positions);
          EXPECT_EQ(x.Normals, y.Normals);
          EXPECT_EQ(x.TexCoords, y.TexCoords);
          EXPECT_EQ(x.Indices, y.Indices);
        }
    }
  }
}

}  // namespace
}  // namespace tessaly
