// The nesting declaration (ase_grammar.h) against the block readers
// themselves: every reader is reached the way the declaration says, and
// there, for every keyword, the loaded documents show whether the keyword's
// block is read by a reader of its own alone, which reader that is, and
// whether a top-level block met there is read. Inside a block kept aside
// the reader around it reads every token too, and the mending pass follows
// that reader there. The mending pass takes the nesting from the
// declaration alone, so this is what keeps it reading files as the strict
// reading does.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ase_model/ase_grammar.h"
#include "parser_test_util.h"

namespace tessaly {
namespace {

// A line that the reader's table reads into the document, and that the
// readers of the blocks it opens do not read.
struct Probe {
  Reader reader;
  const char* line;
};

const Probe kProbes[] = {
    {Reader::Top, "*COMMENT \"p\""},
    {Reader::Scene, "*SCENE_FIRSTFRAME 7"},
    {Reader::MaterialList, "*MATERIAL 5 { }"},
    {Reader::Material, "*MATERIAL_SHINE 0.5"},
    {Reader::Map, "*MAP_AMOUNT 0.5"},
    {Reader::GeomObject, "*MATERIAL_REF 3"},
    {Reader::NodeTM, "*TM_ROTANGLE 0.5"},
    {Reader::Mesh, "*MESH_NUMVERTEX 5"},
    {Reader::VertexList, "*MESH_VERTEX 0 1 2 3"},
    {Reader::FaceList, "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1"},
    {Reader::TVertexList, "*MESH_TVERT 0 1 2 3"},
    {Reader::CVertexList, "*MESH_VERTCOL 0 1 2 3"},
    {Reader::TFaceList, "*MESH_TFACE 0 1 2 3"},
    {Reader::CFaceList, "*MESH_CFACE 0 1 2 3"},
    {Reader::Normals, "*MESH_VERTEXNORMAL 0 1 2 3"},
    {Reader::Group, "*GEOMOBJECT { }"},
    {Reader::MapChannel, "*MESH_TVERTLIST { }"},
    {Reader::Animation, "*NODE_NAME \"p\""},
    {Reader::PositionTrack, "*CONTROL_POS_SAMPLE 0 1 2 3"},
    {Reader::RotationTrack, "*CONTROL_ROT_SAMPLE 0 0 0 1 0.5"},
    {Reader::ScaleTrack, "*CONTROL_SCALE_SAMPLE 0 1 2 3 0 0 1 0"},
    {Reader::MeshAnimation, "*MESH { }"},
    {Reader::Helper, "*HELPER_CLASS \"p\""},
    {Reader::Camera, "*CAMERA_TYPE Free"},
    {Reader::CameraSettings, "*CAMERA_FOV 0.5"},
    {Reader::Light, "*LIGHT_TYPE Omni"},
    {Reader::LightSettings, "*LIGHT_INTENS 0.5"},
};

std::string ProbeOf(Reader reader) {
  for (const Probe& p : kProbes) {
    if (p.reader == reader) return p.line;
  }
  ADD_FAILURE() << "no probe for reader " << static_cast<int>(reader);
  return "";
}

constexpr Before kBefores[] = {Before::Nothing, Before::Number, Before::Name};

std::string Preamble(Before before) {
  switch (before) {
    case Before::Number:
      return " 0";
    case Before::Name:
      return " \"g\"";
    default:
      return "";
  }
}

// Where a reader reads: the text that opens the blocks around it, from the
// top level down, and the text that closes them; the reader whose reading
// counts there (the reader itself, or inside a block kept aside the one
// around it, as the mending pass has it); and the keywords of the blocks
// kept aside on the way.
struct Path {
  std::string open, close;
  Reader counts = Reader::Top;
  std::vector<Kw> aside;
};

// The shortest way into each reader by the declaration.
std::array<std::optional<Path>, kReaderCount> DeclaredPaths() {
  std::array<std::optional<Path>, kReaderCount> paths;
  paths[static_cast<size_t>(Reader::Top)] = Path{};
  for (bool grew = true; grew;) {
    grew = false;
    for (const SubBlock& s : kSubBlocks) {
      const auto& outer = paths[static_cast<size_t>(s.outer)];
      auto& inner = paths[static_cast<size_t>(s.inner)];
      if (!outer || inner) continue;
      // Inside a block kept aside, the reader around it reads every block.
      const bool around = s.kept == Kept::Aside || outer->counts != s.outer;
      inner = Path{
          outer->open + " " + std::string(KeywordSpelling(s.keyword)) + Preamble(s.before) + " {",
          " }" + outer->close, around ? outer->counts : s.inner, outer->aside};
      if (s.kept == Kept::Aside) inner->aside.push_back(s.keyword);
      grew = true;
    }
  }
  return paths;
}

// What a strict load of a text gives: the error it ended with, if any, and
// the document as far as it was read.
struct Outcome {
  bool failed;
  std::string message;
  std::string json;
  bool operator==(const Outcome&) const = default;
};

// The nesting of groups is left out: a group reads the tokens of the groups
// inside it as its own, and only notes where each begins and ends.
Outcome Load(const std::string& text) {
  const test::Loaded loaded = test::LoadText(text);
  return {loaded.failed, loaded.message, test::WithoutGroupNesting(test::DumpJson(*loaded.doc))};
}

// The same without the fields kept aside: what the readers around blocks
// kept aside read.
Outcome LoadAround(const std::string& text) {
  Outcome outcome = Load(text);
  outcome.json = test::WithoutNewKeys(std::move(outcome.json));
  return outcome;
}

class Grammar : public testing::Test {
 protected:
  void SetUp() override {
    for (size_t i = 1; i < kReaderCount; ++i)
      ASSERT_TRUE(paths_[i].has_value()) << Name(static_cast<Reader>(i)) << " opens no block";
  }

