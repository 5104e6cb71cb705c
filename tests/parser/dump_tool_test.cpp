// tessaly-dump, run as a program: the JSON it prints, its error report and
// its exit codes.
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "parser_test_util.h"
#include "program_run.h"

namespace tessaly {
namespace {

using nlohmann::json;
using test::RunProgram;
using test::ScratchFile;
using test::ShellQuoted;
using test::TProgramRun;
using test::TRunOptions;

// Runs tessaly-dump with the arguments; its standard input is the output of
// `feed` (a shell command) when one is given.
TProgramRun RunDump(const std::vector<std::string>& args, const std::string& feed = "") {
  // The options carry nothing but the feed; an empty feed, the default, means RunProgram is given
  // no command whose output becomes the program's standard input.
  TRunOptions options;
  options.Feed = feed;
  // The binary is looked up under the build directory named at compile time, and the system
  // temporary directory is passed along with the arguments, so relative paths are never used by
  // the tests themselves.
  return RunProgram(std::string(TESSALY_BIN_DIR) + "/tessaly-dump", args,
                    std::filesystem::temp_directory_path(), options);
}

// Fixtures are named by an absolute path into the source tree, and several tests compare the JSON
// "file" field and the stderr prefix against exactly this string.
std::string Fixture(const char* name) {
  return std::string(TESSALY_SOURCE_DIR) + "/tests/parser/fixtures/" + name;
}

// A file with only the header line and two comments, written with CR LF endings: a successful load
// must report no error and leave every block that the text never opens empty or null.
TEST(DumpTool, HeaderAndComments) {
  // Bytes above 127 become the code points of the same number; control
  // bytes are escaped.
  const ScratchFile file("header.ase",
                         "*3DSMAX_ASCIIEXPORT\t200\r\n*COMMENT \"caf\xE9  \x01\x7F\"\r\n"
                         "*COMMENT \"second \\\"one\\\"\"\r\n");
  // The single argument is the file path; no option selects the full JSON dump, which is the
  // default output.
  const TProgramRun run = RunDump({file.Path()});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "");
  const json j = json::parse(run.Out);
  // The path comes back unchanged because it is plain ASCII; the FileNamesInTheOutput test covers
  // other names.
  EXPECT_EQ(j["file"], file.Path());
  EXPECT_TRUE(j["error"].is_null());
  // The header object holds just the version string, read as text "200" rather than as a number.
  EXPECT_EQ(j["document"]["Header"], json({{"Version", "200"}}));
  // Two things are shown here: byte 0xE9 comes out as C3 A9, the UTF-8 form of U+00E9, and the two
  // spaces after it come out as one. The second comment keeps its backslashes: the file holds
  // second \"one\" and the stored text is those same characters, not an unescaped quote.
  EXPECT_EQ(j["document"]["Comments"], json::array({"caf\xC3\xA9 \x01\x7F", "second \\\"one\\\""}));
  EXPECT_NE(run.Out.find("\\u0001"), std::string::npos);
  // Blocks the file never opened are null, while the object and group lists are empty arrays
  // rather than null.
  EXPECT_TRUE(j["document"]["Scene"].is_null());
  EXPECT_TRUE(j["document"]["MaterialList"].is_null());
  EXPECT_EQ(j["document"]["GeomObjects"], json::array());
  EXPECT_EQ(j["document"]["Groups"], json::array());
}

// A load that throws still prints JSON: the error object next to whatever the document held when
// reading stopped.
TEST(DumpTool, MalformedFilePrintsThePartialDocument) {
  const std::string path = Fixture("malformed.ase");
  const TProgramRun run = RunDump({path});
  // Exit code 1 marks a failed load or open; usage mistakes use 2.
  EXPECT_EQ(run.ExitCode, 1);
  const std::string message = "Invalid token in vertex list! (\"*MESH_VERTEXNORMAL\")";
  // A parse error goes to stderr as path, colon, line number, colon, message, with a single
  // trailing newline.
  EXPECT_EQ(run.Err, path + ":9: " + message + "\n");
  const json j = json::parse(run.Out);
  // In the JSON the same message and line are split into two fields, with the line as a number.
  EXPECT_EQ(j["error"], json({{"message", message}, {"line", 9}}));
  const json& doc = j["document"];
  EXPECT_EQ(doc["Comments"], json::array({"Breaks off in a vertex list"}));
  ASSERT_EQ(doc["GeomObjects"].size(), 1u);
  const json& obj = doc["GeomObjects"][0];
  EXPECT_EQ(obj["NodeName"], "Broken");
  // The two vertices read before the bad token stay in the document, in file order.
  EXPECT_EQ(obj["Mesh"]["VertexList"]["Vertices"], json::parse("[[0,0,0],[1,0,0]]"));
  // The face list was never reached, so it is null rather than an empty list.
  EXPECT_TRUE(obj["Mesh"]["FaceList"].is_null());
}

// A missing file fails before any text is read, so the document has no header and the error has no
// line.
TEST(DumpTool, FileThatCannotBeOpened) {
  const std::string path = "/nonexistent-tessaly/none.ase";
  const TProgramRun run = RunDump({path});
  EXPECT_EQ(run.ExitCode, 1);
  // The message quotes the path and ends with the system's text for the open failure, here the one
  // for a missing file.
  const std::string message = "Cannot open file \"" + path + "\". No such file or directory";
  // Unlike a parse error, the stderr prefix carries no line number: just the path and one colon.
  EXPECT_EQ(run.Err, path + ": " + message + "\n");
  const json j = json::parse(run.Out);
  // The line is present in the error object but null, not omitted.
  EXPECT_EQ(j["error"], json({{"message", message}, {"line", nullptr}}));
  EXPECT_TRUE(j["document"]["Header"].is_null());
}

// Each byte above 127 as the code point of the same number, the mapping of
// the document's own strings.
std::string BytesAsCodePoints(const std::string& bytes) {
  // Each byte is treated as Latin-1 and re-encoded as UTF-8, so the output is never more than
  // twice the input length.
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // ASCII bytes pass through untouched.
    if (c < 0x80) {
      out += ch;
    } else {
      // The lead byte takes the top two bits of the value: 0xE9 >> 6 is 3, giving 0xC3. A byte
      // already part of UTF-8 is split too: C3 BC (ü) becomes C3 83 C2 BC.
      out += static_cast<char>(0xC0 | (c >> 6));
      // The continuation byte takes the low six bits: 0xE9 & 0x3F is 0x29, giving 0xA9, so 0xE9
      // becomes C3 A9.
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The path the user typed comes out as the UTF-8 it is, in "file" and in the
// message that quotes it; a name that is not UTF-8 keeps the byte mapping,
// and so does the document's own text whatever the file is called.
TEST(DumpTool, FileNamesInTheOutput) {
  // `what` names the case in the trace, and `utf8` says whether the file name is valid UTF-8 and
  // so may appear unmapped in the JSON.
  struct Case {
    const char* what;
    std::string name;
    bool utf8;
  };
  // The cases that are not UTF-8 each break a different rule: a lone Latin-1 byte, a lead byte
  // with no continuation, an encoded surrogate, and an overlong encoding; each must be treated
  // like any other non-UTF-8 name.
  const std::vector<Case> cases = {
      {"ASCII", "plain.ase", true},
      {"UTF-8", "Fl\xC3\xBCgel \xE2\x9C\x88 \xF0\x9F\x9B\xA9.ase", true},
      {"Latin-1, not UTF-8", "Fl\xFCgel.ase", false},
      {"cut-off UTF-8 sequence", "Fl\xC3.ase", false},
      {"UTF-16 surrogate in UTF-8 form", "\xED\xA0\x80.ase", false},
      {"overlong form of '/'", "a\xC0\xAF.ase", false},
  };
  // The comment inside the file is valid UTF-8, yet the checks below expect it byte-mapped
  // whichever name the file has.
  const std::string comment = "Fl\xC3\xBCgel";
  for (const Case& c : cases) {
    // Each name is checked twice: once where the file loads and once where opening fails and the
    // name appears only in the message.
    for (const bool present : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (present ? ", file present" : ", file missing"));
      // When the file should be missing, the scratch file gets a fixed ASCII name and the tested
      // name is appended after an underscore, so the path built next does not name the file that
      // was written.
      const ScratchFile file(present ? c.name : "absent",
                             "*3DSMAX_ASCIIEXPORT\t200\n*COMMENT \"" + comment + "\"\n");
      const std::string path = present ? file.Path() : file.Path() + "_" + c.name;
      // Only names that are not UTF-8 are expected in the mapped form; valid UTF-8 paths must
      // appear as their own bytes.
      const auto shown = [&](const std::string& text) {
        return c.utf8 ? text : BytesAsCodePoints(text);
      };
      const TProgramRun run = RunDump({path});
      const json j = json::parse(run.Out);
      // The "file" field follows the same rule whether or not the open succeeded.
      EXPECT_EQ(j["file"], shown(path));
      if (present) {
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(run.Err, "");
        EXPECT_TRUE(j["error"].is_null());
        // Document text is always byte-mapped: ü written as C3 BC comes out as C3 83 C2 BC even
        // when the file name itself is valid UTF-8.
        EXPECT_EQ(j["document"]["Comments"], json::array({BytesAsCodePoints(comment)}));
      } else {
        const std::string message = "Cannot open file \"" + path + "\". No such file or directory";
        EXPECT_EQ(run.ExitCode, 1);
        // Stderr is not JSON, so the path and message are written there as raw bytes, whatever the
        // name holds.
        EXPECT_EQ(run.Err, path + ": " + message + "\n");  // stderr: the bytes as they are
        // Inside the JSON the message, which quotes the path, follows the same mapping as the
        // "file" field.
        EXPECT_EQ(j["error"]["message"], shown(message));
      }
    }
  }
}

// The four argument lists are: nothing, two files, an unknown option, and --summary with no file;
// each counts as a usage mistake.
TEST(DumpTool, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {}, {"a.ase", "b.ase"}, {"--bogus", "a.ase"}, {"--summary"}};
  for (const auto& args : cases) {
    const TProgramRun run = RunDump(args);
    // The argument count is streamed so a failure shows which case broke.
    EXPECT_EQ(run.ExitCode, 2) << args.size();
    // A usage mistake prints no JSON at all, unlike a failed load, which still prints its partial
    // document.
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find("usage: tessaly-dump"), std::string::npos);
  }
}

