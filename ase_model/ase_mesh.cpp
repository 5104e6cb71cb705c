#include "ase_model/ase_mesh.h"

#include "ase_model/ase_reader.h"

namespace tessaly {

namespace {

constexpr char kMapChannel[] = "mapping channel";

// A *MESH_TVERTLIST or *MESH_TFACELIST read into the mesh's field as it
// always was; when it stands outside every mapping channel, a copy of it,
// as far as it was read, also goes into channel 1.
template <class L, std::unique_ptr<L> TASEMesh::*field, std::unique_ptr<L> TASEMapChannel::*own>
void ReadListOfChannelOne(TASEReader& r, TASEMesh& m) {
  const bool outside = !r.InsideAside(Kw::MeshMappingChannel);
  const auto keep = [&r, &m] {
    if (std::unique_ptr<TASEMapChannel>* slot = r.SlotIfRoom(m.MapChannels, 1)) {
      if (!*slot) *slot = std::make_unique<TASEMapChannel>();
      (**slot).*own = std::make_unique<L>(*(m.*field));
    }
  };
  try {
    ReadChild(r, m.*field);
  } catch (const EParseError&) {
    if (outside) keep();
    throw;
  }
  if (outside) keep();
}

// "*MESH_MAPPINGCHANNEL n { ... }": read aside into channel n, then read
// again by the mesh's own loop, whose keywords act at any depth inside it, so
// the mesh's fields read as if channels were not kept. A block without a
// number and a "{", or one that fails to read, is not kept.
void ReadMapChannel(TASEReader& r, TASEMesh& m) {
  r.ReadAside(Kw::MeshMappingChannel, [&r, &m] {
    const int32_t number = r.ReadInt();
    r.CheckSlot(m.MapChannels, number, kMapChannel);
    auto channel = std::make_unique<TASEMapChannel>();
    channel->Parse(r);
    r.Slot(m.MapChannels, number, kMapChannel) = std::move(channel);
  });
}

using M = TASEMesh;
constinit const BlockTable<TASEMesh> kMeshTable{
    {Kw::TimeValue, [](TASEReader& r, M& m) { m.TimeValue = r.ReadInt(); }},
    {Kw::MeshNumVertex, [](TASEReader& r, M& m) { m.NumVertex = r.ReadInt(); }},
    {Kw::MeshNumFaces, [](TASEReader& r, M& m) { m.NumFaces = r.ReadInt(); }},
    Child<&M::VertexList>(Kw::MeshVertexList),
    Child<&M::FaceList>(Kw::MeshFaceList),
    {Kw::MeshTVertList,
     ReadListOfChannelOne<TASEMeshTVertexList, &M::TVertexList, &TASEMapChannel::TVertexList>,
     Reader::TVertexList},
    Child<&M::CVertexList>(Kw::MeshCVertList),
    {Kw::MeshTFaceList,
     ReadListOfChannelOne<TASEMeshTFaceList, &M::TFaceList, &TASEMapChannel::TFaceList>,
     Reader::TFaceList},
    Child<&M::CFaceList>(Kw::MeshCFaceList),
    {Kw::MeshNumTVertex, [](TASEReader& r, M& m) { m.NumTVertex = r.ReadInt(); }},
    {Kw::MeshNumCVertex, [](TASEReader& r, M& m) { m.NumCVertex = r.ReadInt(); }},
    Child<&M::Normals>(Kw::MeshNormals),
    {Kw::MeshMappingChannel, ReadMapChannel, Reader::MapChannel, /*numbered=*/true,
     /*aside=*/true},
};

using C = TASEMapChannel;
constinit const BlockTable<TASEMapChannel> kMapChannelTable{
    Child<&C::TVertexList>(Kw::MeshTVertList),
    Child<&C::TFaceList>(Kw::MeshTFaceList),
};

}  // namespace

void TASEMesh::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kMeshTable);
}
void TASEMapChannel::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kMapChannelTable);
}

}  // namespace tessaly
