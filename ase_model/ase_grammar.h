// How the block readers nest, declared once: which keyword, met where which
// reader reads, opens a block that a reader of its own reads, whether that
// block is kept aside, and which blocks the top-level blocks may stand in.
// The readers' keyword tables (BlockTable in ase_reader.h) are checked
// against this declaration as they are built, so a table and the declaration
// that disagree do not compile; the mending pass (ase_recover.cpp) takes the
// nesting from here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ase_model/ase_tokens.h"

namespace tessaly {

// The block readers, one keyword table each, the top level's included.
enum class Reader : uint8_t {
  None,  // a keyword that opens no block of its own
  Top,
  Scene,
  MaterialList,
  Material,
  Map,
  GeomObject,
  NodeTM,
  Mesh,
  VertexList,
  FaceList,
  TVertexList,
  CVertexList,
  TFaceList,
  CFaceList,
  Normals,
  Group,
  MapChannel,
  Animation,
  PositionTrack,
  RotationTrack,
  ScaleTrack,
  MeshAnimation,
  Helper,
  Camera,
  CameraSettings,
  Light,
  LightSettings,
  Count
};

inline constexpr size_t kReaderCount = static_cast<size_t>(Reader::Count);

// What stands between a keyword and the "{" of its block.
enum class Before : uint8_t {
  Nothing,
  Number,  // "*MATERIAL 3 {": the block's slot, read by the outer reader
  Name,    // "*GROUP "name" {": read by the block's own reader
};

// Who reads the tokens of a block.
enum class Kept : uint8_t {
  Own,  // its reader alone
  // Its reader, into a block kept aside; then the outer reader too, as a
  // block it does not know (its keywords act at any depth inside it). So the
  // outer reader's fields read as if the block were not kept, errors
  // included, which a block added to an older reader needs. A block that its
  // reader cannot read is not kept, nor is one of the same keyword inside it.
  Aside,
};

// `keyword`, met where `outer` reads, opens a block that `inner` reads.
struct SubBlock {
  Reader outer;
  Kw keyword;
  Reader inner;
  Before before = Before::Nothing;
  Kept kept = Kept::Own;
};

inline constexpr SubBlock kSubBlocks[] = {
    // The top-level blocks.
    {Reader::Top, Kw::Scene, Reader::Scene},
    {Reader::Top, Kw::MaterialList, Reader::MaterialList},
    {Reader::Top, Kw::GeomObject, Reader::GeomObject},
    {Reader::Top, Kw::Group, Reader::Group, Before::Name},
    {Reader::Top, Kw::HelperObject, Reader::Helper, Before::Nothing, Kept::Aside},
    {Reader::Top, Kw::CameraObject, Reader::Camera, Before::Nothing, Kept::Aside},
    {Reader::Top, Kw::LightObject, Reader::Light, Before::Nothing, Kept::Aside},

    {Reader::MaterialList, Kw::Material, Reader::Material, Before::Number},
    {Reader::Material, Kw::MapAmbient, Reader::Map},
    {Reader::Material, Kw::MapDiffuse, Reader::Map},
    {Reader::Material, Kw::MapSpecular, Reader::Map},
    {Reader::Material, Kw::MapShine, Reader::Map},
    {Reader::Material, Kw::MapShineStrength, Reader::Map},
    {Reader::Material, Kw::MapSelfIllum, Reader::Map},
    {Reader::Material, Kw::MapOpacity, Reader::Map},
    {Reader::Material, Kw::MapFilterColor, Reader::Map},
    {Reader::Material, Kw::MapBump, Reader::Map},
    {Reader::Material, Kw::MapReflect, Reader::Map},
    {Reader::Material, Kw::MapRefract, Reader::Map},
    {Reader::Material, Kw::SubMaterial, Reader::Material, Before::Number},

    {Reader::GeomObject, Kw::NodeTM, Reader::NodeTM},
    {Reader::GeomObject, Kw::Mesh, Reader::Mesh},
    {Reader::GeomObject, Kw::TMAnimation, Reader::Animation, Before::Nothing, Kept::Aside},
    {Reader::GeomObject, Kw::MeshAnimation, Reader::MeshAnimation, Before::Nothing, Kept::Aside},
    {Reader::Mesh, Kw::MeshVertexList, Reader::VertexList},
    {Reader::Mesh, Kw::MeshFaceList, Reader::FaceList},
    {Reader::Mesh, Kw::MeshTVertList, Reader::TVertexList},
    {Reader::Mesh, Kw::MeshCVertList, Reader::CVertexList},
    {Reader::Mesh, Kw::MeshTFaceList, Reader::TFaceList},
    {Reader::Mesh, Kw::MeshCFaceList, Reader::CFaceList},
    {Reader::Mesh, Kw::MeshNormals, Reader::Normals},
    {Reader::Mesh, Kw::MeshMappingChannel, Reader::MapChannel, Before::Number, Kept::Aside},
    {Reader::MapChannel, Kw::MeshTVertList, Reader::TVertexList},
    {Reader::MapChannel, Kw::MeshTFaceList, Reader::TFaceList},

    {Reader::Group, Kw::GeomObject, Reader::GeomObject},
    {Reader::Group, Kw::HelperObject, Reader::Helper, Before::Nothing, Kept::Aside},
    {Reader::Group, Kw::CameraObject, Reader::Camera, Before::Nothing, Kept::Aside},
    {Reader::Group, Kw::LightObject, Reader::Light, Before::Nothing, Kept::Aside},

    // The blocks of helpers, cameras and lights.
    {Reader::Helper, Kw::NodeTM, Reader::NodeTM},
    {Reader::Helper, Kw::TMAnimation, Reader::Animation},
    {Reader::Camera, Kw::NodeTM, Reader::NodeTM},
    {Reader::Camera, Kw::CameraSettings, Reader::CameraSettings},
    {Reader::Camera, Kw::TMAnimation, Reader::Animation},
    {Reader::Light, Kw::NodeTM, Reader::NodeTM},
    {Reader::Light, Kw::LightSettings, Reader::LightSettings},
    {Reader::Light, Kw::TMAnimation, Reader::Animation},

    // The tracks of an animation, each kind of key in a block of its own.
    {Reader::Animation, Kw::ControlPosTrack, Reader::PositionTrack},
    {Reader::Animation, Kw::ControlPosLinear, Reader::PositionTrack},
    {Reader::Animation, Kw::ControlPosBezier, Reader::PositionTrack},
    {Reader::Animation, Kw::ControlPosTCB, Reader::PositionTrack},
    {Reader::Animation, Kw::ControlRotTrack, Reader::RotationTrack},
    {Reader::Animation, Kw::ControlRotLinear, Reader::RotationTrack},
    {Reader::Animation, Kw::ControlRotBezier, Reader::RotationTrack},
    {Reader::Animation, Kw::ControlRotTCB, Reader::RotationTrack},
    {Reader::Animation, Kw::ControlScaleTrack, Reader::ScaleTrack},
    {Reader::Animation, Kw::ControlScaleLinear, Reader::ScaleTrack},
    {Reader::Animation, Kw::ControlScaleBezier, Reader::ScaleTrack},
    {Reader::Animation, Kw::ControlScaleTCB, Reader::ScaleTrack},
};

// A top-level block that `reader` reads although no entry of its table opens
// it: the table's keywords act at any depth inside its block, and the block
// holds nothing else that is kept. A group reads the objects of the groups
// inside it as its own.
struct Flattened {
  Reader reader;
  Kw keyword;
};

inline constexpr Flattened kFlattened[] = {
    {Reader::Group, Kw::Group},
};

namespace grammar_detail {

struct Cell {
  Reader inner = Reader::None;
  Before before = Before::Nothing;
  Kept kept = Kept::Own;
  bool flattened = false;
};

// Not constant: a keyword declared twice for one reader stops the build at
// its call.
inline void DeclaredTwice() {}

// The declaration as a table: reader by keyword.
inline constexpr auto kCells = [] {
  std::array<std::array<Cell, kKeywordCount>, kReaderCount> cells{};
  for (const SubBlock& s : kSubBlocks) {
    Cell& cell = cells[static_cast<size_t>(s.outer)][static_cast<size_t>(s.keyword)];
    if (cell.inner != Reader::None) DeclaredTwice();
    cell.inner = s.inner;
    cell.before = s.before;
    cell.kept = s.kept;
  }
  for (const Flattened& f : kFlattened) {
    Cell& cell = cells[static_cast<size_t>(f.reader)][static_cast<size_t>(f.keyword)];
    if (cell.inner != Reader::None || cell.flattened) DeclaredTwice();
    cell.flattened = true;
  }
  return cells;
}();

constexpr const Cell& At(Reader reader, Kw keyword) {
  return kCells[static_cast<size_t>(reader)][static_cast<size_t>(keyword)];
}

// The readers whose blocks hold numbered blocks that a reader of their own
// reads alone.
inline constexpr auto kNumbering = [] {
  std::array<bool, kReaderCount> numbering{};
  for (const SubBlock& s : kSubBlocks) {
    if (s.before == Before::Number && s.kept == Kept::Own) {
      numbering[static_cast<size_t>(s.outer)] = true;
    }
  }
  return numbering;
}();

}  // namespace grammar_detail

// The reader of the block that `keyword` opens where `outer` reads; None when
// `outer` reads that block itself, token by token, as the block readers do
// with every block they do not know.
constexpr Reader Opened(Reader outer, Kw keyword) {
  return grammar_detail::At(outer, keyword).inner;
}

// Whether the block that `keyword` opens where `outer` reads is kept aside
// (see Kept::Aside).
constexpr bool KeptAside(Reader outer, Kw keyword) {
  return grammar_detail::At(outer, keyword).kept == Kept::Aside;
}

// The reader that alone reads the tokens of the block that `keyword` opens
// where `outer` reads; None when `outer` reads them (a block it does not
// know, or one kept aside).
constexpr Reader OwnReader(Reader outer, Kw keyword) {
  return KeptAside(outer, keyword) ? Reader::None : Opened(outer, keyword);
}

// Whether `keyword`, where `outer` reads, takes a number before its "{".
constexpr bool TakesNumber(Reader outer, Kw keyword) {
  return grammar_detail::At(outer, keyword).before == Before::Number;
}

// Whether a block that `reader` reads holds numbered blocks that a reader of
// their own reads alone.
constexpr bool NumbersItsBlocks(Reader reader) {
  return grammar_detail::kNumbering[static_cast<size_t>(reader)];
}

// *SCENE, *MATERIAL_LIST, *GEOMOBJECT, *GROUP, and *HELPEROBJECT,
// *CAMERAOBJECT, *LIGHTOBJECT kept aside: the blocks the top level reads.
constexpr bool IsTopLevelBlock(Kw keyword) {
  return Opened(Reader::Top, keyword) != Reader::None;
}

// Whether `reader` reads a top-level block met inside its own block: as a
// block of its own, or flattened into its own. Any other block left such a
// block out, and was most likely left open by mistake.
constexpr bool Holds(Reader reader, Kw keyword) {
  return IsTopLevelBlock(keyword) &&
         (Opened(reader, keyword) != Reader::None || grammar_detail::At(reader, keyword).flattened);
}

}  // namespace tessaly