// The summary is plain text with values aligned after the labels, so the exact run of spaces is
// part of what is checked.
TEST(DumpTool, Summary) {
  const TProgramRun run = RunDump({"--summary", Fixture("complete.ase")});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find("materials: 2"), std::string::npos) << run.Out;
  EXPECT_NE(run.Out.find("faces:     2"), std::string::npos) << run.Out;
}

// Every field of every block, in the shapes the dump uses: colours
// [R,G,B,A], vectors [X,Y,Z], the matrix m0..m15, null for an absent object
// or an empty slot, zero records for gaps in element tables.
const char* const kCompleteDocument = R"({
 "Header": {"Version": "200"},
 "Comments": ["Small but complete: every block the reader knows"],
 "Scene": {"FileName": "complete.max", "FirstFrame": 0, "LastFrame": 100, "FrameSpeed": 30,
           "TicksPerFrame": 160, "BackgroundStatic": [0.1, 0.2, 0.3, 1],
           "AmbientStatic": [0, 0, 0, 1]},
 "MaterialList": {"Materials": [
  {"Name": "Red Paint", "MaterialClass": "Standard", "Ambient": [0.1, 0, 0, 1],
   "Diffuse": [0.8, 0, 0, 1], "Specular": [0.9, 0.9, 0.9, 1], "Shine": 0.25,
   "ShineStrength": 0.05, "Transparency": 0, "WireSize": 1, "Shading": "Blinn",
   "XPFalloff": 0, "SelfIllum": 0, "Falloff": "In", "XPType": "Filter",
   "Maps": [null,
    {"Name": "Paint Map", "MapClass": "Bitmap", "SubNo": 1, "Amount": 1,
     "Bitmap": "C:\\maps\\paint.tga", "MapType": "Screen", "UOffset": 0, "VOffset": 0,
     "UTiling": 2, "VTiling": 1, "Angle": 0, "Blur": 1, "BlurOffset": 0, "NoiseAmount": 1,
     "NoiseSize": 1, "NoiseLevel": 1, "NoisePhase": 0, "BitmapFilter": "Pyramidal"},
    null, null, null, null, null, null, null, null, null],
   "SubMaterials": [], "TwoSided": false},
  null,
  {"Name": "Glass", "MaterialClass": "", "Ambient": [0, 0, 0, 1], "Diffuse": [0.5, 0.6, 0.7, 1],
   "Specular": [0, 0, 0, 1], "Shine": 0, "ShineStrength": 0, "Transparency": 1, "WireSize": 1,
   "Shading": "", "XPFalloff": 0, "SelfIllum": 0, "Falloff": "", "XPType": "",
   "Maps": [null, null, null, null, null, null, null, null,
    {"Name": "Bumps", "MapClass": "", "SubNo": 0, "Amount": 0, "Bitmap": "", "MapType": "",
     "UOffset": 0, "VOffset": -0.25, "UTiling": 0, "VTiling": 0, "Angle": 0, "Blur": 0,
     "BlurOffset": 0, "NoiseAmount": 0, "NoiseSize": 0, "NoiseLevel": 0, "NoisePhase": 0,
     "BitmapFilter": ""},
    null,
    {"Name": "", "MapClass": "", "SubNo": 0, "Amount": "inf", "Bitmap": "", "MapType": "",
     "UOffset": 0, "VOffset": 0, "UTiling": 0, "VTiling": 0, "Angle": 0, "Blur": 0,
     "BlurOffset": 0, "NoiseAmount": 0, "NoiseSize": 0, "NoiseLevel": 0, "NoisePhase": 0,
     "BitmapFilter": ""}],
   "SubMaterials": [], "TwoSided": true}]},
 "GeomObjects": [
  {"NodeName": "Box01",
   "NodeTM": {"NodeName": "Box01", "InheritPos": [0, 0, 0], "InheritRot": [0, 0, 0],
              "InheritScl": [0, 0, 0],
              "Matrix": [1, 0, 0, 5, 0, 0, -1, 6, 0, 1, 0, 7, 0, 0, 0, 1],
              "Pos": [5, 6, 7], "RotAxis": [-1, 0, 0], "RotAngle": 1.5708,
              "Scale": [1, 1, 1], "ScaleAxis": [0, 0, 0], "ScaleAxisAng": 0},
   "Mesh": {
    "VertexList": {"Vertices": [[0, 0, 0], [1, 0, 0], [0, 0, 0], [0.1, 1, 0]]},
    "FaceList": {"Faces": [
      {"A": 0, "B": 1, "C": 3, "AB": true, "BC": true, "CA": false, "Smoothing": 0,
       "MaterialID": 2, "SmoothingGroups": 1},
      {"A": 1, "B": 2, "C": 3, "AB": false, "BC": true, "CA": true, "Smoothing": 0,
       "MaterialID": 0, "SmoothingGroups": 0}]},
    "Normals": {"VertexNormals": [[0, 0, 1], [0, 0, 1], [0, 0, 0], [0, 0, 1]],
                "FaceNormals": [[0, 0, 1], [0, 0, -1]]},
    "TVertexList": {"TVertices": [[0.25, 0.75, 0], [0.5, 0.5, 0]]},
    "CVertexList": {"CVertices": [[1, 0, 0, 0], [0, 0, 1, 0]]},
    "TFaceList": {"TFaces": [[0, 0, 0], [0, 1, 1]]},
    "CFaceList": {"CFaces": [[0, 0, 0], [0, 1, 1]]},
    "TimeValue": 0, "NumVertex": 4, "NumFaces": 2, "NumTVertex": 3, "NumCVertex": 2,
    "MapChannels": [null,
     {"TVertexList": {"TVertices": [[0, 0, 0], [1, 0, 0], [0.5, 1, 0]]},
      "TFaceList": {"TFaces": [[0, 1, 2], [1, 2, 0]]}},
     {"TVertexList": {"TVertices": [[0.25, 0.75, 0], [0.5, 0.5, 0]]},
      "TFaceList": {"TFaces": [[0, 0, 0], [0, 1, 1]]}}]},
   "MotionBlur": false, "CastShadow": true, "RecvShadow": true, "MaterialRef": 0,
   "NodeParent": "Grouped",
   "Animations": [
    {"NodeName": "Box01", "Position": {"Kind": "Sample", "Keys": [{"Tick": 0, "Value": [5, 6, 7],
     "InTangent": [0, 0, 0], "OutTangent": [0, 0, 0], "Flags": 0, "TCB": [0, 0, 0, 0, 0]},
     {"Tick": 160, "Value": [5, 6, 8], "InTangent": [0, 0, 0], "OutTangent": [0, 0, 0], "Flags":
     0, "TCB": [0, 0, 0, 0, 0]}]}, "Rotation": {"Kind": "Sample", "Keys": [{"Tick": 0, "Axis":
     [-1, 0, 0], "Angle": 1.5708, "TCB": [0, 0, 0, 0, 0]}, {"Tick": 160, "Axis": [0, 0, 1],
     "Angle": 0.1, "TCB": [0, 0, 0, 0, 0]}]}, "Scale": {"Kind": "Sample", "Keys": [{"Tick": 0,
     "Value": [1, 1, 1], "Axis": [0, 0, 0], "Angle": 0, "InTangent": [0, 0, 0], "OutTangent": [0,
     0, 0], "Flags": 0, "TCB": [0, 0, 0, 0, 0]}, {"Tick": 160, "Value": [1, 1, 2], "Axis": [0, 0,
     1], "Angle": 0.5, "InTangent": [0, 0, 0], "OutTangent": [0, 0, 0], "Flags": 0, "TCB": [0, 0,
     0, 0, 0]}]}, "Warnings": []} ],
   "MeshAnimation": null}],
 "Groups": [
  {"Name": "Pair", "GeomObjects": [
    {"NodeName": "Grouped", "NodeTM": null,
     "Mesh": {"VertexList": null, "FaceList": null, "Normals": null, "TVertexList": null,
              "CVertexList": null, "TFaceList": null, "CFaceList": null, "TimeValue": 160,
              "NumVertex": 2, "NumFaces": 0, "NumTVertex": 0, "NumCVertex": 0,
              "MapChannels": []},
     "MotionBlur": false, "CastShadow": false, "RecvShadow": false, "MaterialRef": 2,
     "NodeParent": "", "Animations": [], "MeshAnimation": {"MeshCount": 2}}],
   "HelperObjects": [
    {"NodeName": "Point01", "NodeParent": "", "HelperClass": "Point", "NodeTM": null,
     "BoundingBoxMin": [0, 0, 0], "BoundingBoxMax": [0, 0, 0], "Animations": []}],
   "CameraObjects": [], "LightObjects": [],
   "Groups": [{"Name": "Points", "GeomObjects": [1, 1], "HelperObjects": [0, 1],
               "CameraObjects": [0, 0], "LightObjects": [0, 0], "Groups": []}]}],
 "HelperObjects": [
  {"NodeName": "Dummy01", "NodeParent": "Box01", "HelperClass": "Dummy", "NodeTM": {"NodeName":
   "Dummy01", "InheritPos": [0, 0, 0], "InheritRot": [0, 0, 0], "InheritScl": [0, 0, 0],
   "Matrix": [1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1], "Pos": [0, 0, 0], "RotAxis": [0,
   0, 0], "RotAngle": 0, "Scale": [0, 0, 0], "ScaleAxis": [0, 0, 0], "ScaleAxisAng": 0},
   "BoundingBoxMin": [-1, -2, -3], "BoundingBoxMax": [1, 2, 3], "Animations": [{"NodeName":
   "Dummy01", "Position": {"Kind": "Linear", "Keys": [{"Tick": 0, "Value": [1, 2, 3],
   "InTangent": [0, 0, 0], "OutTangent": [0, 0, 0], "Flags": 0, "TCB": [0, 0, 0, 0, 0]}, {"Tick":
   160, "Value": [1, 2, 4], "InTangent": [0, 0, 0], "OutTangent": [0, 0, 0], "Flags": 0, "TCB":
   [0, 0, 0, 0, 0]}]}, "Rotation": {"Kind": "Linear", "Keys": [{"Tick": 0, "Axis": [0, 0, 1],
   "Angle": 0, "TCB": [0, 0, 0, 0, 0]}, {"Tick": 160, "Axis": [0, 0, 1], "Angle": 0.5, "TCB": [0,
   0, 0, 0, 0]}]}, "Scale": {"Kind": "Linear", "Keys": [{"Tick": 0, "Value": [1, 1, 1], "Axis":
   [0, 0, 0], "Angle": 0, "InTangent": [0, 0, 0], "OutTangent": [0, 0, 0], "Flags": 0, "TCB": [0,
   0, 0, 0, 0]}]}, "Warnings": []}]}],
 "CameraObjects": [
  {"NodeName": "Camera01", "NodeParent": "", "Type": "Target", "NodeTM": {"NodeName": "Camera01",
   "InheritPos": [0, 0, 0], "InheritRot": [0, 0, 0], "InheritScl": [0, 0, 0], "Matrix": [1, 0, 0,
   0, 0, 1, 0, -100, 0, 0, 1, 0, 0, 0, 0, 1], "Pos": [0, 0, 0], "RotAxis": [0, 0, 0], "RotAngle":
   0, "Scale": [0, 0, 0], "ScaleAxis": [0, 0, 0], "ScaleAxisAng": 0}, "TargetNodeTM":
   {"NodeName": "Camera01.Target", "InheritPos": [0, 0, 0], "InheritRot": [0, 0, 0],
   "InheritScl": [0, 0, 0], "Matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], "Pos":
   [0, 0, 0], "RotAxis": [0, 0, 0], "RotAngle": 0, "Scale": [0, 0, 0], "ScaleAxis": [0, 0, 0],
   "ScaleAxisAng": 0}, "Settings": {"TimeValue": 0, "Near": 0.5, "Far": 1000, "FOV": 0.7854,
   "TDist": 100, "Hither": 1, "Yon": 500}, "Animations": [{"NodeName": "Camera01", "Position":
   {"Kind": "Bezier", "Keys": [{"Tick": 0, "Value": [0, -100, 0], "InTangent": [0, 0, 0],
   "OutTangent": [0, 0, 0.1], "Flags": 0, "TCB": [0, 0, 0, 0, 0]}, {"Tick": 320, "Value": [0,
   -100, 20], "InTangent": [0, 0, -0.1], "OutTangent": [0, 0, 0], "Flags": 0, "TCB": [0, 0, 0, 0,
   0]}]}, "Rotation": {"Kind": "TCB", "Keys": [{"Tick": 0, "Axis": [1, 0, 0], "Angle": 1.5708,
   "TCB": [0, 0, 0, 0, 0]}, {"Tick": 320, "Axis": [1, 0, 0], "Angle": -0.1974, "TCB": [0.5,
   -0.25, 0.25, 0.1, 0.2]}]}, "Scale": null, "Warnings": []}, {"NodeName": "Camera01.Target", "Position":
   {"Kind": "TCB", "Keys": [{"Tick": 0, "Value": [0, 0, 0], "InTangent": [0, 0, 0], "OutTangent":
   [0, 0, 0], "Flags": 0, "TCB": [0, 0, 0, 0, 0]}, {"Tick": 320, "Value": [5, 0, 0], "InTangent":
   [0, 0, 0], "OutTangent": [0, 0, 0], "Flags": 0, "TCB": [0, 0, 0, 0.5, 0]}]}, "Rotation": null,
   "Scale": null, "Warnings": []}]}],
 "LightObjects": [
  {"NodeName": "Spot01", "NodeParent": "", "Type": "Target", "Shadows": "Mapped", "UseLight":
   true, "SpotShape": "Rect", "Overshoot": false, "NodeTM": {"NodeName": "Spot01", "InheritPos":
   [0, 0, 0], "InheritRot": [0, 0, 0], "InheritScl": [0, 0, 0], "Matrix": [1, 0, 0, 10, 0, 1, 0,
   10, 0, 0, 1, 10, 0, 0, 0, 1], "Pos": [0, 0, 0], "RotAxis": [0, 0, 0], "RotAngle": 0, "Scale":
   [0, 0, 0], "ScaleAxis": [0, 0, 0], "ScaleAxisAng": 0}, "TargetNodeTM": {"NodeName":
   "Spot01.Target", "InheritPos": [0, 0, 0], "InheritRot": [0, 0, 0], "InheritScl": [0, 0, 0],
   "Matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1], "Pos": [0, 0, 0], "RotAxis": [0,
   0, 0], "RotAngle": 0, "Scale": [0, 0, 0], "ScaleAxis": [0, 0, 0], "ScaleAxisAng": 0},
   "Settings": {"TimeValue": 0, "Color": [1, 0.5, 0.25, 1], "Intensity": 2, "Aspect": 1.5,
   "Hotspot": 43, "Falloff": 45, "TDist": 17.3205, "AttenuationStart": 10, "AttenuationEnd":
   200}, "Animations": [{"NodeName": "Spot01", "Position": null, "Rotation": null, "Scale":
   {"Kind": "TCB", "Keys": [{"Tick": 0, "Value": [2, 2, 2], "Axis": [0, 0, 1], "Angle": 0.25,
   "InTangent": [0, 0, 0], "OutTangent": [0, 0, 0], "Flags": 0, "TCB": [0, 0, 0, 0, 0]}]},
   "Warnings": []},
   {"NodeName": "Spot01.Target", "Position": null, "Rotation": null, "Scale": {"Kind": "Bezier",
   "Keys": [{"Tick": 0, "Value": [1, 1, 1], "Axis": [0, 0, 1], "Angle": 0, "InTangent": [0, 0,
   0], "OutTangent": [0.001, 0.001, 0.001], "Flags": 3, "TCB": [0, 0, 0, 0, 0]}]},
   "Warnings": []}]}]
})";

