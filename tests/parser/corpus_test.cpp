// Real files written by other programs: each loads, or fails with exactly the
// message the reading rules give for what it holds.
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "parser_test_util.h"

namespace tessaly {
namespace {

struct CorpusFile {
  const char* name;
  // When the file loads: what it must hold.
  int objects;
  long faces;
  long vertices;
  int materials;
  // When it fails: the message and its line, and why the rules demand it.
  const char* message;
  int line;
  const char* why;
};

const CorpusFile kCorpus[] = {
    {"01_assimp_threecubesgreen.ase", 3, 36, 24, 3, nullptr, 0,
     "loads; *MESH_MTLID values beyond the material count are stored as they are"},
    {"03_assimp_anim2.ase", 2, 24, 16, 0, nullptr, 0,
     "loads; camera, light and *TM_ANIMATION blocks are read aside"},
    {"04_assimp_motioncapturerom.ase", 26, 2016, 1057, 0, nullptr, 0,
     "loads; empty *MESH_SMOOTHING values are dropped with the tag"},
    {"06_assimp_uvtransform_rot72_mirror.ase", 1, 32, 25, 1, nullptr, 0, "loads"},
    {"11_station15_grass_q3map2.ase", 2, 2, 6, 5, nullptr, 0,
     "loads; face indices written without a colon keep their digit"},
    {"13_vega_ceilinglight2_multisub.ase", 1, 492, 292, 2, nullptr, 0,
     "loads; the keywords inside *SUBMATERIAL blocks act on the enclosing material too"},
    {"17_football_goals.ase", 18, 4152, 2512, 2, nullptr, 0, "loads"},
    {"19_football_redcard.ase", 1, 12, 8, 1, nullptr, 0, "loads"},
    {"28_cafu_tonnetest_lod5_mapchannel.ase", 1, 12, 8, 1,
     "'-1.#IND' is not a valid floating point value", 136,
     "*MESH_MAPPINGCHANNEL is read aside, and the mesh reads the *MESH_TVERTLIST inside it as "
     "it always did: its first value -1.#IND is no real number"},
    {"29_cafu_lamp1_lightray3d.ase", 1, 34, 30, 1, nullptr, 0, "loads"},
    {"30_cafu_regal_dirt_lightray3d.ase", 16, 96, 112, 4, nullptr, 0, "loads"},
    {"31_vreng_liberty.ase", 1, 2849, 1450, 1, nullptr, 0,
     "loads; the light objects are read aside"},
    {"35_trenchbroom_player_missing_brace.ase", 0, 0, 0, 1, "Brackets do not match!", 5530,
     "the material list is never closed: it runs to the end of the text (its last line), "
     "swallowing the object, and a block that the text ends inside fails"},
    {"36_trenchbroom_cuboid_io_scene_ase.ase", 0, 0, 0, 0, "'{' is not a valid integer value", 4,
     "\"*MATERIAL {\" has no number: the \"{\" is taken as the material number"},
};

void Totals(const TASEFile& doc, long& faces, long& vertices) {
  faces = vertices = 0;
  for (const auto& g : doc.GeomObjects) {
    if (!g->Mesh) continue;
    if (g->Mesh->FaceList) faces += g->Mesh->FaceList->Count();
    if (g->Mesh->VertexList) vertices += static_cast<long>(g->Mesh->VertexList->Vertices.size());
  }
}

TEST(Corpus, EveryFileLoadsOrFailsAsTheRulesDemand) {
  const std::filesystem::path dir = TESSALY_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  std::set<std::string> listed;
  for (const CorpusFile& c : kCorpus) {
    listed.insert(c.name);
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    TASEFile doc;
    std::string message;
    int line = 0;
    try {
      doc.LoadFromFile((dir / c.name).string());
    } catch (const EParseError& e) {
      message = e.what();
      line = e.Line();
    }
    EXPECT_EQ(message, c.message ? c.message : "");
    EXPECT_EQ(line, c.line);
    // What was read, also as far as a failing load got.
    EXPECT_EQ(doc.GeomObjectCount(), c.objects);
    long faces = 0, vertices = 0;
    Totals(doc, faces, vertices);
    EXPECT_EQ(faces, c.faces);
    EXPECT_EQ(vertices, c.vertices);
    int materials = 0;
    if (doc.MaterialList) {
      for (const auto& m : doc.MaterialList->Materials)
        materials += m ? 1 : 0;
    }
    EXPECT_EQ(materials, c.materials);
    ASSERT_TRUE(doc.Header);
    EXPECT_EQ(doc.Header->Version, "200");
  }
  // A file added to the folder needs its entry here.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".ase") {
      EXPECT_TRUE(listed.count(entry.path().filename().string()))
          << entry.path().filename() << " has no entry";
    }
  }
}

