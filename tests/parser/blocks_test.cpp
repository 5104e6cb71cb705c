// The block readers: scene, texture maps, materials, geometric objects with
// node transforms, groups, and the mesh block.
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "ase_model/ase_reader.h"
#include "parser_test_util.h"

namespace tessaly {
namespace {

using test::LoadText;
using test::MustLoad;

// Compares all four channels by exact float equality and tags each failure with what, so the
// failing colour can be identified. Expected values are float literals, so a parsed 0.4000 is
// compared against 0.4f.
void ExpectColor(const TASEColor& c, float r, float g, float b, float a, const std::string& what) {
  EXPECT_EQ(c.R, r) << what;
  EXPECT_EQ(c.G, g) << what;
  EXPECT_EQ(c.B, b) << what;
  EXPECT_EQ(c.A, a) << what;
}

// The same exact per-component check for three-component vectors, used for node-transform and
// vertex fields.
void ExpectVector(const TASEVector3& v, float x, float y, float z, const std::string& what) {
  EXPECT_EQ(v.X, x) << what;
  EXPECT_EQ(v.Y, y) << what;
  EXPECT_EQ(v.Z, z) << what;
}

// ---------------------------------------------------------------- scene

TEST(Scene, DefaultsAndEveryKeyword) {
  // An unknown keyword with trailing numbers sits in the block, so the scene exists but no field
  // is set. Both colours default to opaque black with alpha 1, and every other field is zero or
  // empty.
  const auto empty = MustLoad("*SCENE { *SCENE_OTHER 1 2 3 }");
  const TASEScene& d = *empty->Scene;
  EXPECT_EQ(d.FileName, "");
  EXPECT_EQ(d.FirstFrame, 0);
  EXPECT_EQ(d.LastFrame, 0);
  EXPECT_EQ(d.FrameSpeed, 0);
  EXPECT_EQ(d.TicksPerFrame, 0);
  ExpectColor(d.BackgroundStatic, 0, 0, 0, 1, "background default");
  ExpectColor(d.AmbientStatic, 0, 0, 0, 1, "ambient default");

  // Covers each scene keyword. The quoted filename's run of spaces comes back as one space,
  // mixed-case keywords are accepted, and the repeated TICKSPERFRAME shows that the later value
  // (80) replaces the earlier one (160). The ambient line checks exponent and negative forms.
  const auto doc = MustLoad(
      "*SCENE {\n"
      "\t*SCENE_FILENAME \"my   scene.max\"\n"
      "\t*SCENE_FIRSTFRAME -5\n"
      "\t*scene_lastframe 100\n"
      "\t*SCENE_FRAMESPEED 30\n"
      "\t*SCENE_TICKSPERFRAME 160\n"
      "\t*SCENE_TICKSPERFRAME 80\n"
      "\t*SCENE_BACKGROUND_STATIC 0.0566 0.2208 0.4000\n"
      "\t*Scene_Ambient_Static 1e0 -0.5 2\n"
      "}\n");
  const TASEScene& s = *doc->Scene;
  EXPECT_EQ(s.FileName, "my scene.max");
  EXPECT_EQ(s.FirstFrame, -5);
  EXPECT_EQ(s.LastFrame, 100);
  EXPECT_EQ(s.FrameSpeed, 30);
  EXPECT_EQ(s.TicksPerFrame, 80);
  // Three-component colours get alpha 1 appended. The text 0.4000 compares equal to 0.4f.
  ExpectColor(s.BackgroundStatic, 0.0566f, 0.2208f, 0.4f, 1, "background");
  ExpectColor(s.AmbientStatic, 1, -0.5f, 2, 1, "ambient");
}

TEST(Scene, ErrorKeepsEarlierValues) {
  // A real-number token where an integer is expected stops the load with this message, but the
  // partly filled document is still returned.
  const auto r = LoadText("*SCENE { *SCENE_FIRSTFRAME 3 *SCENE_LASTFRAME 2.0 }");
  EXPECT_EQ(r.message, "'2.0' is not a valid integer value");
  // FirstFrame was read before the failing keyword, so it survives the error.
  EXPECT_EQ(r.doc->Scene->FirstFrame, 3);
}

// ---------------------------------------------------------------- maps

std::string InMaterial(const std::string& body) {
  return "*MATERIAL_LIST {\n*MATERIAL 0 {\n" + body + "\n}\n}\n";
}

// Returns material 0. If it is missing, it records a non-fatal failure and returns a
// default-constructed static material, so the caller's expectations still run instead of
// dereferencing null.
const TASEMaterial& Material0(const TASEFile& doc) {
  static const TASEMaterial none;
  if (!doc.MaterialList || !doc.MaterialList->GetMaterial(0)) {
    ADD_FAILURE() << "no material 0";
    return none;
  }
  return *doc.MaterialList->GetMaterial(0);
}

// An empty map block still creates the map in its slot, with every string empty and every number
// zero, tiling included.
TEST(Map, EmptyBlockHasEveryDefault) {
  const auto doc = MustLoad(InMaterial("*MAP_DIFFUSE { }"));
  const TASEMap& m = *Material0(*doc).Maps[kMapDiffuse];
  EXPECT_EQ(m.Name, "");
  EXPECT_EQ(m.MapClass, "");
  EXPECT_EQ(m.SubNo, 0);
  EXPECT_EQ(m.Amount, 0.0f);
  EXPECT_EQ(m.Bitmap, "");
  EXPECT_EQ(m.MapType, "");
  EXPECT_EQ(m.UOffset, 0.0f);
  EXPECT_EQ(m.VOffset, 0.0f);
  EXPECT_EQ(m.UTiling, 0.0f);
  EXPECT_EQ(m.VTiling, 0.0f);
  EXPECT_EQ(m.Angle, 0.0f);
  EXPECT_EQ(m.Blur, 0.0f);
  EXPECT_EQ(m.BlurOffset, 0.0f);
  EXPECT_EQ(m.NoiseAmount, 0.0f);
  EXPECT_EQ(m.NoiseSize, 0.0f);
  EXPECT_EQ(m.NoiseLevel, 0.0f);
  EXPECT_EQ(m.NoisePhase, 0.0f);
  EXPECT_EQ(m.BitmapFilter, "");
}

// One block with each map keyword once. The Windows path shows that backslashes inside a quoted
// value are kept verbatim.
TEST(Map, EveryKeyword) {
  const auto doc =
      MustLoad(InMaterial("*MAP_DIFFUSE {\n"
                          "  *MAP_NAME \"Map  #1\"\n"
                          "  *MAP_CLASS \"Bitmap\"\n"
                          "  *MAP_SUBNO 1\n"
                          "  *MAP_AMOUNT 0.5\n"
                          "  *BITMAP \"C:\\maps\\wall tile.tga\"\n"
                          "  *MAP_TYPE Screen\n"
                          "  *UVW_U_OFFSET 0.1\n"
                          "  *UVW_V_OFFSET -0.2\n"
                          "  *UVW_U_TILING 2\n"
                          "  *UVW_V_TILING 3\n"
                          "  *UVW_ANGLE 1.2566\n"
                          "  *UVW_BLUR 1.5\n"
                          "  *UVW_BLUR_OFFSET 0.25\n"
                          "  *UVW_NOUSE_AMT 1.75\n"
                          "  *UVW_NOISE_AMT 9\n"  // not the format's spelling: passed over
                          "  *UVW_NOISE_SIZE 4\n"
                          "  *UVW_NOISE_LEVEL 5\n"
                          "  *UVW_NOISE_PHASE 6\n"
                          "  *BITMAP_FILTER \"Pyramidal\"\n"
                          "}"));
  const TASEMap& m = *Material0(*doc).Maps[kMapDiffuse];
  // A quoted multi-word value has its inner run of spaces reduced to one, as with the scene
  // filename.
  EXPECT_EQ(m.Name, "Map #1");
  EXPECT_EQ(m.MapClass, "Bitmap");
  EXPECT_EQ(m.SubNo, 1);
  EXPECT_EQ(m.Amount, 0.5f);
  EXPECT_EQ(m.Bitmap, "C:\\maps\\wall tile.tga");
  EXPECT_EQ(m.MapType, "Screen");
  EXPECT_EQ(m.UOffset, 0.1f);
  EXPECT_EQ(m.VOffset, -0.2f);
  EXPECT_EQ(m.UTiling, 2.0f);
  EXPECT_EQ(m.VTiling, 3.0f);
  EXPECT_EQ(m.Angle, 1.2566f);
  EXPECT_EQ(m.Blur, 1.5f);
  EXPECT_EQ(m.BlurOffset, 0.25f);
  EXPECT_EQ(m.NoiseAmount, 1.75f);
  EXPECT_EQ(m.NoiseSize, 4.0f);
  EXPECT_EQ(m.NoiseLevel, 5.0f);
  EXPECT_EQ(m.NoisePhase, 6.0f);
  EXPECT_EQ(m.BitmapFilter, "\"Pyramidal\"");  // one word: quotes kept
}

// Table of cases, each a map body plus a check run on the parsed bump map. SCOPED_TRACE names the
// case in any failure inside the check.
TEST(Map, ValueForms) {
  const struct {
    const char* what;
    std::string body;
    std::function<void(const TASEMap&)> check;
  } cases[] = {
      {"lower-case keywords", "*map_name \"n\" *uvw_u_tiling 4",
       [](const TASEMap& m) {
         // Lower-case keywords are matched just like upper-case ones.
         EXPECT_EQ(m.Name, "n");
         EXPECT_EQ(m.UTiling, 4.0f);
       }},
      {"later value wins", "*MAP_AMOUNT 1 *MAP_AMOUNT 2",
       [](const TASEMap& m) { EXPECT_EQ(m.Amount, 2.0f); }},
      {"one word keeps quotes", "*MAP_TYPE \"Spherical\"",
       [](const TASEMap& m) { EXPECT_EQ(m.MapType, "\"Spherical\""); }},
      {"quoted value swallows the next keyword", "*MAP_NAME \"a *MAP_SUBNO 3 b\" *MAP_AMOUNT 1",
       [](const TASEMap& m) {
         // The quoted text is taken whole, so the keyword inside it is never read and SubNo stays
         // 0. The keyword after the closing quote is read as usual.
         EXPECT_EQ(m.Name, "a *MAP_SUBNO 3 b");
         EXPECT_EQ(m.SubNo, 0);
         EXPECT_EQ(m.Amount, 1.0f);
       }},
      {"single quotes run on to a double quote", "*MAP_NAME 'a' *MAP_SUBNO 3\"",
       [](const TASEMap& m) {
         // The value opened by the single quote does not end at the next single quote. It runs on
         // to the double quote and swallows the keyword, so SubNo is never set.
         EXPECT_EQ(m.Name, "a' *MAP_SUBNO 3");
         EXPECT_EQ(m.SubNo, 0);
       }},
      {"keyword inside an unknown nested block",
       "*MAP_NAME \"outer\" *MAP_OUTPUT { *MAP_NAME \"inner\" }",
       [](const TASEMap& m) { EXPECT_EQ(m.Name, "inner"); }},
      {"a keyword's prefix is not the keyword", "*BITMAP_FILTER Box *BITMAPX \"no\"",
       [](const TASEMap& m) {
         // BITMAPX is not taken for BITMAP, so Bitmap stays empty while the preceding
         // BITMAP_FILTER is still read.
         EXPECT_EQ(m.BitmapFilter, "Box");
         EXPECT_EQ(m.Bitmap, "");
       }},
  };
  // Each case body is loaded into the bump slot of material 0.
  for (const auto& c : cases) {
    const auto doc = MustLoad(InMaterial("*MAP_BUMP { " + c.body + " }"));
    const auto& map = Material0(*doc).Maps[kMapBump];
    // The assertion comes first, so a missing map stops the test here instead of dereferencing
    // null in the check.
    ASSERT_TRUE(map) << c.what;
    SCOPED_TRACE(c.what);
    c.check(*map);
  }
}

TEST(Map, OneWordValueTakesTheClosingBrace) {
  // The brace still closes the map, whose loop then reads one more token:
  // the material's next keyword, which is lost to the material.
  const auto doc =
      MustLoad(InMaterial("*MAP_BUMP { *MAP_TYPE } *MATERIAL_SHINE 0.5 *MATERIAL_WIRESIZE 2"));
  const TASEMaterial& m = Material0(*doc);
  EXPECT_EQ(m.Maps[kMapBump]->MapType, "}");
  // Shine stays 0 because *MATERIAL_SHINE was the token consumed right after the map's brace.
  // Reading then goes on, so the later WireSize is still set.
  EXPECT_EQ(m.Shine, 0.0f);
  EXPECT_EQ(m.WireSize, 2.0f);
  // When that token is the material's own "}", the depth falls below the
  // map's entry depth.
  const auto r = LoadText(InMaterial("*MAP_BUMP { *MAP_TYPE }"));
  EXPECT_EQ(r.message, "Brackets do not match!");
  EXPECT_EQ(r.line, 4);
}

// ---------------------------------------------------------------- materials

TEST(Material, Defaults) {
  // Only the diffuse colour is set, so every other field shows the material defaults. Transparency
  // and wire size default to 1 rather than 0, and no map slot is filled.
  const auto doc = MustLoad(InMaterial("*MATERIAL_DIFFUSE 0.5 0.25 1"));
  const TASEMaterial& m = Material0(*doc);
  EXPECT_EQ(m.Name, "");
  EXPECT_EQ(m.MaterialClass, "");
  ExpectColor(m.Ambient, 0, 0, 0, 1, "ambient");
  ExpectColor(m.Diffuse, 0.5f, 0.25f, 1, 1, "diffuse");
  ExpectColor(m.Specular, 0, 0, 0, 1, "specular");
  EXPECT_EQ(m.Shine, 0.0f);
  EXPECT_EQ(m.ShineStrength, 0.0f);
  EXPECT_EQ(m.Transparency, 1.0f);
  EXPECT_EQ(m.WireSize, 1.0f);
  EXPECT_EQ(m.Shading, "");
  EXPECT_EQ(m.XPFalloff, 0.0f);
  EXPECT_EQ(m.SelfIllum, 0.0f);
  EXPECT_EQ(m.Falloff, "");
  EXPECT_EQ(m.XPType, "");
  EXPECT_FALSE(m.TwoSided);
  for (const auto& map : m.Maps)
    EXPECT_FALSE(map);
}

// Builds one material with each material keyword plus one block per map slot in slot order. Each
// map's SubNo is its slot index, so the check can tell that each block landed in its own slot.
TEST(Material, EveryKeywordAndMapSlot) {
  // Indexed by slot: the check asserts that Maps[slot] got the block written with
  // kMapKeywords[slot]. This order must therefore match the reader's slot numbering, which puts
  // the diffuse map at index 1.
  const char* const kMapKeywords[kMapSlotCount] = {
      "*MAP_AMBIENT",       "*MAP_DIFFUSE",   "*MAP_SPECULAR", "*MAP_SHINE",
      "*MAP_SHINESTRENGTH", "*MAP_SELFILLUM", "*MAP_OPACITY",  "*MAP_FILTERCOLOR",
      "*MAP_BUMP",          "*MAP_REFLECT",   "*MAP_REFRACT"};
  std::string body =
      "*MATERIAL_NAME \"Red  Paint\"\n"
      "*MATERIAL_CLASS \"Standard\"\n"
      "*MATERIAL_AMBIENT 0.1 0.2 0.3\n"
      "*MATERIAL_DIFFUSE 0.4 0.5 0.6\n"
      "*MATERIAL_SPECULAR 0.7 0.8 0.9\n"
      "*MATERIAL_SHINE 0.25\n"
      "*MATERIAL_SHINESTRENGTH 0.05\n"
      "*MATERIAL_TRANSPARENCY 0\n"
      "*MATERIAL_WIRESIZE 2\n"
      "*MATERIAL_SHADING Blinn\n"
      "*MATERIAL_XP_FALLOFF 0.125\n"
      "*MATERIAL_SELFILLUM 0.75\n"
      "*MATERIAL_TWOSIDED\n"  // no value: the next keyword is read as ever
      "*MATERIAL_FALLOFF In\n"
      "*MATERIAL_XP_TYPE \"Filter\"\n";
  for (int slot = 0; slot < kMapSlotCount; ++slot) {
    // For example, slot 2 appends "*MAP_SPECULAR { *MAP_SUBNO 2 }" on its own line.
    body += std::string(kMapKeywords[slot]) + " { *MAP_SUBNO " + std::to_string(slot) + " }\n";
  }
  const auto doc = MustLoad(InMaterial(body));
  const TASEMaterial& m = Material0(*doc);
  EXPECT_EQ(m.Name, "Red Paint");
  EXPECT_EQ(m.MaterialClass, "Standard");
  ExpectColor(m.Ambient, 0.1f, 0.2f, 0.3f, 1, "ambient");
  ExpectColor(m.Diffuse, 0.4f, 0.5f, 0.6f, 1, "diffuse");
  ExpectColor(m.Specular, 0.7f, 0.8f, 0.9f, 1, "specular");
  EXPECT_EQ(m.Shine, 0.25f);
  EXPECT_EQ(m.ShineStrength, 0.05f);
  EXPECT_EQ(m.Transparency, 0.0f);
  EXPECT_EQ(m.WireSize, 2.0f);
  EXPECT_EQ(m.Shading, "Blinn");
  EXPECT_EQ(m.XPFalloff, 0.125f);
  EXPECT_EQ(m.SelfIllum, 0.75f);
  EXPECT_EQ(m.Falloff, "In");
  // A single quoted word keeps its quotes, whereas the two-word quoted name loses them.
  EXPECT_EQ(m.XPType, "\"Filter\"");
  EXPECT_TRUE(m.TwoSided);
  for (int slot = 0; slot < kMapSlotCount; ++slot) {
    ASSERT_TRUE(m.Maps[slot]) << kMapKeywords[slot];
    EXPECT_EQ(m.Maps[slot]->SubNo, slot) << kMapKeywords[slot];
  }
}

// Each map block builds a fresh map. The second diffuse block discards the first one's name and
// tiling instead of merging with them.
TEST(Material, SecondMapReplacesTheFirstWhole) {
  const auto doc =
      MustLoad(InMaterial("*MAP_DIFFUSE { *MAP_NAME \"first\" *UVW_U_TILING 2 }\n"
                          "*MAP_DIFFUSE { *MAP_AMOUNT 1 }"));
  const TASEMap& m = *Material0(*doc).Maps[kMapDiffuse];
  EXPECT_EQ(m.Name, "");
  EXPECT_EQ(m.UTiling, 0.0f);
  EXPECT_EQ(m.Amount, 1.0f);
}

TEST(Material, NestedBlocksOverrideInTextOrder) {
  // The keywords inside sub-materials act on the material itself as well,
  // the values written last winning (the sub-materials are kept besides).
  const auto doc = MustLoad(
      InMaterial("*MATERIAL_NAME \"outer\" *MATERIAL_DIFFUSE 1 1 1 *MATERIAL_SHINE 0.5\n"
                 "*SUBMATERIAL 0 { *MATERIAL_NAME \"sub0\" *MATERIAL_DIFFUSE 0.5 0.5 0.5 }\n"
                 "*SUBMATERIAL 1 { *MATERIAL_NAME \"sub1\" *MAP_DIFFUSE { *MAP_NAME \"m\" } }"));
  const TASEMaterial& m = Material0(*doc);
  // The name comes from the last MATERIAL_NAME in text order, the one in sub-material 1.
  EXPECT_EQ(m.Name, "sub1");
  ExpectColor(m.Diffuse, 0.5f, 0.5f, 0.5f, 1, "diffuse");
  // Shine is set only at the outer level, and nothing later overrides it.
  EXPECT_EQ(m.Shine, 0.5f);
  // The map written inside sub-material 1 also fills the outer material's diffuse slot.
  EXPECT_EQ(m.Maps[kMapDiffuse]->Name, "m");
}

TEST(Material, TwoSidedInASubMaterial) {
  // The sub-material is two-sided; the material around it too, as every
  // keyword inside a sub-material acts on it as well.
  const auto doc = MustLoad(InMaterial(
      "*SUBMATERIAL 0 { *MATERIAL_NAME \"a\" }\n"
      "*SUBMATERIAL 1 { *material_twosided }"));
  const TASEMaterial& m = Material0(*doc);
  EXPECT_TRUE(m.TwoSided);
  // Sub-material 0 holds only a name, so it stays one-sided; only the block that carries the
  // keyword and the material around it are two-sided.
  ASSERT_EQ(m.SubMaterials.size(), 2u);
  EXPECT_FALSE(m.SubMaterials[0]->TwoSided);
  EXPECT_TRUE(m.SubMaterials[1]->TwoSided);
}

// ------------------------------------------------------------ sub-materials

// A material and its sub-materials as text: the name, the diffuse map's
// bitmap in parentheses when it has one, then its sub-materials by number in
// brackets, "-" for an empty slot.
std::string Tree(const TASEMaterial& m) {
  // Recurses through SubMaterials, whose vector can hold null entries for numbers never written.
  // For example, numbers 2 and 0 with names "c" and "a" give "a[a - c]", the outer name being the
  // last one written.
  std::string text = m.Name;
  if (m.Maps[kMapDiffuse]) text += "(" + m.Maps[kMapDiffuse]->Bitmap + ")";
  if (m.SubMaterials.empty()) return text;
  text += "[";
  for (size_t i = 0; i < m.SubMaterials.size(); ++i) {
    if (i > 0) text += " ";
    text += m.SubMaterials[i] ? Tree(*m.SubMaterials[i]) : "-";
  }
  return text + "]";
}

// The same text with "*SUBMATERIAL" made an unknown keyword: how it read
// before sub-materials were kept.
std::string WithoutSubMaterialKeyword(const std::string& text) {
  // Matches the keyword only as a whole word, case-insensitively. It must sit at the start or
  // after whitespace and be followed by whitespace or the end. The lookahead leaves the following
  // space in place and $1 restores the leading one, so "*SUBMATERIALS" is untouched.
  static const std::regex keyword("(^|\\s)\\*SUBMATERIAL(?=\\s|$)", std::regex::icase);
  return std::regex_replace(text, keyword, "$1*UNKNOWN_BLOCK");
}

TEST(SubMaterial, Nestings) {
  // Each case gives a material-0 body, the expected Tree text and any expected load message. For
  // example, two blocks numbered 0 give "a[]": only the later block is kept, and since it has no
  // name its Tree text is empty.
  const struct {
    const char* what;
    std::string body;
    const char* tree;     // of material 0
    const char* message;  // nullptr: loads
  } cases[] = {
      {"one level", R"(*MATERIAL_NAME "p" *SUBMATERIAL 0 { *MATERIAL_NAME "a" }
                       *SUBMATERIAL 1 { *MATERIAL_NAME "b" })",
       "b[a b]", nullptr},
      {"gap and descending numbers",
       R"(*SUBMATERIAL 2 { *MATERIAL_NAME "c" } *SUBMATERIAL 0 { *MATERIAL_NAME "a" })", "a[a - c]",
       nullptr},
      {"a number given twice: the later block replaces the earlier",
       R"(*SUBMATERIAL 0 { *MATERIAL_NAME "a" } *SUBMATERIAL 0 { *MATERIAL_CLASS "b" })", "a[]",
       nullptr},
      // Each sub-material is read by the rule of every material: the keywords
      // of its own sub-materials act on it too.
      {"nested sub-sub-materials", R"(*MATERIAL_NAME "p"
         *SUBMATERIAL 0 { *MATERIAL_NAME "a" *SUBMATERIAL 0 { *MATERIAL_NAME "a0" }
           *SUBMATERIAL 1 { *MATERIAL_NAME "a1" *SUBMATERIAL 0 { *MATERIAL_NAME "a10" } } }
         *SUBMATERIAL 1 { *MATERIAL_NAME "b" })",
       "b[a10[a0 a10[a10]] b]", nullptr},
      {"maps of sub-materials", R"(*MAP_DIFFUSE { *BITMAP "p.tga" }
         *SUBMATERIAL 0 { *MATERIAL_NAME "a" *MAP_DIFFUSE { *BITMAP "a.tga" } }
         *SUBMATERIAL 1 { *MATERIAL_NAME "b" })",
       "b(a.tga)[a(a.tga) b]", nullptr},
      {"keyword in lower case", R"(*submaterial 0 { *material_name "a" })", "a[a]", nullptr},
      {"inside a block the material does not know",
       R"(*OTHER { *SUBMATERIAL 3 { *MATERIAL_NAME "d" } })", "d[- - - d]", nullptr},
      // Without a number and a block the keyword is passed over like an
      // unknown one, and what follows is read on.
      {"no number", R"(*SUBMATERIAL { *MATERIAL_NAME "x" *SUBMATERIAL 1 { *MATERIAL_NAME "y" } })",
       "y[- y]", nullptr},
      {"negative number", R"(*SUBMATERIAL -1 { *MATERIAL_NAME "x" })", "x", nullptr},
      {"a keyword in place of the number", R"(*SUBMATERIAL *SUBMATERIAL 1 { *MATERIAL_NAME "a" })",
       "a[- a]", nullptr},
      {"a keyword in place of the block", R"(*SUBMATERIAL 0 *SUBMATERIAL 1 { *MATERIAL_NAME "a" })",
       "a[- a]", nullptr},
      {"number beyond the load's budget", R"(*SUBMATERIAL 2000000000 { *MATERIAL_NAME "x" })", "x",
       nullptr},
      {"no block", R"(*SUBMATERIAL 0 *MATERIAL_NAME "x")", "x", nullptr},
      {"a value takes the closing brace",
       R"(*SUBMATERIAL 0 { *MATERIAL_SHADING } *MATERIAL_NAME "after")", "after[]", nullptr},
      {"an error inside: not kept, nor what it holds, and the load fails as before",
       "*SUBMATERIAL 0 {\n*SUBMATERIAL 1 { *MATERIAL_NAME \"a\" } *MATERIAL_SHINE x }", "a",
       "'x' is not a valid floating point value"},
      {"an error after a whole sub-material: kept",
       R"(*SUBMATERIAL 0 { *MATERIAL_NAME "a" } *MATERIAL_SHINE x)", "a[a]",
       "'x' is not a valid floating point value"},
      {"closed by the material's braces: kept; the text ends in the list",
       R"(*SUBMATERIAL 0 { *SUBMATERIAL 1 { *MATERIAL_NAME "a")", "a[a[- a]]",
       "Brackets do not match!"},
      {"the text ends inside: not kept",
       R"(*SUBMATERIAL 0 { *SUBMATERIAL 1 { { *MATERIAL_NAME "a")", "a", "Brackets do not match!"},
  };
  // Each case is loaded twice, with the keyword and with it renamed to an unknown block. The two
  // loads must agree on the message, the line and the dump after test::WithoutNewKeys, so keeping
  // sub-materials changes nothing else the reader produces.
  for (const auto& c : cases) {
    const std::string text = InMaterial(c.body);
    const test::Loaded now = LoadText(text);
    const test::Loaded before = LoadText(WithoutSubMaterialKeyword(text));
    // A null expected message stands for a successful load and is compared as the empty string.
    EXPECT_EQ(now.message, c.message ? c.message : "") << c.what;
    // Errors and every earlier field as before.
    EXPECT_EQ(now.message, before.message) << c.what;
    EXPECT_EQ(now.line, before.line) << c.what;
    EXPECT_EQ(test::WithoutNewKeys(test::DumpJson(*now.doc)),
              test::WithoutNewKeys(test::DumpJson(*before.doc)))
        << c.what;
    // Material 0 can be absent when a load fails early, so its absence is reported as a failure
    // rather than dereferenced.
    if (now.doc->MaterialList && now.doc->MaterialList->GetMaterial(0)) {
      EXPECT_EQ(Tree(*now.doc->MaterialList->GetMaterial(0)), c.tree) << c.what;
    } else {
      ADD_FAILURE() << c.what << ": no material 0";
    }
  }
}

