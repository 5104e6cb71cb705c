// The ASE writer: each rule of the reader that the text must respect, as a
// small file read, written and read back to the same document; the layout
// other readers expect; numbers that read back bit for bit; and what a
// document that no reading gave is written as.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "ase_model/ase_numbers.h"
#include "ase_writer/ase_text.h"
#include "ase_writer/ase_writer.h"
#include "parser_test_util.h"

namespace tessaly {
namespace {

using test::DumpJson;
using test::MustLoad;

// One row of the round-trip table. The instantiation below turns the name into the test's suffix,
// and PrintTo shows it when a case fails.
struct Case {
  // Must be unique and made only of letters, digits and underscores, because gtest requires that
  // of parameter names.
  const char* name;
  // The source text the round trip starts from. The same strict reading, MustLoad, is applied to
  // it and later to the text written from it.
  const char* text;
  // The warning the writing gives, where the reading kept less than the
  // file had.
  const char* warning = nullptr;
};

// One row per rule: read, written and read back, the document must be the
// same, field for field, each float bit for bit.
const Case kCases[] = {
    {"GapsInNumberedTables", R"(
*MATERIAL_LIST {
  *MATERIAL 2 { *MATERIAL_NAME "two" *NUMSUBMTLS 4
    *SUBMATERIAL 3 { *MATERIAL_NAME "sub three" } }
  *MATERIAL 0 { *MATERIAL_NAME "zero" }
}
*GEOMOBJECT { *NODE_NAME "g" *MESH {
  *MESH_VERTEX_LIST { *MESH_VERTEX 2 1.5 2.5 3.5 *MESH_VERTEX 0 -1 -2 -3 }
  *MESH_FACE_LIST { *MESH_FACE 3: A: 0 B: 1 C: 2 AB: 1 BC: 0 CA: 1 *MESH_SMOOTHING 1 *MESH_MTLID 2 }
  *MESH_TVERTLIST { *MESH_TVERT 1 0.25 0.75 0 }
  *MESH_MAPPINGCHANNEL 4 { *MESH_TVERTLIST { *MESH_TVERT 0 1 1 1 } }
} }
)"},
    {"NamesWithSpacesQuotesAndKeywords", R"(
*3DSMAX_ASCIIEXPORT 200
*COMMENT "two    words   and *GEOMOBJECT inside"
*COMMENT "'single quoted'"
*COMMENT ""
*SCENE { *SCENE_FILENAME "C:\max files\scene one.max" }
*GEOMOBJECT { *NODE_NAME "Box  01" *NODE_PARENT "a parent" }
*GEOMOBJECT { *NODE_NAME "ends in a quote""" }
*GEOMOBJECT { *NODE_NAME "{ braced }" }
*GROUP "the group" { *GEOMOBJECT { *NODE_NAME "in group" } }
)"},
    {"OneWordValues", R"(
*MATERIAL_LIST { *MATERIAL 0 {
  *MATERIAL_SHADING *MATERIAL_XP_FALLOFF 0.5
  *MATERIAL_FALLOFF "In"
  *MAP_DIFFUSE { *MAP_TYPE "Screen" *BITMAP_FILTER Pyramidal *BITMAP "a b.tga" }
} }
*LIGHTOBJECT { *NODE_NAME "l" *LIGHT_TYPE Omni *LIGHT_SHADOWS Off *LIGHT_SPOTSHAPE Circle }
)"},
    {"EveryKeyKind", R"(
*SCENE { *SCENE_FIRSTFRAME 0 *SCENE_LASTFRAME 100 *SCENE_FRAMESPEED 30 *SCENE_TICKSPERFRAME 160 }
*GEOMOBJECT { *NODE_NAME "a"
  *TM_ANIMATION { *NODE_NAME "a"
    *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 1 2 3 *CONTROL_POS_SAMPLE 160 4 5 6 }
    *CONTROL_ROT_TRACK { *CONTROL_ROT_SAMPLE 0 0 0 1 0.5 }
    *CONTROL_SCALE_TRACK { *CONTROL_SCALE_SAMPLE 0 1 1 2 0 0 1 0.25 }
  } }
*HELPEROBJECT { *NODE_NAME "b"
  *TM_ANIMATION { *NODE_NAME "b"
    *CONTROL_POS_LINEAR { *CONTROL_POS_KEY 0 1 2 3 }
    *CONTROL_ROT_LINEAR { *CONTROL_ROT_KEY 0 1 0 0 0.1 }
    *CONTROL_SCALE_LINEAR { *CONTROL_SCALE_KEY 0 2 2 2 0 1 0 0.2 }
  } }
*HELPEROBJECT { *NODE_NAME "c"
  *TM_ANIMATION { *NODE_NAME "c"
    *CONTROL_POS_BEZIER { *CONTROL_BEZIER_POS_KEY 0 1 2 3 0.1 0.2 0.3 -0.1 -0.2 -0.3 3 }
    *CONTROL_ROT_BEZIER { *CONTROL_ROT_KEY 320 0 1 0 -0.7 }
    *CONTROL_SCALE_BEZIER { *CONTROL_BEZIER_SCALE_KEY 0 1 2 3 0 0 1 0 1 1 1 2 2 2 0 }
  } }
*HELPEROBJECT { *NODE_NAME "d"
  *TM_ANIMATION { *NODE_NAME "d"
    *CONTROL_POS_TCB { *CONTROL_TCB_POS_KEY 0 1 2 3 25 0 0 0 0 }
    *CONTROL_ROT_TCB { *CONTROL_TCB_ROT_KEY 0 0 0 1 1.5 0 0.5 -0.5 0.25 1 }
    *CONTROL_SCALE_TCB { *CONTROL_TCB_SCALE_KEY 0 1 1 1 0 0 0 0 0.1 0.2 0.3 0.4 0.5 }
  } }
)"},
    // A track's block takes key lines of every kind: each keeps its own.
    {"KeysOfAnotherKindInATrack", R"(
*HELPEROBJECT { *NODE_NAME "h"
  *TM_ANIMATION { *NODE_NAME "h"
    *CONTROL_POS_LINEAR { *CONTROL_POS_KEY 0 1 2 3 *CONTROL_BEZIER_POS_KEY 160 1 2 3 1 0 0 0 1 0 0
                          *CONTROL_TCB_POS_KEY 320 0 0 0 0 0 1 0 0 }
    *CONTROL_ROT_TRACK { *CONTROL_TCB_ROT_KEY 0 0 0 1 1 0.5 0 0 0 0 }
  } }
)"},
    // The reader reads a sub-material's keywords into the material around
    // it too.
    {"SubMaterialsAndTheirParent", R"(
*MATERIAL_LIST { *MATERIAL_COUNT 1 *MATERIAL 0 {
  *MATERIAL_NAME "Multi" *MATERIAL_CLASS "Multi/Sub-Object" *MATERIAL_SHINE 0.25
  *MAP_BUMP { *MAP_NAME "parent bump" }
  *NUMSUBMTLS 2
  *SUBMATERIAL 0 { *MATERIAL_NAME "red" *MATERIAL_DIFFUSE 1 0 0 *MATERIAL_SHINE 0.5
    *MAP_DIFFUSE { *BITMAP "red.tga" *UVW_U_TILING 2 }
    *SUBMATERIAL 0 { *MATERIAL_NAME "nested" *MAP_OPACITY { *BITMAP "o.tga" } } }
  *SUBMATERIAL 1 { *MATERIAL_NAME "blue" *MATERIAL_DIFFUSE 0 0 1 *MAP_BUMP { *MAP_NAME "sub bump" } }
} }
)"},
    {"MappingChannelsAfterTheMeshLists", R"(
*GEOMOBJECT { *MESH {
  *MESH_NUMTVERTEX 2
  *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 *MESH_TVERT 1 1 0 0 }
  *MESH_TFACELIST { *MESH_TFACE 0 0 1 1 }
  *MESH_MAPPINGCHANNEL 2 { *MESH_NUMTVERTEX 1 *MESH_TVERTLIST { *MESH_TVERT 0 0.5 0.5 0 }
                           *MESH_TFACELIST { *MESH_TFACE 0 0 0 0 } }
  *MESH_MAPPINGCHANNEL 3 { *MESH_NUMTVERTEX 3 *MESH_TVERTLIST { *MESH_TVERT 2 0.1 0.2 0.3 } }
} }
)"},
    // Without lists of its own, the mesh's lists are a channel's.
    {"OnlyAMappingChannel", R"(
*GEOMOBJECT { *MESH {
  *MESH_MAPPINGCHANNEL 2 { *MESH_TVERTLIST { *MESH_TVERT 0 0.5 0.5 0 } *MESH_TFACELIST { } }
} }
)"},
    // The mesh's lists are those read last: here its own, after a channel.
    {"MappingChannelBeforeTheMeshLists", R"(
*GEOMOBJECT { *MESH {
  *MESH_MAPPINGCHANNEL 2 { *MESH_TVERTLIST { *MESH_TVERT 0 0.5 0.5 0 }
                           *MESH_TFACELIST { *MESH_TFACE 0 0 0 0 } }
  *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 }
  *MESH_NUMTVERTEX 7
} }
*GEOMOBJECT { *MESH {
  *MESH_TFACELIST { *MESH_TFACE 0 1 1 1 }
  *MESH_MAPPINGCHANNEL 2 { *MESH_TVERTLIST { *MESH_TVERT 0 0.5 0.5 0 }
                           *MESH_TFACELIST { *MESH_TFACE 0 0 0 0 } }
  *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 }
} }
)"},
    {"SmoothingOnTheLineAndAsATag", R"(
*GEOMOBJECT { *MESH { *MESH_FACE_LIST {
  *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1,2,32 *MESH_MTLID 3
  *MESH_FACE 1: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING *MESH_MTLID -1
  *MESH_FACE 2: A: 0 B: 1 C: 2 AB: 0 BC: 0 CA: 0
  *MESH_SMOOTHING 5
  *MESH_FACE 3: A: 0 B: 1 C: 2 AB: 0 BC: 0 CA: 0 *MESH_SMOOTHING 2
  *MESH_MTLID 1
  *MESH_SMOOTHING 40
  *MESH_FACE 4: A: 2147483647 B: -5 C: 0 AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 3 *MESH_MTLID 0
  *MESH_SMOOTHING -2
} } }
)"},
    // Counts are what the file declares, not what the lists hold.
    {"DeclaredCountsKept", R"(
*GEOMOBJECT { *MESH { *TIMEVALUE 160
  *MESH_NUMVERTEX 12 *MESH_NUMFACES 0 *MESH_NUMTVERTEX 5 *MESH_NUMCVERTEX -1
  *MESH_VERTEX_LIST { *MESH_VERTEX 0 0 0 0 }
  *MESH_CVERTLIST { *MESH_VERTCOL 0 1 0.5 0 *MESH_VERTCOL 1 0 0 0 }
  *MESH_CFACELIST { *MESH_CFACE 0 0 1 1 }
} }
)"},
    {"DefaultsThatAreNotZero", R"(
*SCENE { }
*MATERIAL_LIST { *MATERIAL 0 { *MAP_DIFFUSE { } } }
*GEOMOBJECT { *NODE_TM { *TM_ROW3 1 2 3 } *MESH { } }
*HELPEROBJECT { *NODE_TM { } }
)"},
    {"NormalsBeyondTheFaces", R"(
*GEOMOBJECT { *MESH {
  *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 0 }
  *MESH_NORMALS {
    *MESH_FACENORMAL 0 0 0 1 *MESH_VERTEXNORMAL 0 0 0 1 *MESH_VERTEXNORMAL 1 0 1 0
    *MESH_VERTEXNORMAL 2 1 0 0 *MESH_VERTEXNORMAL 0 0 0 -1
    *MESH_FACENORMAL 2 0 -1 0 *MESH_VERTEXNORMAL 6 0.5 0.5 0.5
  }
} }
*GEOMOBJECT { *MESH { *MESH_NORMALS { *MESH_VERTEXNORMAL 1 1 1 1 } } }
)"},
    {"HelpersCamerasLightsAndGroups", R"(
*HELPEROBJECT { *NODE_NAME "Dummy01" *HELPER_CLASS "Dummy"
  *NODE_TM { *NODE_NAME "Dummy01" *TM_ROW0 1 0 0 *TM_ROW1 0 1 0 *TM_ROW2 0 0 1 *TM_ROW3 5 5 5 }
  *BOUNDINGBOX_MIN -1 -1 -1 *BOUNDINGBOX_MAX 1 1 1 }
*CAMERAOBJECT { *NODE_NAME "Camera01" *NODE_PARENT "Dummy01" *CAMERA_TYPE Target
  *NODE_TM { *NODE_NAME "Camera01" *TM_ROW3 0 -100 0 }
  *NODE_TM { *NODE_NAME "Camera01.Target" *TM_ROW3 0 0 0 }
  *CAMERA_SETTINGS { *TIMEVALUE 0 *CAMERA_NEAR 1 *CAMERA_FAR 1000 *CAMERA_FOV 0.7854
                     *CAMERA_TDIST 100 *CAMERA_HITHER 2 *CAMERA_YON 500 }
  *TM_ANIMATION { *NODE_NAME "Camera01" *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 0 -100 0 } }
  *TM_ANIMATION { *NODE_NAME "Camera01.Target" *CONTROL_POS_TRACK { *CONTROL_POS_SAMPLE 0 0 0 0 } } }