// The rest of the scene in the files that have it: helpers, cameras,
// lights, *TM_ANIMATION blocks and their keys, and nodes naming a parent.
TEST(Corpus, EveryFileKeepsItsNodesAndKeys) {
  struct Scene {
    size_t helpers = 0, cameras = 0, lights = 0, animations = 0, keys = 0, parents = 0;
    bool operator==(const Scene&) const = default;
  };
  const struct {
    const char* name;
    Scene scene;
  } kScenes[] = {
      {"03_assimp_anim2.ase", {0, 1, 3, 3, 468, 0}},
      {"04_assimp_motioncapturerom.ase", {5, 0, 0, 23, 7481, 30}},
      {"31_vreng_liberty.ase", {0, 0, 4, 0, 0, 0}},
      {"17_football_goals.ase", {}},
  };
  const auto add = [](Scene& s, const auto& animations, const std::string& parent) {
    s.parents += parent.empty() ? 0 : 1;
    for (const auto& a : animations) {
      ++s.animations;
      s.keys += (a->Position ? a->Position->Keys.size() : 0) +
                (a->Rotation ? a->Rotation->Keys.size() : 0) +
                (a->Scale ? a->Scale->Keys.size() : 0);
    }
  };
  for (const auto& c : kScenes) {
    TASEFile doc;
    doc.LoadFromFile((std::filesystem::path(TESSALY_CORPUS_DIR) / c.name).string());
    Scene s;
    s.helpers = doc.HelperObjects.size();
    s.cameras = doc.CameraObjects.size();
    s.lights = doc.LightObjects.size();
    for (const auto& g : doc.GeomObjects)
      add(s, g->Animations, g->NodeParent);
    for (const auto& h : doc.HelperObjects)
      add(s, h->Animations, h->NodeParent);
    for (const auto& k : doc.CameraObjects)
      add(s, k->Animations, k->NodeParent);
    for (const auto& l : doc.LightObjects)
      add(s, l->Animations, l->NodeParent);
    EXPECT_TRUE(s == c.scene) << c.name << ": " << s.helpers << " " << s.cameras << " " << s.lights
                              << " " << s.animations << " " << s.keys << " " << s.parents;
  }
}

uint64_t Fnv1a(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (const char c : bytes)
    h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  return h;
}

// Every field the dump showed before sub-materials and smoothing groups were
// kept is unchanged, byte for byte, in every corpus file (also as far as a
// failing load got). The figures are the length and FNV-1a hash of the JSON
// the dump wrote before.
TEST(Corpus, DumpKeepsEveryEarlierFieldByteForByte) {
  struct Golden {
    const char* name;
    size_t length;
    uint64_t hash;
  };
  const Golden kGolden[] = {
      {"01_assimp_threecubesgreen.ase", 6978, 0x92b9a479cfe084dcull},
      {"03_assimp_anim2.ase", 4991, 0x7dfd083ffd6caf16ull},
      {"04_assimp_motioncapturerom.ase", 287682, 0x731b942566e23e63ull},
      {"06_assimp_uvtransform_rot72_mirror.ase", 6214, 0xdeda2e029ecd365full},
      {"11_station15_grass_q3map2.ase", 5645, 0x24730d31685e1ebfull},
      {"13_vega_ceilinglight2_multisub.ase", 83919, 0x615700e636446e2cull},
      {"17_football_goals.ase", 587053, 0x0ad8eadae82a3fb2ull},
      {"19_football_redcard.ase", 3341, 0x50a19273e86e49d0ull},
      {"28_cafu_tonnetest_lod5_mapchannel.ase", 3105, 0x177bccda4637fac6ull},
      {"29_cafu_lamp1_lightray3d.ase", 7192, 0x89f3735b10918360ull},
      {"30_cafu_regal_dirt_lightray3d.ase", 32016, 0x5f27cd8f15e69f08ull},
      {"31_vreng_liberty.ase", 473634, 0xd0ddcd45a300cffeull},
      {"35_trenchbroom_player_missing_brace.ase", 750, 0x1803aa41716e19aeull},
      {"36_trenchbroom_cuboid_io_scene_ase.ase", 129, 0x992b5ae1bff619dcull},
  };
  const std::filesystem::path dir = TESSALY_CORPUS_DIR;
  for (const Golden& g : kGolden) {
    TASEFile doc;
    try {
      doc.LoadFromFile((dir / g.name).string());
    } catch (const EParseError&) {
    }
    const std::string json = test::WithoutNewKeys(test::DumpJson(doc));
    char actual[160];
    std::snprintf(actual, sizeof actual, "{\"%s\", %zu, 0x%016" PRIx64 "ull},", g.name, json.size(),
                  Fnv1a(json));
    char expected[160];
    std::snprintf(expected, sizeof expected, "{\"%s\", %zu, 0x%016" PRIx64 "ull},", g.name,
                  g.length, g.hash);
    EXPECT_STREQ(actual, expected);
  }
}