  const std::array<std::optional<Path>, kReaderCount> paths_ = DeclaredPaths();

  const Path& PathTo(Reader reader) const { return *paths_[static_cast<size_t>(reader)]; }
  // The reader, for messages: where it reads.
  std::string Name(Reader reader) const {
    const auto& path = paths_[static_cast<size_t>(reader)];
    if (!path) return "reader " + std::to_string(static_cast<int>(reader));
    return path->open.empty() ? "the top level" : "'" + path->open.substr(1) + "'";
  }
  // The keyword's block, with the preamble and the given contents, where the
  // reader reads.
  std::string BlockIn(Reader reader, Kw keyword, Before before, const std::string& inside) const {
    return PathTo(reader).open + " " + std::string(KeywordSpelling(keyword)) + Preamble(before) +
           " { " + inside + " }" + PathTo(reader).close;
  }
};

TEST_F(Grammar, EveryReaderReadsItsProbe) {
  for (size_t i = 1; i < kReaderCount; ++i) {
    const Reader reader = static_cast<Reader>(i);
    // The probe is read there: the document differs from one without it.
    const Path& path = PathTo(reader);
    const Outcome probed = Load(path.open + " " + ProbeOf(reader) + path.close);
    EXPECT_FALSE(probed.failed) << Name(reader) << ": " << probed.message;
    EXPECT_NE(probed, Load(path.open + path.close)) << Name(reader) << " does not read its probe";
  }
}

// A keyword opens a block that a reader of its own reads alone exactly where
// the declaration says: its empty block loads, and the probe of the reader
// whose reading counts there, put inside the block, is not read as if it
// stood after the block, as it is when that reader reads the block's tokens
// itself (as it does those of a block kept aside). Every preamble is tried,
// so that one the declaration does not name cannot hide a block.
TEST_F(Grammar, KeywordsOpenBlocksWhereDeclared) {
  for (size_t i = 1; i < kReaderCount; ++i) {
    const Reader reader = static_cast<Reader>(i);
    const Path& path = PathTo(reader);
    const Reader counts = path.counts;
    const std::string probe = ProbeOf(counts);
    // Where a reader inside a block kept aside reads, what it keeps is left
    // out: the reader around it counts.
    const auto load = counts == reader ? Load : LoadAround;
    for (int k = 1; k < kKeywordCount; ++k) {
      const Kw keyword = static_cast<Kw>(k);
      const std::string spelling(KeywordSpelling(keyword));
      bool opens = false;
      for (const Before before : kBefores) {
        const std::string head = path.open + " " + spelling + Preamble(before) + " {";
        opens = opens || (load(head + " " + probe + " }" + path.close) !=
                              load(head + " } " + probe + path.close) &&
                          !load(head + " }" + path.close).failed);
      }
      EXPECT_EQ(opens, OwnReader(counts, keyword) != Reader::None)
          << Name(reader) << ", " << spelling;
    }
  }
}

// A declared block is read by the declared reader, after the declared
// preamble and no other: that reader's probe inside it is read there.
TEST_F(Grammar, BlocksAreReadByTheDeclaredReader) {
  for (const SubBlock& s : kSubBlocks) {
    const std::string what = Name(s.outer) + ", " + std::string(KeywordSpelling(s.keyword));
    const std::string probe = ProbeOf(s.inner);
    const Outcome read = Load(BlockIn(s.outer, s.keyword, s.before, probe));
    EXPECT_FALSE(read.failed) << what << ": " << read.message;
    EXPECT_NE(read, Load(BlockIn(s.outer, s.keyword, s.before, ""))) << what;
    for (const Before before : kBefores) {
      if (before == s.before) continue;
      EXPECT_NE(Load(BlockIn(s.outer, s.keyword, before, probe)), read)
          << what << ", preamble '" << Preamble(before) << "'";
    }
  }
}

// A top-level block met where a reader reads is read there, or lost, as the
// declaration says for the reader whose reading counts there: the document
// holds one scene, material list, object or group more than without it, or
// not. One kept aside is lost inside a block kept aside for its keyword.
TEST_F(Grammar, TopLevelBlocksAreReadWhereHeld) {
  struct Counts {
    bool scene, materials;
    size_t objects, groups, helpers, cameras, lights;
    bool operator==(const Counts&) const = default;
  };
  const auto count = [](const std::string& text) {
    const test::Loaded loaded = test::LoadText(text);
    const TASEFile& doc = *loaded.doc;
    Counts counts{doc.Scene != nullptr,   doc.MaterialList != nullptr, doc.GeomObjects.size(),
                  doc.Groups.size(),      doc.HelperObjects.size(),    doc.CameraObjects.size(),
                  doc.LightObjects.size()};
    for (const auto& group : doc.Groups) {
      counts.objects += group->GeomObjects.size();
      counts.helpers += group->HelperObjects.size();
      counts.cameras += group->CameraObjects.size();
      counts.lights += group->LightObjects.size();
    }
    return counts;
  };
  for (int k = 1; k < kKeywordCount; ++k) {
    const Kw keyword = static_cast<Kw>(k);
    if (!IsTopLevelBlock(keyword)) continue;
    Before before = Before::Nothing;
    for (const SubBlock& s : kSubBlocks) {
      if (s.outer == Reader::Top && s.keyword == keyword) before = s.before;
    }
    // With its probe inside: a group flattened into another shows only
    // through its objects.
    const std::string inside = ProbeOf(Opened(Reader::Top, keyword));
    for (size_t i = 1; i < kReaderCount; ++i) {
      const Reader reader = static_cast<Reader>(i);
      const bool read = count(BlockIn(reader, keyword, before, inside)) !=
                        count(PathTo(reader).open + PathTo(reader).close);
      const Path& path = PathTo(reader);
      const bool insideItsKind =
          std::find(path.aside.begin(), path.aside.end(), keyword) != path.aside.end();
      EXPECT_EQ(read, Holds(path.counts, keyword) && !insideItsKind)
          << Name(reader) << ", " << KeywordSpelling(keyword);
    }
  }
}

}  // namespace
}  // namespace tessaly