*LIGHTOBJECT { *NODE_NAME "Spot" *LIGHT_TYPE Target *NODE_TM { } *NODE_TM { } *NODE_TM { *TM_POS 1 2 3 }
  *LIGHT_USELIGHT 1 *LIGHT_OVERSHOOT 0.0
  *LIGHT_SETTINGS { *TIMEVALUE 0 *LIGHT_COLOR 1 0.9 0.8 *LIGHT_INTENS 1.5 *LIGHT_ASPECT 1
    *LIGHT_HOTSPOT 43 *LIGHT_FALLOFF 45 *LIGHT_TDIST 240 *LIGHT_ATTNSTART 80 *LIGHT_ATTNEND 200 } }
*GROUP "Outer" {
  *HELPEROBJECT { *NODE_NAME "grouped helper" }
  *GEOMOBJECT { *NODE_NAME "grouped object" *PROP_MOTIONBLUR 0 *PROP_CASTSHADOW 1 *PROP_RECVSHADOW 00 }
  *CAMERAOBJECT { *NODE_NAME "grouped camera" }
  *LIGHTOBJECT { *NODE_NAME "grouped light" }
}
*GROUP "Second" { }
)"},
    // An object's reader reads its animations' *NODE_NAME too.
    {"AnimationNamingAnotherNode", R"(
*GEOMOBJECT { *NODE_NAME "Box01" *NODE_PARENT "Root"
  *TM_ANIMATION { *NODE_NAME "Box01-anim" *CONTROL_POS_TRACK { } }
  *MATERIAL_REF 4 }
)"},
    {"MeshAnimationCount", R"(
*GEOMOBJECT { *NODE_NAME "m"
  *MESH { *MESH_NUMVERTEX 1 *MESH_VERTEX_LIST { *MESH_VERTEX 0 1 1 1 } }
  *MESH_ANIMATION { *MESH { *TIMEVALUE 0 } *MESH { *TIMEVALUE 160 } }
  *MESH { *MESH_NUMVERTEX 2 *MESH_VERTEX_LIST { *MESH_VERTEX 1 2 2 2 } }
}
)",
     "object \"m\": the 2 meshes of its *MESH_ANIMATION are not kept by the reading; they are "
     "written empty"},
    {"NumbersAtTheEdgesOfFloat", R"(
*GEOMOBJECT { *MESH { *MESH_VERTEX_LIST {
  *MESH_VERTEX 0 -0.0000 0.1 0.3333333333
  *MESH_VERTEX 1 1e39 -1e39 340282346638528859811704183484516925440
  *MESH_VERTEX 2 1.4e-45 -1e-50 1.17549435e-38
  *MESH_VERTEX 3 16777217 123456789012.5 -98765.4321e-3
} } }
)"},
    {"CommaAsTheDecimalSeparator", R"(
*SCENE { *SCENE_BACKGROUND_STATIC 0,5 0,25 1,0 }
*MATERIAL_LIST { *MATERIAL 0 { *MATERIAL_SHINE 0,1 } }
)"},
    // The keyword as the file's last token gives an empty version.
    {"HeaderWithoutAVersion", "*COMMENT \"c\"\n*3DSMAX_ASCIIEXPORT"},
    {"TwoSidedMaterials", R"(
*MATERIAL_LIST { *MATERIAL 0 { *MATERIAL_NAME "leaves" *MATERIAL_TWOSIDED }
  *MATERIAL 1 { *SUBMATERIAL 0 { *MATERIAL_TWOSIDED } *SUBMATERIAL 1 { } } }
)"},
    // A group's lists hold its nested groups' nodes, which the nested
    // groups name by where they stand.
    {"NestedGroups", R"(
*GROUP "Outer" {
  *GEOMOBJECT { *NODE_NAME "a" }
  *GROUP "Inner" {
    *HELPEROBJECT { *NODE_NAME "h" }
    *GEOMOBJECT { *NODE_NAME "b" }
    *GROUP "Innermost" { *GEOMOBJECT { *NODE_NAME "c" } *LIGHTOBJECT { *NODE_NAME "l" } }
    *GROUP "Empty" { }
  }
  *GEOMOBJECT { *NODE_NAME "d" }
  *GROUP "Second" { *CAMERAOBJECT { *NODE_NAME "cam" } }
}
)"},
    {"ReplacedChildren", R"(
*SCENE { *SCENE_FILENAME "first" } *SCENE { *SCENE_FIRSTFRAME 5 }
*GEOMOBJECT { *MESH { *MESH_VERTEX_LIST { *MESH_VERTEX 0 1 1 1 } } *MESH { }
  *NODE_TM { *TM_POS 1 1 1 } *NODE_TM { *TM_SCALE 2 2 2 } }
)"},
};