TEST(Corpus, DetailsOfOddFiles) {
  const std::filesystem::path dir = TESSALY_CORPUS_DIR;
  {
    // Material numbers beyond the list are kept on the faces.
    TASEFile doc;
    doc.LoadFromFile((dir / "01_assimp_threecubesgreen.ase").string());
    int32_t highest = 0;
    for (const auto& g : doc.GeomObjects) {
      for (const TASEFace& f : g->Mesh->FaceList->Faces)
        highest = std::max(highest, f.MaterialID);
    }
    EXPECT_EQ(highest, 5);
  }
  {
    // Q3Map2 writes "*MESH_FACE<tab>0<tab>A: ...": index 0, not a failure.
    TASEFile doc;
    doc.LoadFromFile((dir / "11_station15_grass_q3map2.ase").string());
    for (const auto& g : doc.GeomObjects) {
      ASSERT_EQ(g->Mesh->FaceList->Count(), 1);
      const TASEFace f = g->Mesh->FaceList->GetFace(0);
      EXPECT_EQ(f.A, 0);
      EXPECT_EQ(f.B, 2);
      EXPECT_EQ(f.C, 1);
    }
  }
  {
    // A multi/sub-object material keeps its seven sub-materials, the last one
    // textured; faces name groups 1 to 6 on their lines.
    TASEFile doc;
    doc.LoadFromFile((dir / "13_vega_ceilinglight2_multisub.ase").string());
    const TASEMaterial& multi = *doc.MaterialList->GetMaterial(1);
    ASSERT_EQ(multi.SubMaterials.size(), 7u);
    for (const auto& sub : multi.SubMaterials)
      ASSERT_TRUE(sub);
    ASSERT_TRUE(multi.SubMaterials[6]->Maps[kMapDiffuse]);
    EXPECT_EQ(multi.SubMaterials[6]->Maps[kMapDiffuse]->Bitmap,
              "models/mapobjects/vega/ceilinglight/ceilinglight2.tga");
    EXPECT_FALSE(multi.SubMaterials[0]->Maps[kMapDiffuse]);
    const TASEFace first = doc.GetGeomObject(0)->Mesh->FaceList->GetFace(0);
    EXPECT_EQ(first.SmoothingGroups, 1u << 4);
    EXPECT_EQ(first.Smoothing, 0);
    uint32_t all = 0;
    for (const TASEFace& f : doc.GetGeomObject(0)->Mesh->FaceList->Faces)
      all |= f.SmoothingGroups;
    EXPECT_EQ(all, 0x3Fu);
  }
  {
    // The failing mapping channel: the first texture vertex list was read
    // whole before it, and the channel's count overwrote the mesh's.
    TASEFile doc;
    EXPECT_THROW(doc.LoadFromFile((dir / "28_cafu_tonnetest_lod5_mapchannel.ase").string()),
                 EParseError);
    const TASEMesh& mesh = *doc.GetGeomObject(0)->Mesh;
    ASSERT_TRUE(mesh.TVertexList);
    EXPECT_TRUE(mesh.TVertexList->TVertices.empty());  // the channel's list, just begun
    EXPECT_EQ(mesh.NumTVertex, 12);
  }
}

}  // namespace
}  // namespace tessaly