// The whole document must match the expected text as parsed JSON, so key order and layout do not
// matter there; the text searches that follow check layout directly.
TEST(DumpTool, CompleteFile) {
  const std::string path = Fixture("complete.ase");
  const TProgramRun run = RunDump({path});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "");
  const json j = json::parse(run.Out);
  EXPECT_EQ(j["file"], path);
  EXPECT_TRUE(j["error"].is_null());
  const json expected = json::parse(kCompleteDocument);
  // On a mismatch the JSON patch between the two documents is printed, which locates the differing
  // field.
  EXPECT_EQ(j["document"], expected) << json::diff(j["document"], expected).dump(1);

  // Floats are the shortest text that reads back as the same float, with
  // the sign of zero kept.
  EXPECT_NE(run.Out.find("[0.1,1,-0]"), std::string::npos);
  // The printed text puts a space after a key's colon but none inside number arrays, as the vertex
  // search before shows; the searches depend on both.
  EXPECT_NE(run.Out.find("\"RotAngle\": 1.5708,"), std::string::npos);
  // The float nearest 0.05 must be printed as 0.05 and not with its full binary expansion.
  EXPECT_NE(run.Out.find("\"ShineStrength\": 0.05,"), std::string::npos);
}

// A key that does not read: its animation keeps the others and says what it
// left out, in either reading; the recovering one lists it among its
// warnings, at the key's line.
TEST(DumpTool, AnimationWarnings) {
  // The file has no header line and still loads; the second sample key has 'x' where its last
  // coordinate should be, on the fourth line of the text.
  const ScratchFile file("keys.ase",
                         "*HELPEROBJECT { *NODE_NAME \"h\"\n"
                         "*TM_ANIMATION { *CONTROL_POS_TRACK {\n"
                         "*CONTROL_POS_SAMPLE 0 1 2 3\n"
                         "*CONTROL_POS_SAMPLE 160 1 2 x\n"
                         "} } }\n");
  // The warning names the track kind and wraps the message the number parser would have raised.
  const json expected = json::parse(
      R"([{"line": 4, "message": "position key left out: 'x' is not a valid floating point value"}])");
  // The bad key is not fatal in either mode: both runs must exit 0.
  for (const bool recover : {false, true}) {
    const TProgramRun run = recover ? RunDump({"--recover", file.Path()}) : RunDump({file.Path()});
    EXPECT_EQ(run.ExitCode, 0) << recover;
    const json j = json::parse(run.Out);
    const json& animation = j["document"]["HelperObjects"][0]["Animations"][0];
    // The one good key survives; the bad one is dropped rather than stored with a default value.
    EXPECT_EQ(animation["Position"]["Keys"].size(), 1u) << recover;
    // The animation's own warning list is the same with or without --recover.
    EXPECT_EQ(animation["Warnings"], expected) << recover;
    if (recover) {
      // Only in recovering mode is the top-level "warnings" list checked, and it must hold the
      // same entry.
      EXPECT_EQ(j["warnings"], expected);
      // Stderr gets the file name, line and message in the same form as a parse error.
      EXPECT_NE(run.Err.find("keys.ase:4: position key left out"), std::string::npos) << run.Err;
    }
  }
}

