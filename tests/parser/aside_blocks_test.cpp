// What the parser keeps beside the fields it always had: node parents and
// the texture coordinates of each mapping channel. Each is read aside, so
// that every earlier field, and every error, comes out as before; each case
// checks that against the same text with the new keyword made unknown.
#include <string>

#include "parser_test_util.h"

namespace tessaly {
namespace {

using test::LoadText;
using test::MustLoad;

using test::LoadAsBefore;

// ------------------------------------------------------------ node parents

TEST(NodeParent, KeptAsWrittenWithEarlierFieldsAsBefore) {
  const struct {
    const char* what;
    const char* body;  // inside the object
    const char* parent;
    const char* message;  // nullptr: loads
  } cases[] = {
      {"none", R"(*NODE_NAME "a")", "", nullptr},
      {"a name with blanks", R"(*NODE_NAME "a" *NODE_PARENT "Bip01 L  Hand")", "Bip01 L Hand",
       nullptr},
      {"the last one counts", R"(*NODE_PARENT "x" *NODE_PARENT "y")", "y", nullptr},
      {"inside a block the object does not know", R"(*OTHER { *NODE_PARENT "x" })", "x", nullptr},
      // The object's loop still reads the name's tokens: a keyword in it
      // acts, and fails, as it always did.
      {"a keyword inside the name", R"(*NODE_PARENT "p *MATERIAL_REF 3")", "p *MATERIAL_REF 3",
       "'3\"' is not a valid integer value"},
      {"never closed", R"(*NODE_PARENT "p *MATERIAL_REF 3 )", "", nullptr},
      {"lower case", R"(*node_parent "low")", "low", nullptr},
  };
  for (const auto& c : cases) {
    const test::Loaded now =
        LoadAsBefore(std::string("*GEOMOBJECT { ") + c.body + " }", "NODE_PARENT", c.what);
    EXPECT_EQ(now.message, c.message ? c.message : "") << c.what;
    ASSERT_EQ(now.doc->GeomObjects.size(), 1u) << c.what;
    EXPECT_EQ(now.doc->GeomObjects[0]->NodeParent, c.parent) << c.what;
  }
}

// ------------------------------------------------------------ mapping channels

// A mesh's channels as text: "n:tv/tf" for each kept slot n, with the number
// of texture vertices and faces, "-" for a list it does not have.
std::string Channels(const TASEMesh& mesh) {
  std::string text;
  for (size_t n = 0; n < mesh.MapChannels.size(); ++n) {
    const TASEMapChannel* c = mesh.MapChannels[n].get();
    if (!c) continue;
    if (!text.empty()) text += " ";
    text += std::to_string(n) + ":" +
            (c->TVertexList ? std::to_string(c->TVertexList->TVertices.size()) : "-") + "/" +
            (c->TFaceList ? std::to_string(c->TFaceList->TFaces.size()) : "-");
  }
  return text;
}

// Lists of one to three texture vertices and faces.
const std::string kT1 = " *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 } ";
const std::string kT2 = " *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 *MESH_TVERT 1 1 0 0 } ";
const std::string kT3 =
    " *MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 *MESH_TVERT 1 1 0 0 *MESH_TVERT 2 1 1 0 } ";
const std::string kF1 = " *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 } ";
const std::string kF2 = " *MESH_TFACELIST { *MESH_TFACE 0 0 1 2 *MESH_TFACE 1 2 1 0 } ";

TEST(MapChannels, SlotsWithEarlierFieldsAsBefore) {
  const struct {
    const char* what;
    std::string body;  // inside the mesh
    const char* channels;
    const char* message;  // nullptr: loads
  } cases[] = {
      {"no texture coordinates", "*MESH_NUMVERTEX 3", "", nullptr},
      {"the mesh's own lists are channel 1", kT3 + kF2, "1:3/2", nullptr},
      {"own lists, then channel 3", kT3 + kF2 + "*MESH_MAPPINGCHANNEL 3 { " + kT2 + kF1 + " }",
       "1:3/2 3:2/1", nullptr},
      {"channel 2 before the own lists", "*MESH_MAPPINGCHANNEL 2 { " + kT2 + " } " + kT3 + kF2,
       "1:3/2 2:2/-", nullptr},
      {"channels only",
       "*MESH_MAPPINGCHANNEL 4 { " + kT1 + " } *MESH_MAPPINGCHANNEL 2 { " + kF1 + " }",
       "2:-/1 4:1/-", nullptr},
      {"own lists inside a block the mesh does not know", "*OTHER { " + kT1 + " }", "1:1/-",
       nullptr},
      {"a number given twice: the later block replaces the earlier",
       "*MESH_MAPPINGCHANNEL 2 { " + kT2 + " } *MESH_MAPPINGCHANNEL 2 { " + kF1 + " }", "2:-/1",
       nullptr},
      {"channel 1 written out, then the own lists replace its lists one by one",
       "*MESH_MAPPINGCHANNEL 1 { " + kT2 + kF1 + " } " + kT3, "1:3/1", nullptr},
      {"a channel inside a channel: only the outer one is kept",
       "*MESH_MAPPINGCHANNEL 2 { " + kT1 + " *MESH_MAPPINGCHANNEL 3 { " + kT2 + " } }", "2:2/-",
       nullptr},
      // Not kept. A block the keyword opened still holds no list of channel
      // 1; a number that cannot be kept ends the channel before it.
      {"no number", "*MESH_MAPPINGCHANNEL { " + kT1 + " }", "", nullptr},
      {"negative number", "*MESH_MAPPINGCHANNEL -2 { " + kT1 + " }", "1:1/-", nullptr},
      {"number beyond the load's budget", "*MESH_MAPPINGCHANNEL 2000000000 { " + kT1 + " }",
       "1:1/-", nullptr},
      {"a word for the number", "*MESH_MAPPINGCHANNEL two { " + kT1 + " }", "1:1/-", nullptr},
      {"no block", "*MESH_MAPPINGCHANNEL 2 " + kT1, "1:1/-", nullptr},
      {"an error inside: not kept, and the load fails as before",
       "*MESH_MAPPINGCHANNEL 2 { *MESH_TVERTLIST { *MESH_TVERT 0 -1.#IND 0 0 } }", "",
       "'-1.#IND' is not a valid floating point value"},
      {"an own list that fails is kept as far as it was read",
       "*MESH_TVERTLIST { *MESH_TVERT 0 0 0 0 *MESH_TVERT 1 x 0 0 }", "1:1/-",
       "'x' is not a valid floating point value"},
      {"closed by the mesh's brace: kept; the text ends inside the object",
       "*MESH_MAPPINGCHANNEL 2 { " + kT1, "2:1/-", "Brackets do not match!"},
      {"the text ends inside a channel: not kept", "*MESH_MAPPINGCHANNEL 2 { { { " + kT1, "",
       "Brackets do not match!"},
  };
  for (const auto& c : cases) {
    const test::Loaded now =
        LoadAsBefore("*GEOMOBJECT { *MESH { " + c.body + " } }", "MESH_MAPPINGCHANNEL", c.what);
    EXPECT_EQ(now.message, c.message ? c.message : "") << c.what;
    ASSERT_EQ(now.doc->GeomObjects.size(), 1u) << c.what;
    ASSERT_TRUE(now.doc->GeomObjects[0]->Mesh) << c.what;
    EXPECT_EQ(Channels(*now.doc->GeomObjects[0]->Mesh), c.channels) << c.what;
  }
}

TEST(MapChannels, ChannelOneIsACopyOfTheMeshsOwnLists) {
  const auto doc = MustLoad("*GEOMOBJECT { *MESH { " + kT2 + kF1 + " *MESH_MAPPINGCHANNEL 2 { " +
                            kT3 + " } } }");
  const TASEMesh& mesh = *doc->GetGeomObject(0)->Mesh;
  ASSERT_TRUE(mesh.GetMapChannel(1) && mesh.GetMapChannel(2));
  EXPECT_EQ(mesh.GetMapChannel(0), nullptr);
  EXPECT_EQ(mesh.GetMapChannel(3), nullptr);
  EXPECT_EQ(mesh.GetMapChannel(-1), nullptr);
  // The old field holds the list read last, the channel's.
  ASSERT_TRUE(mesh.TVertexList);
  EXPECT_EQ(mesh.TVertexList->TVertices.size(), 3u);
  const TASEMeshTVertexList& own = *mesh.GetMapChannel(1)->TVertexList;
  ASSERT_EQ(own.TVertices.size(), 2u);
  EXPECT_EQ(own.TVertices[1].X, 1.0f);
  EXPECT_NE(mesh.GetMapChannel(1)->TFaceList.get(), mesh.TFaceList.get());
}

}  // namespace
}  // namespace tessaly
