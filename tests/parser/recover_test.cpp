// The recovering reading: a file the strict reading loads comes out the same
// and without warnings; a broken one is mended, each mend a warning at its
// line, and read as far as it goes.
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ase_model/ase_recover.h"
#include "files.h"
#include "parser_test_util.h"

namespace tessaly {

// Defined in namespace tessaly beside TASEWarning so that gtest finds it by argument-dependent
// lookup. A failing comparison of warning vectors then prints each warning as "line: message".
void PrintTo(const TASEWarning& w, std::ostream* os) {
  *os << w.Line << ": " << w.Message;
}

namespace {

using test::DumpJson;

// Only Recover is set. Every other member of TASELoadOptions keeps its default from the designated
// initializer.
const TASELoadOptions kRecover{.Recover = true};

using test::ReadFile;

// Which materials and objects a document holds, in one line.
std::string Outline(const TASEFile& doc) {
  std::string outline;
  // The "materials" part appears only when a material list was read at all. A document without one
  // starts straight at "objects".
  if (doc.MaterialList) {
    outline += "materials";
    // Only slots that hold a material are listed, so a gap in the numbering shows as a skipped
    // index. Materials numbered 0, 3 and 4 give "materials 0 3 4; ".
    for (size_t i = 0; i < doc.MaterialList->Materials.size(); ++i) {
      if (doc.MaterialList->Materials[i]) outline += " " + std::to_string(i);
    }
    outline += "; ";
  }
  outline += "objects";
  for (const auto& object : doc.GeomObjects)
    outline += " " + object->NodeName;
  // Only each group's own objects are listed, after the top-level ones. "objects; group g: a b"
  // means no top-level object and two in group g.
  for (const auto& group : doc.Groups) {
    outline += "; group " + group->Name + ":";
    for (const auto& object : group->GeomObjects)
      outline += " " + object->NodeName;
  }
  // Written only when one of the three lists has an entry, so outlines of files without these
  // nodes end at the objects. Order is helpers, then cameras, then lights.
  if (!doc.HelperObjects.empty() || !doc.CameraObjects.empty() || !doc.LightObjects.empty()) {
    outline += "; nodes";
    for (const auto& helper : doc.HelperObjects)
      outline += " " + helper->NodeName;
    for (const auto& camera : doc.CameraObjects)
      outline += " " + camera->NodeName;
    for (const auto& light : doc.LightObjects)
      outline += " " + light->NodeName;
  }
  return outline;
}

// One broken text: its test name, the text, every warning the recovering reading must return in
// order, and the Outline of what it reads.
struct MendCase {
  const char* name;
  const char* text;
  std::vector<TASEWarning> warnings;
  const char* outline;
};

// The warnings come in line order. The numbering cases show the rule: an unnumbered material or
// sub-material takes one past the previous number in its list, starting at 0. In
// "MaterialsWithoutNumbers" that gives m0 → 0, the explicit 3, then the next unnumbered one → 4.
// Its sub-materials go 0, the explicit 4, then 5.
const MendCase kMendCases[] = {
    {"MaterialListLeftOpenBeforeAnObject",
     "*MATERIAL_LIST {\n"
     "*MATERIAL 0 { *MATERIAL_NAME \"m\" }\n"
     "*GEOMOBJECT { *NODE_NAME \"a\" }\n",
     {{3, "'*MATERIAL_LIST' opened at line 1 was not closed before '*GEOMOBJECT' at line 3"}},
     "materials 0; objects a"},
    {"ObjectLeftOpenInsideItsMesh",
     "*GEOMOBJECT { *NODE_NAME \"a\"\n"
     "*MESH { *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 }\n"
     "*geomobject { *NODE_NAME \"b\" }\n",
     {{3, "'*GEOMOBJECT' opened at line 1 was not closed before '*geomobject' at line 3"}},
     "objects a b"},
    {"GroupsHoldObjectsAndGroups",
     "*GROUP \"g\" {\n"
     "*GEOMOBJECT { *NODE_NAME \"a\" *NODE_TM { *TM_ROTANGLE 1.#QNAN0 } }\n"
     "*GROUP \"h\" { *GEOMOBJECT { *NODE_NAME \"b\" } }\n"
     "}\n",
     {{2, "'1.#QNAN0' read as 0"}},
     "objects; group g: a b"},
    {"UnknownTopLevelBlocksHoldEverything",
     "*UNKNOWN {\n"
     "*GEOMOBJECT { *NODE_NAME \"a\" *NODE_TM { *TM_POS 1.#INF 0 0 } }\n"
     "}\n",
     {{2, "'1.#INF' read as 0"}},
     "objects a"},
    // The top level reads the tokens of the blocks it keeps aside too.
    {"BlocksKeptAsideHoldWhatTheTopLevelHolds",
     "*LIGHTOBJECT { *NODE_NAME \"l\"\n"
     "*GEOMOBJECT { *NODE_NAME \"a\" *NODE_TM { *TM_POS 1.#INF 0 0 } }\n"
     "}\n",
     {{2, "'1.#INF' read as 0"}},
     "objects a; nodes a"},
    {"ObjectLeftOpenBeforeACamera",
     "*GEOMOBJECT { *NODE_NAME \"a\" *NODE_TM { *TM_POS 1 2 3 }\n"
     "*CAMERAOBJECT { *NODE_NAME \"c\" }\n",
     {{2, "'*GEOMOBJECT' opened at line 1 was not closed before '*CAMERAOBJECT' at line 2"}},
     "objects a; nodes c"},
    {"MappingChannelsAreNotNumbered",
     "*GEOMOBJECT { *NODE_NAME \"a\" *MESH {\n"
     "*MESH_MAPPINGCHANNEL { *MESH_TVERTLIST { *MESH_TVERT 0 1.#INF 0 0 } } } }\n",
     {{2, "'1.#INF' read as 0"}},
     "objects a"},
    {"TextEndsInsideBlocks",
     "*SCENE { *SCENE_FIRSTFRAME 1 }\n"
     "*GEOMOBJECT { *NODE_NAME \"a\"\n"
     "*NODE_TM { *TM_POS 1 2 3\n",
     {{3, "2 blocks not closed at the end of the file"}},
     "objects a"},
    {"TextEndsInsideOneBlock",
     "*GEOMOBJECT { *NODE_NAME \"a\"\r\n\r\n",
     {{2, "1 block not closed at the end of the file"}},
     "objects a"},
    {"MaterialsWithoutNumbers",
     "*MATERIAL_LIST {\n"
     "*MATERIAL { *MATERIAL_NAME \"m0\" }\n"
     "*MATERIAL 3 { *MATERIAL_NAME \"m3\" }\n"
     "*MATERIAL {\n"
     "*SUBMATERIAL { } *SUBMATERIAL 4 { } *X { *SUBMATERIAL { } }\n"
     "}\n"
     "}\n",
     {{2, "No number after '*MATERIAL': numbered 0"},
      {4, "No number after '*MATERIAL': numbered 4"},
      {5, "No number after '*SUBMATERIAL': numbered 0"},
      {5, "No number after '*SUBMATERIAL': numbered 5"}},
     "materials 0 3 4; objects"},
    {"AnyOtherErrorEndsTheReadingAtItsLine",
     "*COMMENT \"kept\"\n"
     "*GEOMOBJECT { *NODE_NAME \"a\" *NODE_TM { *TM_POS 1.#INF 0 0 } }\n"
     "*GEOMOBJECT { *NODE_NAME \"b\" *MESH { *MESH_VERTEX_LIST { *MESH_VERTEX 0 x 0 0 } } }\n"
     "*GEOMOBJECT { *NODE_NAME \"c\" *NODE_TM { *TM_POS 1.#INF 0 0 } }\n"
     "*GEOMOBJECT { *NODE_NAME \"d\"\n",
     {{2, "'1.#INF' read as 0"}, {3, "'x' is not a valid floating point value"}},
     "objects a b"},
    {"NothingToMend",
     "*GEOMOBJECT { *NODE_NAME \"a\" } }\n*GEOMOBJECT { *NODE_NAME \"b\" }\n",
     {{1, "Brackets do not match!"}},
     "objects a"},
    {"SeveralRulesInOneFile",
     "*3DSMAX_ASCIIEXPORT 200\n"
     "*MATERIAL_LIST {\n"
     "*MATERIAL_COUNT 2\n"
     "*MATERIAL { *MATERIAL_DIFFUSE 0.5 0.5 0.5 }\n"
     "*MATERIAL { *MATERIAL_SHINE -1.#IND }\n"
     "*GEOMOBJECT {\n"
     "*NODE_NAME \"a\"\n"
     "*MESH { *MESH_VERTEX_LIST { *MESH_VERTEX 0 1.#INF 0 0 } }\n"
     "*MATERIAL_REF 1\n"
     "*GEOMOBJECT { *NODE_NAME \"b\"",
     {{4, "No number after '*MATERIAL': numbered 0"},
      {5, "No number after '*MATERIAL': numbered 1"},
      {5, "'-1.#IND' read as 0"},
      {6, "'*MATERIAL_LIST' opened at line 2 was not closed before '*GEOMOBJECT' at line 6"},
      {8, "'1.#INF' read as 0"},
      {10, "'*GEOMOBJECT' opened at line 6 was not closed before '*GEOMOBJECT' at line 10"},
      {10, "1 block not closed at the end of the file"}},
     "materials 0 1; objects a b"},
};

// Looks a case up by name for tests that reuse its text. An unknown name throws logic_error, so a
// misspelling fails the test instead of yielding no case.
const MendCase& CaseNamed(std::string_view name) {
  for (const MendCase& c : kMendCases) {
    if (c.name == name) return c;
  }
  throw std::logic_error("no mend case " + std::string(name));
}

// Prints only the name, so failure output and test listings do not carry the whole ASE text.
void PrintTo(const MendCase& c, std::ostream* os) {
  *os << c.name;
}

class Mending : public testing::TestWithParam<MendCase> {};

TEST_P(Mending, WarnsAtEachMendAndReadsTheMendedText) {
  const MendCase& c = GetParam();
  // Confirms each case really needs mending. A text the strict reading loads would test nothing
  // here.
  EXPECT_TRUE(test::LoadText(c.text).failed) << "the strict reading must fail on it";
  TASEFile doc;
  // With Recover set, LoadFromText returns the warnings instead of throwing, and the document
  // holds what was read.
  const std::vector<TASEWarning> warnings = doc.LoadFromText(c.text, kRecover);
  EXPECT_EQ(warnings, c.warnings);
  EXPECT_EQ(Outline(doc), c.outline);
}

// The case names become the test names. They are CamelCase, which gtest accepts as parameter
// names.
INSTANTIATE_TEST_SUITE_P(Recover, Mending, testing::ValuesIn(kMendCases),
                         [](const testing::TestParamInfo<MendCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(Recover, MendedValues) {
  TASEFile doc;
  const auto warnings = doc.LoadFromText(
      "*GEOMOBJECT { *NODE_NAME \"a\" *MESH { *MESH_VERTEX_LIST {\n"
      "*MESH_VERTEX 0 -1.#IND 2.5 1.#INF00\n"
      "} } }\n"
      "*MATERIAL_LIST { *MATERIAL { *MATERIAL_SHINE 0.25 } }\n",
      kRecover);
  // Only the count is compared here; the values below show what the mends produced.
  EXPECT_EQ(warnings.size(), 2u);
  const auto& vertices = doc.GetGeomObject(0)->Mesh->VertexList->Vertices;
  ASSERT_EQ(vertices.size(), 1u);
  // The special values read as 0.0 while the ordinary 2.5 between them on the same line keeps its
  // value.
  EXPECT_EQ(vertices[0].X, 0.0f);
  EXPECT_EQ(vertices[0].Y, 2.5f);
  EXPECT_EQ(vertices[0].Z, 0.0f);
  EXPECT_EQ(doc.MaterialList->GetMaterial(0)->Shine, 0.25f);

  // A comma file whose first real is a special value keeps its separator.
  TASEFile comma;
  comma.LoadFromText("*GEOMOBJECT { *NODE_TM { *TM_POS 1,#INF 2,5 3 } }", kRecover);
  const TASEVector3 pos = comma.GetGeomObject(0)->NodeTM->Pos;
  EXPECT_EQ(pos.X, 0.0f);
  EXPECT_EQ(pos.Y, 2.5f);
  EXPECT_EQ(pos.Z, 3.0f);
}

TEST(Recover, WhichTokensAreSpecialValues) {
  // Each of these counts as a special value and is mended with one warning. This includes '1#INF'
  // without the dot and '-1,#IND00' with a comma.
  for (const char* token : {"-1.#IND", "1.#QNAN0", "1.#INF", "+1.#SNAN", "-1,#IND00", "1#INF"}) {
    EXPECT_EQ(MendText(std::string("*X ") + token).Warnings.size(), 1u) << token;
  }
  // None of these counts. Some have no digit before '#' ("#INF", "-.#IND"), some have a digit or
  // '-' inside the word, and one is quoted. They pass through unmended.
  for (const char* token : {"#INF", "1.#", "1.#0", "-.#IND", "1.#IN-D", "\"1.#INF\"", "1.5"}) {
    EXPECT_TRUE(MendText(std::string("*X ") + token).Warnings.empty()) << token;
  }
}

TEST(Recover, DeepNesting) {
  // Blocks no reader knows, nested deep and left open: one entry for all of
  // them in the pass, one warning, and the strict reader gets through.
  std::string text = "*GEOMOBJECT { *NODE_NAME \"a\"\n";
  for (int i = 0; i < 200000; ++i)
    text += i % 2 ? "{ " : "*X { ";
  TASEFile doc;
  const auto warnings = doc.LoadFromText(text + "\n*GEOMOBJECT { *NODE_NAME \"b\" }", kRecover);
  EXPECT_EQ(warnings,
            (std::vector<TASEWarning>{{3,
                                       "'*GEOMOBJECT' opened at line 1 was not closed before "
                                       "'*GEOMOBJECT' at line 3"}}));
  EXPECT_EQ(Outline(doc), "objects a b");
  EXPECT_EQ(MendText(text).Warnings,
            (std::vector<TASEWarning>{{2, "200001 blocks not closed at the end of the file"}}));
}

TEST(Recover, LoadingIntoADocumentAppendsOnlyTheMendedReading) {
  // The strict attempt read the comment and object a before it failed;
  // none of that may stay beside what the second reading makes of it.
  TASEFile doc;
  doc.LoadFromText("*COMMENT \"first\" *GEOMOBJECT { *NODE_NAME \"pre\" }");
  doc.LoadFromText(CaseNamed("AnyOtherErrorEndsTheReadingAtItsLine").text, kRecover);
  // "pre" comes from the first load and stays first. a and b appear once each, so the strict
  // attempt's partial objects were not kept.
  EXPECT_EQ(Outline(doc), "objects pre a b");
  // "first" from the first load, then "kept" from the mended reading. There is no second copy of
  // "kept" from the failed strict attempt.
  ASSERT_EQ(doc.Comments.size(), 2u);
  EXPECT_EQ(doc.Comments[1]->Text, "kept");
}

TEST(Recover, AnErrorTakesItsPlaceAmongTheAnimationsWarnings) {
  // The helper's block is read aside whole before the top level reads it
  // again, so its animation's warning (line 6) is known before the error
  // the top level then meets at line 4: the two still come in line order.
  TASEFile doc;
  const auto warnings = doc.LoadFromText(
      "*3DSMAX_ASCIIEXPORT 200\n*HELPEROBJECT {\n*NODE_NAME \"h\"\n"
      "*SCENE { *SCENE_FIRSTFRAME x }\n"
      "*TM_ANIMATION { *NODE_NAME \"h\" *CONTROL_POS_TRACK {\n"
      "*CONTROL_POS_SAMPLE 0 1 2 y\n} }\n}\n",
      kRecover);
  EXPECT_EQ(warnings,
            (std::vector<TASEWarning>{
                {4, "'x' is not a valid integer value"},
                {6, "position key left out: 'y' is not a valid floating point value"}}));
}

TEST(Recover, OffByDefault) {
  TASEFile doc;
  EXPECT_THROW(
      doc.LoadFromText(CaseNamed("MaterialListLeftOpenBeforeAnObject").text, TASELoadOptions{}),
      EParseError);
  // Recovery mends text; a file that cannot be opened still throws, even with Recover set.
  EXPECT_THROW(doc.LoadFromFile("/nonexistent-tessaly/none.ase", kRecover), EParseError);
}

TEST(RecoverCorpus, FilesTheStrictReadingLoadsComeOutTheSame) {
  const std::filesystem::path dir = TESSALY_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".ase") continue;
    SCOPED_TRACE(entry.path().filename().string());
    TASEFile strict;
    bool loads = true;
    try {
      strict.LoadFromFile(entry.path().string());
    } catch (const EParseError&) {
      loads = false;
    }
    TASEFile recovered;
    const auto warnings = recovered.LoadFromFile(entry.path().string(), kRecover);
    // Warnings are empty exactly when the strict reading loads. So every corpus file the strict
    // reading rejects must produce at least one warning.
    EXPECT_EQ(warnings.empty(), loads);
    if (loads) {
      // The full dumps are compared, so the recovering reading must change nothing in a file that
      // needs no mending.
      EXPECT_EQ(DumpJson(recovered), DumpJson(strict));
    }
  }
}

// A broken corpus file reads as the copy mended by hand with the strict
// reading.
struct BrokenFile {
  const char* name;
  const char* find;     // the first occurrence of this, or every one with `all`
  const char* replace;  // becomes this in the hand-fixed copy
  bool all;
  // The total number of warnings the recovering reading returns for the file.
  size_t warningCount;
  // Only the first warning is compared in full. The others are counted by warningCount.
  TASEWarning first;
  // Expected number of top-level geometry objects, and the face count of the first one's mesh.
  int objects;
  int faces;
};

// The first entry's warning, "3 values such as '-1.#IND' read as 0", shows that one warning can
// stand for several special values on one line.
const BrokenFile kBrokenFiles[] = {
    {"28_cafu_tonnetest_lod5_mapchannel.ase",
     "-1.#IND",
     "0.0",
     true,
     8,
     {136, "3 values such as '-1.#IND' read as 0"},
     1,
     12},
    {"35_trenchbroom_player_missing_brace.ase",
     "\n*GEOMOBJECT",
     "\n} *GEOMOBJECT",
     false,
     1,
     {31, "'*MATERIAL_LIST' opened at line 12 was not closed before '*GEOMOBJECT' at line 31"},
     1,
     726},
    {"36_trenchbroom_cuboid_io_scene_ase.ase",
     "*MATERIAL {",
     "*MATERIAL 0 {",
     false,
     1,
     {4, "No number after '*MATERIAL': numbered 0"},
     1,
     12},
};

TEST(RecoverCorpus, BrokenFilesReadAsTheirHandFixedCopies) {
  const std::filesystem::path dir = TESSALY_CORPUS_DIR;
  for (const BrokenFile& b : kBrokenFiles) {
    SCOPED_TRACE(b.name);
    std::string fixed = ReadFile(dir / b.name);
    const std::string find = b.find;
    // The next search starts past the inserted text, so a replacement that contains `find` would
    // not be found again. Without `all`, the loop ends after the first occurrence.
    for (size_t at = fixed.find(find); at != std::string::npos;
         at = b.all ? fixed.find(find, at + std::strlen(b.replace)) : std::string::npos) {
      fixed.replace(at, find.size(), b.replace);
    }
    // MustLoad fails the test if the hand-fixed copy does not load strictly, so the comparison
    // below is against a known good reading.
    const auto handFixed = test::MustLoad(fixed);

    TASEFile recovered;
    const auto warnings = recovered.LoadFromFile((dir / b.name).string(), kRecover);
    // ASSERT, not EXPECT: warnings[0] below must exist.
    ASSERT_EQ(warnings.size(), b.warningCount);
    EXPECT_EQ(warnings[0], b.first);
    EXPECT_EQ(DumpJson(recovered), DumpJson(*handFixed));
    ASSERT_EQ(recovered.GeomObjectCount(), b.objects);
    // Safe to index 0 only because the count of objects was asserted on the line above.
    EXPECT_EQ(recovered.GetGeomObject(0)->Mesh->FaceList->Count(), b.faces);
  }
}

}  // namespace
}  // namespace tessaly