// The fixture, a large corpus file and a corpus file that fails to load are each read both by name
// and through a pipe.
TEST(DumpTool, ReadsFromAPipe) {
  // A pipe has no size: the text arrives in chunks.
  for (const std::string& path :
       {Fixture("complete.ase"), std::string(TESSALY_CORPUS_DIR) + "/17_football_goals.ase",
        std::string(TESSALY_CORPUS_DIR) + "/35_trenchbroom_player_missing_brace.ase"}) {
    const TProgramRun direct = RunDump({path});
    // Naming /dev/stdin makes the program read the output of cat through a pipe, with the text
    // arriving in pieces of unknown total size.
    const TProgramRun piped = RunDump({"/dev/stdin"}, "cat " + ShellQuoted(path));
    // A failing load must fail the same way on both paths, with the same exit code and error
    // object.
    EXPECT_EQ(piped.ExitCode, direct.ExitCode) << path;
    const json a = json::parse(direct.Out), b = json::parse(piped.Out);
    EXPECT_EQ(a["error"], b["error"]) << path;
    // The documents are compared with == inside EXPECT_TRUE, so a mismatch reports only the path
    // rather than printing both documents.
    EXPECT_TRUE(a["document"] == b["document"]) << path;
  }
}

TEST(DumpTool, NonFiniteAndExtremeFloats) {
  // The three background values fall outside float range, at its largest finite value and at its
  // smallest subnormal; the ambient values are an integer float cannot hold and a value too small
  // for float.
  const ScratchFile file("floats.ase",
                         "*SCENE { *SCENE_BACKGROUND_STATIC -1e39 3.4028235e38 1e-45 "
                         "*SCENE_AMBIENT_STATIC 16777217 0.3 -1e-50 }");
  const TProgramRun run = RunDump({file.Path()});
  EXPECT_EQ(run.ExitCode, 0);
  const json j = json::parse(run.Out);
  const json& scene = j["document"]["Scene"];
  // -1e39 overflows float, and infinities are written as strings because JSON numbers cannot hold
  // them.
  EXPECT_EQ(scene["BackgroundStatic"][0], "-inf");
  // The largest finite float must read back exactly.
  EXPECT_EQ(static_cast<float>(scene["BackgroundStatic"][1].get<double>()), 3.4028235e38f);
  // 1e-45 rounds to the smallest positive subnormal, which must survive the trip through the
  // printed text.
  EXPECT_EQ(static_cast<float>(scene["BackgroundStatic"][2].get<double>()), 1e-45f);
  // 16777217 is 2^24 + 1, which float cannot represent, so it becomes 16777216; -1e-50 underflows
  // to negative zero and keeps its sign; the fourth component is 1 even though the file gave three
  // values.
  EXPECT_NE(run.Out.find("[16777216,0.3,-0,1]"), std::string::npos) << run.Out;
}