// gtest finds this overload by argument-dependent lookup and uses it to print a failing parameter.
// A failure then names the case instead of dumping the struct's bytes or the whole ASE text.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// Holds no state of its own; it only carries a Case to each TEST_P.
class WriterRoundTrip : public ::testing::TestWithParam<Case> {};

// The steps, in order: read, write, compare the warnings, read the written text back, compare the
// two documents, read it with recovery, then write it a second time.
TEST_P(WriterRoundTrip, ReadsBackToTheSameDocument) {
  // The reference document that every later result is compared with.
  const std::unique_ptr<TASEFile> read = MustLoad(GetParam().text);
  const TASEWriteResult written = WriteAse(*read);
  std::vector<TASEWarning> expected;
  if (GetParam().warning) expected.push_back({0, GetParam().warning});
  // The vectors are compared whole, so the order and the count of warnings matter as well as their
  // text.
  EXPECT_EQ(written.Warnings, expected);
  // The written text must pass the same strict load the original did.
  const std::unique_ptr<TASEFile> again = MustLoad(written.Text);
  // The documents are compared through their JSON dumps, so this holds as far as the dump shows
  // each field. On a failure the written text is printed, so the line that lost something can be
  // found.
  EXPECT_EQ(DumpJson(*read), DumpJson(*again)) << "--- written ---\n" << written.Text;
  // Strict reading takes it whole, so the recovering one has nothing to mend.
  TASEFile recovered;
  // An empty result from the recovering load means it found nothing to report.
  EXPECT_TRUE(recovered.LoadFromText(written.Text, {.Recover = true}).empty());
  // Written again, the text is the same.
  EXPECT_EQ(WriteAse(*again).Text, written.Text);
}