// Unlike the outer material, each sub-material holds only what its own block sets. Red has an
// empty class though the outer class is "Multi", and green keeps the default Shine of 0 rather
// than red's 0.25.
TEST(SubMaterial, KeepsItsOwnValues) {
  const auto doc = MustLoad(InMaterial(R"(*MATERIAL_NAME "multi" *MATERIAL_CLASS "Multi"
      *MATERIAL_DIFFUSE 0.5 0.5 0.5 *NUMSUBMTLS 2
      *SUBMATERIAL 0 { *MATERIAL_NAME "red" *MATERIAL_DIFFUSE 1 0 0 *MATERIAL_SHINE 0.25
        *MAP_DIFFUSE { *BITMAP "C:\maps\red.tga" *UVW_U_TILING 2 } }
      *SUBMATERIAL 1 { *MATERIAL_NAME "green" *MATERIAL_DIFFUSE 0 1 0 })"));
  const TASEMaterial& multi = Material0(*doc);
  ASSERT_EQ(multi.SubMaterials.size(), 2u);
  const TASEMaterial& red = *multi.SubMaterials[0];
  const TASEMaterial& green = *multi.SubMaterials[1];
  EXPECT_EQ(red.MaterialClass, "");
  ExpectColor(red.Diffuse, 1, 0, 0, 1, "red diffuse");
  ExpectColor(red.Ambient, 0, 0, 0, 1, "red ambient");
  EXPECT_EQ(red.Shine, 0.25f);
  ASSERT_TRUE(red.Maps[kMapDiffuse]);
  // The raw string's single backslashes arrive in the value as written.
  EXPECT_EQ(red.Maps[kMapDiffuse]->Bitmap, "C:\\maps\\red.tga");
  EXPECT_EQ(red.Maps[kMapDiffuse]->UTiling, 2.0f);
  ExpectColor(green.Diffuse, 0, 1, 0, 1, "green diffuse");
  EXPECT_EQ(green.Shine, 0.0f);
  EXPECT_FALSE(green.Maps[kMapDiffuse]);
  // The dump shows them in the material, numbered.
  const auto json = nlohmann::json::parse(test::DumpJson(*doc));
  const auto& subs = json["MaterialList"]["Materials"][0]["SubMaterials"];
  ASSERT_EQ(subs.size(), 2u);
  EXPECT_EQ(subs[0]["Maps"][1]["Bitmap"], "C:\\maps\\red.tga");
  EXPECT_EQ(subs[1]["Diffuse"], nlohmann::json::parse("[0, 1, 0, 1]"));
  EXPECT_EQ(subs[1]["SubMaterials"], nlohmann::json::array());
}

TEST(SubMaterial, NestingIsKeptToALimitedDepth) {
  // Each level is read once more for every level around it, so only so many
  // levels are kept; deeper blocks still act on the levels around them.
  constexpr int kLevels = TASEReader::kReadAheadDepth + 3;
  std::string body;
  for (int level = 1; level <= kLevels; ++level)
    body += "*SUBMATERIAL 0 { *MATERIAL_WIRESIZE " + std::to_string(level) + " ";
  body += std::string(kLevels, '}');
  // Puts a space before each trailing brace so the braces are read as separate tokens. i++ steps
  // past the inserted space and the loop's ++i past the brace, so "}}}" becomes " } } }".
  for (size_t i = body.size() - kLevels; i < body.size(); ++i)
    body.insert(i++, " ");
  const auto doc = MustLoad(InMaterial(body));
  int kept = 0;
  for (const TASEMaterial* m = &Material0(*doc); !m->SubMaterials.empty();
       m = m->SubMaterials[0].get()) {
    ++kept;
    // Each kept level has WireSize kLevels, because the deepest WIRESIZE, written last, also acts
    // on every level around it.
    EXPECT_EQ(m->WireSize, kLevels) << "level " << kept;
  }
  EXPECT_EQ(kept, TASEReader::kReadAheadDepth);
}

// Materials are stored by number. The list is one longer than the highest number, and a number
// never written gives null from GetMaterial.
TEST(MaterialList, NumberedSlots) {
  const struct {
    const char* what;
    std::string body;
    size_t length;
    std::vector<std::pair<int32_t, const char*>> present;  // number, name
  } cases[] = {
      {"empty list", "", 0, {}},
      {"one material", "*MATERIAL_COUNT 1 *MATERIAL 0 { *MATERIAL_NAME \"a\" }", 1, {{0, "a"}}},
      {"gap",
       "*MATERIAL 0 { *MATERIAL_NAME \"a\" } *MATERIAL 2 { *MATERIAL_NAME \"c\" }",
       3,
       {{0, "a"}, {2, "c"}}},
      {"descending",
       "*MATERIAL 3 { *MATERIAL_NAME \"d\" } *MATERIAL 1 { *MATERIAL_NAME \"b\" }",
       4,
       {{1, "b"}, {3, "d"}}},
      {"replacement keeps nothing of the first",
       "*MATERIAL 0 { *MATERIAL_NAME \"a\" *MATERIAL_SHINE 0.5 } *MATERIAL 0 { }",
       1,
       {{0, ""}}},
      {"lower case keyword", "*material 1 { *material_name \"x\" }", 2, {{1, "x"}}},
      {"longer words and their numbers passed over",
       "*MATERIAL_COUNT 5 *MATERIALS 7 *MATERIAL_X 9 { } *MATERIAL 0 { }",
       1,
       {{0, ""}}},
      {"hexadecimal number", "*MATERIAL $2 { }", 3, {{2, ""}}},
  };
  // "$2" is read as 2, giving a list of length 3. MATERIAL_COUNT does not size the list: with a
  // declared 5 the list still has length 1.
  for (const auto& c : cases) {
    const auto doc = MustLoad("*MATERIAL_LIST { " + c.body + " }");
    ASSERT_TRUE(doc->MaterialList) << c.what;
    const TASEMaterialList& list = *doc->MaterialList;
    EXPECT_EQ(list.Materials.size(), c.length) << c.what;
    // Sweeps from -2 to two past the end, so negative and too-large numbers are asked for too.
    // Each must give null unless it is listed in present.
    for (int32_t i = -2; i < static_cast<int32_t>(c.length) + 2; ++i) {
      const char* name = nullptr;
      for (const auto& [number, n] : c.present) {
        if (number == i) name = n;
      }
      const TASEMaterial* m = list.GetMaterial(i);
      EXPECT_EQ(m != nullptr, name != nullptr) << c.what << " #" << i;
      if (m && name) {
        EXPECT_EQ(m->Name, name) << c.what << " #" << i;
      }
    }
    // The extreme int32 numbers must also give null.
    EXPECT_EQ(list.GetMaterial(INT32_MAX), nullptr);
    EXPECT_EQ(list.GetMaterial(INT32_MIN), nullptr);
  }
  // A replaced material's values do not carry over.
  const auto doc =
      MustLoad("*MATERIAL_LIST { *MATERIAL 0 { *MATERIAL_SHINE 0.5 } *MATERIAL 0 { } }");
  // The second, empty block for number 0 leaves Shine at its default 0 instead of the earlier 0.5.
  EXPECT_EQ(doc->MaterialList->GetMaterial(0)->Shine, 0.0f);
}

TEST(MaterialList, FailuresKeepWhatWasRead) {
  const auto r = LoadText(
      "*MATERIAL_LIST {\n*MATERIAL 0 { *MATERIAL_NAME \"a\" }\n"
      "*MATERIAL 1 { *MATERIAL_NAME \"b\" *MATERIAL_SHINE x } }");
  EXPECT_EQ(r.message, "'x' is not a valid floating point value");
  EXPECT_EQ(r.line, 3);
  ASSERT_TRUE(r.doc->MaterialList);
  ASSERT_TRUE(r.doc->MaterialList->GetMaterial(1));
  EXPECT_EQ(r.doc->MaterialList->GetMaterial(1)->Name, "b");

  const auto bad = LoadText("*MATERIAL_LIST { *MATERIAL 0 { } *MATERIAL one { } }");
  EXPECT_EQ(bad.message, "'one' is not a valid integer value");
  // A non-integer material number stops the load before anything is stored for it, so only
  // material 0 is in the list.
  EXPECT_EQ(bad.doc->MaterialList->Materials.size(), 1u);

  const auto negative = LoadText("*MATERIAL_LIST {\n*MATERIAL -1 { } }");
  // A negative material number is a load error with its own message, whereas a negative number
  // passed to GetMaterial just gives null. Nothing is stored.
  EXPECT_EQ(negative.message, "Index -1 out of range in material list");
  EXPECT_EQ(negative.line, 2);
  EXPECT_TRUE(negative.doc->MaterialList->Materials.empty());
}

// ---------------------------------------------------------------- objects

TEST(GeomObject, DefaultsAndKeywords) {
  // A top-level object is reached by GetGeomObject(0). By default it has no transform or mesh,
  // every flag is false and MaterialRef is 0.
  const auto empty = MustLoad("*GEOMOBJECT { }");
  const TASEGeomObject& d = *empty->GetGeomObject(0);
  EXPECT_EQ(d.NodeName, "");
  EXPECT_FALSE(d.NodeTM);
  EXPECT_FALSE(d.Mesh);
  EXPECT_FALSE(d.MotionBlur);
  EXPECT_FALSE(d.CastShadow);
  EXPECT_FALSE(d.RecvShadow);
  EXPECT_EQ(d.MaterialRef, 0);

  // The NODE_NAME inside NODE_TM goes to the transform, not the object, and the second MESH
  // replaces the first. The flags are not tested numerically: "0.0" sets RecvShadow while "0"
  // leaves MotionBlur false.
  const auto doc = MustLoad(
      "*GEOMOBJECT {\n"
      "  *NODE_NAME \"Box  01\"\n"
      "  *NODE_TM { *NODE_NAME \"tm name\" }\n"
      "  *MESH { *MESH_NUMVERTEX 1 }\n"
      "  *MESH { *MESH_NUMVERTEX 2 }\n"
      "  *PROP_MOTIONBLUR 0 *PROP_CASTSHADOW 1 *PROP_RECVSHADOW 0.0\n"
      "  *MATERIAL_REF 99\n"
      "}");
  const TASEGeomObject& g = *doc->GetGeomObject(0);
  EXPECT_EQ(g.NodeName, "Box 01");
  ASSERT_TRUE(g.NodeTM);
  EXPECT_EQ(g.NodeTM->NodeName, "tm name");
  ASSERT_TRUE(g.Mesh);
  EXPECT_EQ(g.Mesh->NumVertex, 2);  // the second mesh replaced the first
  EXPECT_FALSE(g.MotionBlur);
  EXPECT_TRUE(g.CastShadow);
  EXPECT_TRUE(g.RecvShadow);
  EXPECT_EQ(g.MaterialRef, 99);  // names no material: stored as it is
}

TEST(NodeTM, DefaultsAndKeywords) {
  const auto empty = MustLoad("*GEOMOBJECT { *NODE_TM { } }");
  const TASENodeTM& d = *empty->GetGeomObject(0)->NodeTM;
  EXPECT_EQ(d.NodeName, "");
  // The matrix defaults to the identity as 16 floats, while Scale and the vectors default to zero,
  // not one.
  const std::array<float, 16> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_EQ(d.Matrix, identity);
  ExpectVector(d.Scale, 0, 0, 0, "scale default");
  ExpectVector(d.InheritPos, 0, 0, 0, "inherit default");
  EXPECT_EQ(d.RotAngle, 0.0f);

  const auto doc = MustLoad(
      "*GEOMOBJECT { *NODE_TM {\n"
      "  *NODE_NAME \"n\"\n"
      "  *INHERIT_POS 0 1 0 *INHERIT_ROT 1 0 1 *INHERIT_SCL 1 1 0\n"
      "  *TM_ROW0 1 2 3\n"
      "  *TM_ROW1 4 5 6\n"
      "  *TM_ROW2 7 8 9\n"
      "  *TM_ROW3 10 11 12\n"
      "  *TM_POS 10 11 12 *TM_ROTAXIS 0 0 1 *TM_ROTANGLE 1.5708\n"
      "  *TM_SCALE 1 2 3 *TM_SCALEAXIS 0 1 0 *TM_SCALEAXISANG 0.5\n"
      "} }");
  const TASENodeTM& n = *doc->GetGeomObject(0)->NodeTM;
  EXPECT_EQ(n.NodeName, "n");
  ExpectVector(n.InheritPos, 0, 1, 0, "inherit pos");
  ExpectVector(n.InheritRot, 1, 0, 1, "inherit rot");
  ExpectVector(n.InheritScl, 1, 1, 0, "inherit scl");
  // Each file row becomes a column.
  const std::array<float, 16> matrix{1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12, 0, 0, 0, 1};
  EXPECT_EQ(n.Matrix, matrix);
  ExpectVector(n.Pos, 10, 11, 12, "pos");
  ExpectVector(n.RotAxis, 0, 0, 1, "rot axis");
  EXPECT_EQ(n.RotAngle, 1.5708f);
  ExpectVector(n.Scale, 1, 2, 3, "scale");
  ExpectVector(n.ScaleAxis, 0, 1, 0, "scale axis");
  EXPECT_EQ(n.ScaleAxisAng, 0.5f);
}

// A row keyword alone overwrites only its three entries. For example, TM_ROW1 5 6 7 puts 5, 6 and
// 7 at indices 1, 5 and 9, replacing the identity's 1 at index 5 and leaving the others.
TEST(NodeTM, SingleRowsKeepTheRestOfTheIdentity) {
  const struct {
    const char* keyword;
    std::array<float, 16> matrix;
  } cases[] = {
      {"*TM_ROW0", {5, 0, 0, 0, 6, 1, 0, 0, 7, 0, 1, 0, 0, 0, 0, 1}},
      {"*TM_ROW1", {1, 5, 0, 0, 0, 6, 0, 0, 0, 7, 1, 0, 0, 0, 0, 1}},
      {"*TM_ROW2", {1, 0, 5, 0, 0, 1, 6, 0, 0, 0, 7, 0, 0, 0, 0, 1}},
      {"*TM_ROW3", {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    const auto doc = MustLoad(std::string("*GEOMOBJECT { *NODE_TM { ") + c.keyword + " 5 6 7 } }");
    EXPECT_EQ(doc->GetGeomObject(0)->NodeTM->Matrix, c.matrix) << c.keyword;
  }
}

TEST(Group, NamesAndNesting) {
  const auto doc = MustLoad(
      "*GROUP \"Outer  group\" {\n"
      "  *GEOMOBJECT { *NODE_NAME \"a\" }\n"
      "  *GROUP \"inner\" {\n"
      "    *GEOMOBJECT { *NODE_NAME \"b\" }\n"
      "    *GROUP \"innermost\" { *GEOMOBJECT { *NODE_NAME \"c\" } }\n"
      "  }\n"
      "  *GEOMOBJECT { *NODE_NAME \"d\" }\n"
      "}\n"
      "*group \"second\" { }\n");
  // The lower-case *group is read too, giving two top-level groups.
  ASSERT_EQ(doc->Groups.size(), 2u);
  const TASEGroup& g = *doc->Groups[0];
  EXPECT_EQ(g.Name, "Outer group");
  // The objects of nested groups all land in the outer group's flat list in text order a, b, c, d.
  ASSERT_EQ(g.GeomObjects.size(), 4u);
  const char* names[] = {"a", "b", "c", "d"};
  for (size_t i = 0; i < 4; ++i)
    EXPECT_EQ(g.GeomObjects[i]->NodeName, names[i]);
  // Objects inside groups are not counted as top-level objects.
  EXPECT_EQ(doc->GeomObjectCount(), 0);
  // An unquoted one-word name runs on to the next token ending in a quote:
  // here there is none before the end of the text.
  EXPECT_EQ(LoadText("*GROUP single { }").message, "Unterminated string!");
  // Checks the second, empty group from the earlier load, not the failed one.
  EXPECT_EQ(doc->Groups[1]->Name, "second");
}

// Nested groups as text: "name G0-1 H0-0 C0-0 L0-0 [inner ones]" with the
// spans of each kind of node in the outermost group's lists.
std::string Nesting(const std::vector<std::unique_ptr<TASENestedGroup>>& groups) {
  // Groups are separated by commas, and each kind's span is half-open Begin-End into the outermost
  // group's flat lists. For example, "inner G1-3" covers flat objects 1 and 2, and an empty group
  // shows 0-0.
  std::string text;
  for (const auto& g : groups) {
    if (!text.empty()) text += ", ";
    text += g->Name;
    // The spans are copied into pairs only so that the four kinds can share one loop over Begin
    // and End.
    for (const auto& [kind, span] : {std::pair{'G', g->GeomObjects}, std::pair{'H', g->HelperObjects},
                                     std::pair{'C', g->CameraObjects},
                                     std::pair{'L', g->LightObjects}}) {
      text += ' ';
      text += kind;
      text += std::to_string(span.Begin) + "-" + std::to_string(span.End);
    }
    if (!g->Groups.empty()) text += " [" + Nesting(g->Groups) + "]";
  }
  return text;
}

TEST(Group, NestedGroupsKeptBesideTheFlatLists) {
  const struct {
    const char* what;
    const char* body;  // inside *GROUP "o" { }
    // In "nested twice", the flat list is the first object, inner's object 1, innermost's object 2
    // and the last object 3. Inner therefore spans G1-3 and innermost G2-3.
    const char* nesting;
    size_t objects;  // in the outer group's flat list
  } cases[] = {
      {"none", "*GEOMOBJECT { }", "", 1},
      {"nested twice",
       "*GEOMOBJECT { } *GROUP \"inner\" { *GEOMOBJECT { } "
       "*GROUP \"innermost\" { *GEOMOBJECT { } } } *GEOMOBJECT { }",
       "inner G1-3 H0-0 C0-0 L0-0 [innermost G2-3 H0-0 C0-0 L0-0]", 4},
      {"siblings, each kind of node",
       "*GROUP \"a\" { *GEOMOBJECT { } *CAMERAOBJECT { } } "
       "*GROUP \"b  two\" { *HELPEROBJECT { } *LIGHTOBJECT { } } *GEOMOBJECT { }",
       "a G0-1 H0-0 C0-1 L0-0, b two G1-1 H0-1 C1-1 L0-1", 2},
      {"empty", "*GROUP \"e\" { }", "e G0-0 H0-0 C0-0 L0-0", 0},
      {"two ending together",
       "*GROUP \"a\" { *GROUP \"b\" { *GEOMOBJECT { } } } *GEOMOBJECT { }",
       "a G0-1 H0-0 C0-0 L0-0 [b G0-1 H0-0 C0-0 L0-0]", 2},
      {"ending with the outer block", "*GROUP \"a\" { *GROUP \"b\" { *GEOMOBJECT { } } }",
       "a G0-1 H0-0 C0-0 L0-0 [b G0-1 H0-0 C0-0 L0-0]", 1},
      {"a name without a block is passed over as before",
       "*GROUP \"x\" *GEOMOBJECT { }", "", 1},
      {"inside an unknown block", "*OTHER { *GROUP \"a\" { *GEOMOBJECT { } } } *GEOMOBJECT { }",
       "a G0-1 H0-0 C0-0 L0-0", 2},
  };
  for (const auto& c : cases) {
    // Each case body is wrapped in the outer group "o". Only that group's nested groups and flat
    // object count are compared.
    const auto doc = MustLoad(std::string("*GROUP \"o\" { ") + c.body + " }");
    ASSERT_EQ(doc->Groups.size(), 1u) << c.what;
    EXPECT_EQ(Nesting(doc->Groups[0]->Groups), c.nesting) << c.what;
    EXPECT_EQ(doc->Groups[0]->GeomObjects.size(), c.objects) << c.what;
  }
  // A group that ends the load keeps the nesting read so far.
  const test::Loaded broken = LoadText("*GROUP \"o\" { *GROUP \"a\" { *GEOMOBJECT { *MATERIAL_REF x } } }");
  EXPECT_EQ(broken.message, "'x' is not a valid integer value");
  EXPECT_EQ(Nesting(broken.doc->Groups.at(0)->Groups), "a G0-1 H0-0 C0-0 L0-0");
}

// The line of each block's keyword, whatever ends the lines.
TEST(Lines, OfTheBlocksThatKeepThem) {
  const std::string lines[] = {
      "*MATERIAL_LIST { *MATERIAL 0 {",         // 1
      "  *MAP_DIFFUSE {",                       // 2
      "    *BITMAP \"a b.png\" } } }",          // 3
      "*HELPEROBJECT { *NODE_NAME \"h\"",       // 4
      "  *NODE_TM { } }",                       // 5
      "*GEOMOBJECT {",                          // 6
      "  *NODE_TM {",                           // 7
      "  }",                                    // 8
      "  *TM_ANIMATION { }",                    // 9
      "  *MESH_ANIMATION { } }",                // 10
      "*GROUP \"g\" {",                         // 11
      "  *GROUP \"inner\" {",                   // 12
      "  *CAMERAOBJECT { } *LIGHTOBJECT { } } }",  // 13
  };
  // LF, CRLF and a lone CR must each count as one line break, so CRLF must not add two to the
  // count.
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::string text;
    for (const std::string& line : lines)
      text += line + end;
    const auto doc = MustLoad(text);
    // "\r\n"[1] is non-zero while "\r"[1] is the terminator, which tells CRLF from CR.
    const std::string what = end[0] == '\n' ? "LF" : end[1] ? "CRLF" : "CR";
    EXPECT_EQ(doc->MaterialList->Materials.at(0)->Maps[kMapDiffuse]->BitmapLine, 3) << what;
    EXPECT_EQ(doc->HelperObjects.at(0)->Line, 4) << what;
    EXPECT_EQ(doc->HelperObjects.at(0)->NodeTM->Line, 5) << what;
    const TASEGeomObject& object = *doc->GeomObjects.at(0);
    EXPECT_EQ(object.Line, 6) << what;
    EXPECT_EQ(object.NodeTM->Line, 7) << what;
    EXPECT_EQ(object.Animations.at(0)->Line, 9) << what;
    EXPECT_EQ(object.MeshAnimation->Line, 10) << what;
    const TASEGroup& group = *doc->Groups.at(0);
    EXPECT_EQ(group.Line, 11) << what;
    EXPECT_EQ(group.Groups.at(0)->Line, 12) << what;
    EXPECT_EQ(group.CameraObjects.at(0)->Line, 13) << what;
    EXPECT_EQ(group.LightObjects.at(0)->Line, 13) << what;
  }
  // Without a BITMAP keyword, BitmapLine stays 0.
  EXPECT_EQ(MustLoad("*MATERIAL_LIST { *MATERIAL 0 { *MAP_DIFFUSE { } } }")
                ->MaterialList->Materials[0]->Maps[kMapDiffuse]->BitmapLine,
            0);
}

// ---------------------------------------------------------------- mesh

TEST(Mesh, CountsAndLists) {
  // An empty mesh block has no lists and all counts zero.
  const auto empty = MustLoad("*GEOMOBJECT { *MESH { } }");
  const TASEMesh& e = *empty->GetGeomObject(0)->Mesh;
  EXPECT_FALSE(e.VertexList || e.FaceList || e.Normals || e.TVertexList || e.CVertexList ||
               e.TFaceList || e.CFaceList);
  EXPECT_EQ(e.TimeValue, 0);
  EXPECT_EQ(e.NumVertex, 0);
  EXPECT_EQ(e.NumFaces, 0);
  EXPECT_EQ(e.NumTVertex, 0);
  EXPECT_EQ(e.NumCVertex, 0);

  const auto doc = MustLoad(
      "*GEOMOBJECT { *MESH {\n"
      "  *TIMEVALUE 10 *mesh_numvertex 8 *MESH_NUMFACES 12 *MESH_NUMTVERTEX 3 *MESH_NUMCVERTEX 4\n"
      "  *MESH_NUMFACES 13\n"
      "  *MESH_VERTEX_LIST { *MESH_VERTEX 0 1 2 3 }\n"
      "  *MESH_VERTEX_LIST { *MESH_VERTEX 1 4 5 6 }\n"
      "  *MESH_FACE_LIST { *MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1 CA: 1 }\n"
      "  *MESH_TVERTLIST { } *MESH_CVERTLIST { } *MESH_TFACELIST { } *MESH_CFACELIST { }\n"
      "  *MESH_NORMALS { }\n"
      "  *MESH_EXTRA { *MESH_NUMCVERTEX 5 }\n"
      "} }");
  const TASEMesh& m = *doc->GetGeomObject(0)->Mesh;
  EXPECT_EQ(m.TimeValue, 10);
  EXPECT_EQ(m.NumVertex, 8);
  // NUMFACES is given twice, and the later 13 wins.
  EXPECT_EQ(m.NumFaces, 13);
  EXPECT_EQ(m.NumTVertex, 3);
  // The NUMCVERTEX inside MESH_EXTRA still acts on the mesh, changing the count from 4 to 5.
  EXPECT_EQ(m.NumCVertex, 5);
  // The second vertex list replaced the first: index 0 is a gap now.
  ASSERT_TRUE(m.VertexList);
  ASSERT_EQ(m.VertexList->Vertices.size(), 2u);
  // The second list holds only index 1, so the list has size 2 and index 0 reads as the zero
  // vector.
  ExpectVector(m.VertexList->GetVertex(0), 0, 0, 0, "replaced");
  ExpectVector(m.VertexList->GetVertex(1), 4, 5, 6, "second list");
  ASSERT_TRUE(m.FaceList);
  EXPECT_EQ(m.FaceList->Count(), 1);  // declared counts do not size lists
  // An empty block still creates its list.
  EXPECT_TRUE(m.TVertexList && m.CVertexList && m.TFaceList && m.CFaceList && m.Normals);

  const auto r = LoadText("*GEOMOBJECT { *MESH { *TIMEVALUE 0.5 } }");
  // TIMEVALUE is read as an integer, so "0.5" stops the load.
  EXPECT_EQ(r.message, "'0.5' is not a valid integer value");
}

}  // namespace
}  // namespace tessaly