TEST(DumpTool, Recover) {
  // A file left with a block open: mended, exit 0, the warning in the JSON
  // and on stderr.
  const std::string path =
      std::string(TESSALY_CORPUS_DIR) + "/35_trenchbroom_player_missing_brace.ase";
  // The message names the block left open, the block that arrived while it was open, and both of
  // their lines.
  const std::string message =
      "'*MATERIAL_LIST' opened at line 12 was not closed before '*GEOMOBJECT' at line 31";
  // Without --recover this file fails at the end of the text with "Brackets do not match!";
  // recovery closes the material list where the object begins instead.
  TProgramRun run = RunDump({"--recover", path});
  EXPECT_EQ(run.ExitCode, 0);
  // The warning reaches stderr at the line of the object that forced the close.
  EXPECT_EQ(run.Err, path + ":31: " + message + "\n");
  const json j = json::parse(run.Out);
  // A recovered load reports no error, only the warning.
  EXPECT_TRUE(j["error"].is_null());
  EXPECT_EQ(j["warnings"], json::parse(R"([{"line": 31, "message": ")" + message + "\"}]"));
  // The object that the unrecovered load swallowed into the material list is now read as an
  // object.
  EXPECT_EQ(j["document"]["GeomObjects"].size(), 1u);

  // Options may precede one another in any order before the path.
  run = RunDump({"--summary", "--recover", path});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find("faces:     726\n"), std::string::npos) << run.Out;
  // The summary counts warnings; the search requires this to be a full line of its own.
  EXPECT_NE(run.Out.find("\nwarnings:  1\n"), std::string::npos) << run.Out;

  // A file that loads: no warning. One that cannot be opened: exit 1.
  run = RunDump({"--recover", Fixture("complete.ase")});
  // With nothing to mend, --recover changes nothing in exit code or stderr, and the warning list
  // is an empty array rather than absent.
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Err, "");
  EXPECT_EQ(json::parse(run.Out)["warnings"], json::array());
  run = RunDump({"--recover", "/nonexistent-tessaly/none.ase"});
  // Recovery cannot help a file that does not open: the exit code stays 1 and the error object is
  // set.
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_FALSE(json::parse(run.Out)["error"].is_null());
  // Giving --recover twice is a usage mistake, exit 2, rather than being taken as one option.
  EXPECT_EQ(RunDump({"--recover", "--recover", path}).ExitCode, 2);
}

}  // namespace
}  // namespace tessaly