// Each row of kCases becomes one test, Rules/WriterRoundTrip.ReadsBackToTheSameDocument/<name>.
// The lambda supplies that name, so two rows with the same name would clash.
INSTANTIATE_TEST_SUITE_P(Rules, WriterRoundTrip, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The layout 3ds Max's exporter writes, which other readers' hand-written
// parsers expect: tabs, padded indices, labels, CRLF.
TEST(WriterLayout, LinesAsThreeDSMaxWritesThem) {
  // One vertex, one face with two smoothing groups and a material id, and one texture vertex. This
  // is just enough to produce each line checked below.
  const std::unique_ptr<TASEFile> read = MustLoad(R"(*3DSMAX_ASCIIEXPORT 200
*GEOMOBJECT { *NODE_NAME "Box 01" *MESH {
  *MESH_VERTEX_LIST { *MESH_VERTEX 0 1 -2.5 0.1 }
  *MESH_FACE_LIST { *MESH_FACE 12: A: 0 B: 1 C: 2 AB: 1 BC: 0 CA: 1 *MESH_SMOOTHING 1,3 *MESH_MTLID 2 }
  *MESH_TVERTLIST { *MESH_TVERT 0 0.5 1 0 }
} })");
  // Only the text is checked here; the warnings are not.
  const std::string text = WriteAse(*read).Text;
  // Each entry must appear verbatim in the text, and most end in CRLF so that a whole line is
  // matched. The tabs show the depth: one inside the object, two inside the mesh, three for list
  // entries. Indices are right-aligned in five columns ("   12", "    0"). Whole reals keep ".0",
  // so 1 becomes "1.0". *MESH_NUMTVERTEX is 0 although the list holds one vertex, because the
  // count written is the one the file declared, and here it declared none.
  for (const char* line :
       {"*3DSMAX_ASCIIEXPORT 200\r\n", "*GEOMOBJECT {\r\n", "\t*NODE_NAME \"Box 01\"\r\n",
        "\t\t\t*MESH_VERTEX    0\t1.0\t-2.5\t0.1\r\n",
        "\t\t\t*MESH_FACE   12:    A:    0 B:    1 C:    2 AB:    1 BC:    0 CA:    1\t "
        "*MESH_SMOOTHING 1,3 \t*MESH_MTLID 2\r\n",
        "\t\t*MESH_NUMTVERTEX 0\r\n", "\t\t\t*MESH_TVERT 0\t0.5\t1.0\t0.0\r\n",
        "\t\t*MESH_NUMTVFACES", "\t\t*MESH_NUMCVERTEX 0\r\n"}) {
    // The one entry that must be absent. No *MESH_TFACELIST was read, so no count line is written
    // for it. The match stops before the number, so no value at all may follow.
    if (std::string_view(line) == "\t\t*MESH_NUMTVFACES") {
      // Absent means find returns npos.
      EXPECT_EQ(text.find(line), std::string::npos) << "no texture faces, no count";
      // Skips the presence check below for this entry.
      continue;
    }
    // On a failure, prints the missing line and the whole text so the two can be compared.
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n--- written ---\n" << text;
  }
  // The first LF must directly follow the first CR of a CRLF. If the text had no LF, find gives
  // npos, while npos + 1 wraps to 0, so the check would fail as it should.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "every line ends with CRLF";
}

// Every float reads back to itself: the edges of the range, and a sweep of
// bit patterns.
TEST(WriterNumbers, RealsReadBackBitForBit) {
  // Hand-picked values: both zeros, 0.1 and 1/3, which have no short exact decimal, the smallest
  // denormal (1e-45f rounds to it) and its negative, the smallest normal, the largest finite value
  // both ways, both infinities, and 2^24, above which not every integer is a float.
  std::vector<float> values = {0.0f,
                               -0.0f,
                               0.1f,
                               1.0f / 3,
                               1e-45f,
                               -1e-45f,
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               -std::numeric_limits<float>::max(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               16777216.0f,
                               0.5f};
  // A fixed seed, 27, so every run sweeps the same 200000 bit patterns.
  std::mt19937 random(27);
  for (int i = 0; i < 200000; ++i) {
    // mt19937 yields 32-bit values; each one is taken as the bits of a float.
    const uint32_t bits = static_cast<uint32_t>(random());
    float f;
    // memcpy reinterprets the bits without breaking type-aliasing rules.
    std::memcpy(&f, &bits, sizeof f);
    // NaNs are left out of the sweep; FormatReal's handling of them is checked at the end.
    if (!std::isnan(f)) values.push_back(f);
  }
  // The output is used as (text, length), not as a C string.
  char text[kMaxRealChars];
  for (const float value : values) {
    size_t length;
    // ASSERT stops at the first bad value, so one broken pattern cannot flood the log with
    // failures.
    ASSERT_TRUE(FormatReal(value, text, length));
    const std::string_view written(text, length);
    // Every written real has a decimal point, the infinities included.
    ASSERT_NE(written.find('.'), std::string_view::npos) << written;
    // Read back with '.' as the separator, the form the writer uses.
    const std::optional<float> read = ParseReal(written, '.');
    ASSERT_TRUE(read) << written;
    // Compared with memcmp rather than ==, because == would take -0.0 and 0.0 as equal.
    ASSERT_EQ(std::memcmp(&*read, &value, sizeof value), 0) << written;
  }
  size_t length;
  // 0.1f gives "0.1", the shortest text that reads back to it, not all of its decimal digits.
  EXPECT_TRUE(FormatReal(0.1f, text, length));
  EXPECT_EQ(std::string_view(text, length), "0.1");
  // Negative zero keeps its sign: "-0.0".
  EXPECT_TRUE(FormatReal(-0.0f, text, length));
  EXPECT_EQ(std::string_view(text, length), "-0.0");
  // A NaN returns false, yet still leaves "0.0" in the buffer. That is what the NaN vertex of the
  // warnings test reads back as.
  EXPECT_FALSE(FormatReal(std::numeric_limits<float>::quiet_NaN(), text, length));
  EXPECT_EQ(std::string_view(text, length), "0.0");
}

// The quoted-text reading joins words with single blanks and ends at the
// first word that ends with a double quote.
TEST(WriterTexts, WhichTextsReadBack) {
  // Each row gives a text, whether the quoted reading returns it unchanged, and the nearest text
  // that it does return unchanged.
  const struct {
    const char* text;
    bool readsBack;
    // For example, runs of blanks shrink to one, leading and trailing blanks go, a tab or CRLF
    // becomes a blank, a quote that ends an inner word becomes an apostrophe, and the lone brace
    // of "a { b" becomes "(".
    const char* nearest;
  } cases[] = {
      {"", true, ""},
      {"Box01", true, "Box01"},
      {"two words", true, "two words"},
      {"ends with \"", true, "ends with \""},
      {"\"", true, "\""},
      {"{ braces }", true, "{ braces }"},
      {"two  blanks", false, "two blanks"},
      {" leading", false, "leading"},
      {"trailing ", false, "trailing"},
      {"a\ttab", false, "a tab"},
      {"line\r\nbreak", false, "line break"},
      {"early\" end", false, "early' end"},
      {"a { b", false, "a ( b"},
  };
  // Each row is checked three ways: the test of whether it reads back, the nearest text, and that
  // the nearest text itself reads back.
  for (const auto& c : cases) {
    EXPECT_EQ(QuotedReadsBack(c.text), c.readsBack) << c.text;
    EXPECT_EQ(QuotedThatReadsBack(c.text), c.nearest) << c.text;
    // The nearest text is a fixed point, so applying QuotedThatReadsBack to it again would change
    // nothing.
    EXPECT_TRUE(QuotedReadsBack(QuotedThatReadsBack(c.text))) << c.text;
  }
}

// A document that no reading gave: what ASE text cannot say is written as
// near as it can be, each with a warning, and the text still reads.
TEST(WriterWarnings, WhatTheTextCannotSay) {
  // Built by hand with five things ASE text cannot say. Each one should give exactly one warning,
  // and the count is checked below.
  TASEFile document;
  auto object = std::make_unique<TASEGeomObject>();
  // The tab can't survive the quoted reading, so the name is written as "tab here".
  object->NodeName = "tab\there";
  object->Mesh = std::make_unique<TASEMesh>();
  object->Mesh->VertexList = std::make_unique<TASEMeshVertexList>();
  // The NaN is written as 0.0, as checked after the read-back.
  object->Mesh->VertexList->Vertices.push_back({std::numeric_limits<float>::quiet_NaN(), 1, 2});
  // Texture coordinates without mapping channels: the mesh's own, written
  // without a word.
  object->Mesh->TVertexList = std::make_unique<TASEMeshTVertexList>();
  // One texture vertex with no mapping channel. This is expected to add no warning.
  object->Mesh->TVertexList->TVertices.push_back({0.5f, 0.25f, 0});
  object->MeshAnimation = std::make_unique<TASEMeshAnimation>();
  // A count with no meshes. The meshes are warned about, but the count itself still reads back as
  // 2.
  object->MeshAnimation->MeshCount = 2;
  document.GeomObjects.push_back(std::move(object));
  document.MaterialList = std::make_unique<TASEMaterialList>();
  document.MaterialList->Materials.push_back(std::make_unique<TASEMaterial>());
  // The shading word "}" is left out, with a warning.
  document.MaterialList->Materials[0]->Shading = "}";
  // An alpha other than the default isn't written; the warning names the diffuse colour.
  document.MaterialList->Materials[0]->Diffuse.A = 0.5f;

  const TASEWriteResult written = WriteAse(document);
  std::string all;
  for (const TASEWarning& w : written.Warnings) {
    EXPECT_EQ(w.Line, 0);
    // The warnings are joined so each expected phrase can be found whatever order they come in.
    all += w.Message + "\n";
  }
  for (const char* expected :
       {"\"tab\there\" is written as \"tab here\"", "1 values that are not numbers (NaN)",
        "*MATERIAL_SHADING \"}\" is left out", "diffuse colour: its alpha is not written",
        "the 2 meshes of its *MESH_ANIMATION are not kept"}) {
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n--- warnings ---\n" << all;
  }
  // Five: one for each phrase above. The texture vertex adds none.
  EXPECT_EQ(written.Warnings.size(), 5u) << all;
  // Despite the replacements, the text still passes the strict load.
  const std::unique_ptr<TASEFile> again = MustLoad(written.Text);
  ASSERT_EQ(again->GeomObjects.size(), 1u);
  // The mesh's own texture vertex list is written and read back with its one vertex.
  EXPECT_EQ(again->GeomObjects[0]->Mesh->TVertexList->TVertices.size(), 1u);
  EXPECT_EQ(again->GeomObjects[0]->NodeName, "tab here");
  EXPECT_EQ(again->GeomObjects[0]->Mesh->VertexList->Vertices[0].X, 0.0f);
  EXPECT_EQ(again->GeomObjects[0]->MeshAnimation->MeshCount, 2);
}

// A large model's objects are written on two threads: the same text and
// the same warnings, in the same order, as on one.
TEST(WriterThreads, TheSameTextOnAnyNumberOfThreads) {
  // Twelve objects with 6000 + 500 × o vertices each, from 6000 up to 11500. That is 105000
  // vertices and as many faces, and the text comes to more than 4 MiB, which is checked below.
  TASEFile document;
  for (int o = 0; o < 12; ++o) {
    auto object = std::make_unique<TASEGeomObject>();
    // The tab gives each of the 12 objects one warning.
    object->NodeName = "object\t" + std::to_string(o);  // each one a warning
    object->Mesh = std::make_unique<TASEMesh>();
    object->Mesh->VertexList = std::make_unique<TASEMeshVertexList>();
    object->Mesh->FaceList = std::make_unique<TASEMeshFaceList>();
    for (int v = 0; v < 6000 + 500 * o; ++v) {
      object->Mesh->VertexList->Vertices.push_back(
          {static_cast<float>(v) / 7, static_cast<float>(o), -static_cast<float>(v) / 3});
      // Each object's faces differ by o and by the bit 1u << o, so pieces joined in the wrong
      // order would change the text.
      object->Mesh->FaceList->Faces.push_back({v, v + 1, v + 2, true, false, true, 0, o, 1u << o});
    }
    // A NaN in object 9 makes the thirteenth warning.
    if (o == 9) object->Mesh->VertexList->Vertices[5].Y = std::numeric_limits<float>::quiet_NaN();
    document.GeomObjects.push_back(std::move(object));
  }
  // One thread, with the text gathered into the result.
  const TASEWriteResult one = WriteAse(document, 1);
  std::string streamed;
  // The streaming overload on two threads: the pieces the writer hands the callback are appended
  // in order.
  const TASEWriteResult two = WriteAse(
      document, [&](std::string_view piece) { streamed += piece; }, 2);
  // The size check confirms the document really is large.
  EXPECT_GT(one.Text.size(), size_t{4} << 20);
  // EXPECT_TRUE rather than EXPECT_EQ, so a failure does not print two strings of several
  // megabytes.
  EXPECT_TRUE(streamed == one.Text);
  // The two-thread warnings must match the one-thread ones in count and in order.
  EXPECT_EQ(two.Warnings, one.Warnings);
  // 12 tab warnings plus the NaN warning.
  ASSERT_EQ(one.Warnings.size(), 13u);
  // In this order the NaN warning comes first.
  EXPECT_NE(one.Warnings[0].Message.find("1 values that are not numbers"), std::string::npos);
  // The last warning is the one naming object 11; its tab appears as a blank in the message.
  EXPECT_NE(one.Warnings[12].Message.find("object 11"), std::string::npos);
}

}  // namespace
}  // namespace tessaly
