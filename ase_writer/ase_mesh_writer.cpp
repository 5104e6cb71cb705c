#include <cstring>
#include <optional>
#include <vector>

#include "ase_model/ase_mesh.h"
#include "ase_writer/ase_writer_parts.h"

namespace tessaly {

namespace {

// Two lists alike to the bit (the mesh's own lists and a channel's are
// copies of each other when one was read into both).
template <class V>
bool SameBits(const std::vector<V>& a, const std::vector<V>& b) {
  return a.size() == b.size() &&
         (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(V)) == 0);
}
bool SameList(const TASEMeshTVertexList* a, const TASEMeshTVertexList* b) {
  return a && b && SameBits(a->TVertices, b->TVertices);
}
bool SameList(const TASEMeshTFaceList* a, const TASEMeshTFaceList* b) {
  return a && b && SameBits(a->TFaces, b->TFaces);
}

// Vertices, texture vertices, colours, normals: "*KEYWORD index<TAB>x<TAB>y<TAB>z",
// the index right-aligned in `width` characters (0: after one blank).
void WriteVectorLine(TASEText& out, Kw keyword, size_t index, const TASEVector3& v, int width) {
  out.Begin(keyword);
  if (width == 0) {
    out.Raw(" ");
    out.Digits(static_cast<int64_t>(index));
  } else {
    out.Padded(static_cast<int64_t>(index), width);
  }
  out.TabReal(v.X);
  out.TabReal(v.Y);
  out.TabReal(v.Z);
  out.End();
}

void WriteIndicesLine(TASEText& out, Kw keyword, size_t index, const TASEFaceIndices& f) {
  out.Begin(keyword);
  out.Int(static_cast<int64_t>(index));
  out.Int(f.A);
  out.Int(f.B);
  out.Int(f.C);
  out.End();
}

// The smoothing groups of a face as 3ds Max lists them: "1,2,5", empty for
// none.
void WriteGroups(TASEText& out, uint32_t groups) {
  bool first = true;
  for (int g = 1; g <= 32; ++g) {
    if ((groups & (uint32_t{1} << (g - 1))) == 0) continue;
    if (!first) out.Raw(",");
    first = false;
    out.Digits(g);
  }
}

// "*MESH_FACE    0:    A:    0 B:    1 C:    2 AB:    1 BC:    1 CA:    0
// <TAB> *MESH_SMOOTHING 1 <TAB>*MESH_MTLID 0". The reader takes the groups
// after a *MESH_SMOOTHING that follows the CA flag directly, and leaves
// Smoothing at 0; only a *MESH_SMOOTHING tag of its own sets Smoothing (and
// makes its one group the face's groups), so a face with a Smoothing gets
// such a tag after its line.
void WriteFace(TASEWriteContext& c, size_t index, const TASEFace& f, const std::string& owner) {
  TASEText& out = c.Out;
  out.Begin(Kw::MeshFace);
  out.Padded(static_cast<int64_t>(index), 5);
  out.Raw(":    A:");
  out.Padded(f.A, 5);
  out.Raw(" B:");
  out.Padded(f.B, 5);
  out.Raw(" C:");
  out.Padded(f.C, 5);
  out.Raw(" AB:");
  out.Padded(f.AB ? 1 : 0, 5);
  out.Raw(" BC:");
  out.Padded(f.BC ? 1 : 0, 5);
  out.Raw(" CA:");
  out.Padded(f.CA ? 1 : 0, 5);
  out.Raw("\t ");
  out.Raw(KeywordSpelling(Kw::MeshSmoothing));
  out.Raw(" ");
  WriteGroups(out, f.SmoothingGroups);
  out.Raw(" \t");
  out.Raw(KeywordSpelling(Kw::MeshMtlId));
  out.Raw(" ");
  out.Digits(f.MaterialID);
  out.End();
  if (f.Smoothing != 0) {
    const uint32_t tagGroups =
        f.Smoothing > 0 && f.Smoothing <= 32 ? uint32_t{1} << (f.Smoothing - 1) : 0;
    if (tagGroups != f.SmoothingGroups) {
      c.Warn("object \"" + owner + "\": face " + std::to_string(index) + "'s smoothing " +
             std::to_string(f.Smoothing) +
             " is written as a tag of its own, which also makes it the face's only group");
    }
    out.IntLine(Kw::MeshSmoothing, f.Smoothing);
  }
}

// The texture coordinates' blocks: the mesh's own lists (channel 1) and the
// *MESH_MAPPINGCHANNEL blocks. The reader keeps each in its channel, and
// also takes the last list of each kind anywhere in the mesh as the mesh's
// TVertexList and TFaceList: so the piece whose list the mesh holds must be
// the last to give a list of that kind.
struct TexturePiece {
  int32_t channel;                    // 1: the mesh's own list
  const TASEMeshTVertexList* tverts;  // what the piece writes
  const TASEMeshTFaceList* tfaces;
};

bool Satisfies(const std::vector<TexturePiece>& order, const TASEMesh& mesh) {
  const TASEMeshTVertexList* lastT = nullptr;
  const TASEMeshTFaceList* lastF = nullptr;
  for (const TexturePiece& p : order) {
    if (p.tverts) lastT = p.tverts;
    if (p.tfaces) lastF = p.tfaces;
  }
  const bool tOk = mesh.TVertexList ? SameList(lastT, mesh.TVertexList.get()) : lastT == nullptr;
  const bool fOk = mesh.TFaceList ? SameList(lastF, mesh.TFaceList.get()) : lastF == nullptr;
  return tOk && fOk;
}

// The pieces in an order that gives the mesh its lists back: the natural
// one (the mesh's own lists, then the channels by number) when it does,
// else with the pieces that hold the mesh's lists moved to the end.
std::optional<std::vector<TexturePiece>> TextureOrder(const TASEMesh& mesh) {
  std::vector<TexturePiece> natural;
  if (const TASEMapChannel* own = mesh.GetMapChannel(1)) {
    if (own->TVertexList) natural.push_back({1, own->TVertexList.get(), nullptr});
    if (own->TFaceList) natural.push_back({1, nullptr, own->TFaceList.get()});
  } else {
    // Without channel 1, the reading took the mesh's lists from a channel:
    // a list no channel holds comes from a document built without them,
    // and is the mesh's own.
    bool tverts = mesh.TVertexList != nullptr, tfaces = mesh.TFaceList != nullptr;
    for (const auto& channel : mesh.MapChannels) {
      if (!channel) continue;
      tverts = tverts && !SameList(channel->TVertexList.get(), mesh.TVertexList.get());
      tfaces = tfaces && !SameList(channel->TFaceList.get(), mesh.TFaceList.get());
    }
    if (tverts) natural.push_back({1, mesh.TVertexList.get(), nullptr});
    if (tfaces) natural.push_back({1, nullptr, mesh.TFaceList.get()});
  }
  for (size_t n = 0; n < mesh.MapChannels.size(); ++n) {
    const TASEMapChannel* channel = mesh.MapChannels[n].get();
    if (n == 1 || !channel) continue;
    natural.push_back(
        {static_cast<int32_t>(n), channel->TVertexList.get(), channel->TFaceList.get()});
  }
  if (Satisfies(natural, mesh)) return natural;
  for (size_t i = 0; i < natural.size(); ++i) {
    for (size_t j = 0; j < natural.size(); ++j) {
      std::vector<TexturePiece> order;
      for (size_t k = 0; k < natural.size(); ++k)
        if (k != i && k != j) order.push_back(natural[k]);
      order.push_back(natural[i]);
      if (j != i) order.push_back(natural[j]);
      if (Satisfies(order, mesh)) return order;
    }
  }
  return std::nullopt;
}

void WriteTVertexList(TASEText& out, const TASEMeshTVertexList& list) {
  out.Open(Kw::MeshTVertList);
  for (size_t i = 0; i < list.TVertices.size(); ++i)
    WriteVectorLine(out, Kw::MeshTVert, i, list.TVertices[i], 0);
  out.Close();
}

void WriteTFaceList(TASEText& out, const TASEMeshTFaceList& list) {
  out.Open(Kw::MeshTFaceList);
  for (size_t i = 0; i < list.TFaces.size(); ++i)
    WriteIndicesLine(out, Kw::MeshTFace, i, list.TFaces[i]);
  out.Close();
}

// Counts the reader does not keep: written as the lists hold them, for
// other readers.
constexpr std::string_view kNumTVFaces = "*MESH_NUMTVFACES";
constexpr std::string_view kNumCVFaces = "*MESH_NUMCVFACES";

void WriteCount(TASEText& out, std::string_view keyword, size_t count) {
  out.Begin(keyword);
  out.Int(static_cast<int64_t>(count));
  out.End();
}

// The texture pieces. Each list comes after its count, as 3ds Max writes
// it; *MESH_NUMTVERTEX counts the list it stands before, but the reader
// keeps the last one anywhere in the mesh, so the last piece's count is the
// mesh's declared one.
void WriteTexturePieces(TASEWriteContext& c, const TASEMesh& mesh, const std::string& owner) {
  TASEText& out = c.Out;
  std::optional<std::vector<TexturePiece>> order = TextureOrder(mesh);
  if (!order) {
    c.Warn("object \"" + owner +
           "\": its texture lists are none of its mapping channels' (a reading that stopped inside "
           "one left them so); they are written as its own");
    order = std::vector<TexturePiece>();
    if (mesh.TVertexList || mesh.TFaceList)
      order->push_back({1, mesh.TVertexList.get(), mesh.TFaceList.get()});
    for (size_t n = 0; n < mesh.MapChannels.size(); ++n)
      if (n != 1 && mesh.MapChannels[n])
        order->push_back({static_cast<int32_t>(n), mesh.MapChannels[n]->TVertexList.get(),
                          mesh.MapChannels[n]->TFaceList.get()});
  }
  size_t lastCounted = order->size();  // the last piece with texture vertices
  for (size_t i = 0; i < order->size(); ++i)
    if ((*order)[i].tverts) lastCounted = i;
  if (lastCounted == order->size()) out.IntLine(Kw::MeshNumTVertex, mesh.NumTVertex);

  for (size_t i = 0; i < order->size(); ++i) {
    const TexturePiece& p = (*order)[i];
    const bool channel = p.channel != 1;
    if (channel) out.OpenNumbered(Kw::MeshMappingChannel, p.channel);
    if (p.tverts) {
      out.IntLine(Kw::MeshNumTVertex, i == lastCounted
                                          ? mesh.NumTVertex
                                          : static_cast<int32_t>(p.tverts->TVertices.size()));
      WriteTVertexList(out, *p.tverts);
    }
    if (p.tfaces) {
      WriteCount(out, kNumTVFaces, p.tfaces->TFaces.size());
      WriteTFaceList(out, *p.tfaces);
    }
    if (channel) out.Close();
  }
}

// "*MESH_NORMALS": each face normal followed by the normals of its three
// corners, as 3ds Max writes them and other readers expect; the reader
// keeps one normal per vertex (the last line for it), so each corner's
// line carries its vertex's. Vertex normals that no face's corner reaches
// follow in order.
void WriteNormals(TASEText& out, const TASEMeshNormals& normals, const TASEMeshFaceList* faces) {
  out.Open(Kw::MeshNormals);
  const std::vector<TASEVector3>& vn = normals.VertexNormals;
  std::vector<bool> written(vn.size(), false);
  auto corner = [&](int32_t v) {
    if (v < 0 || static_cast<size_t>(v) >= vn.size()) return;
    WriteVectorLine(out, Kw::MeshVertexNormal, static_cast<size_t>(v), vn[static_cast<size_t>(v)],
                    0);
    written[static_cast<size_t>(v)] = true;
  };
  for (size_t i = 0; i < normals.FaceNormals.size(); ++i) {
    WriteVectorLine(out, Kw::MeshFaceNormal, i, normals.FaceNormals[i], 0);
    if (faces && i < faces->Faces.size()) {
      const TASEFace& f = faces->Faces[i];
      corner(f.A);
      corner(f.B);
      corner(f.C);
    }
  }
  for (size_t v = 0; v < vn.size(); ++v)
    if (!written[v]) WriteVectorLine(out, Kw::MeshVertexNormal, v, vn[v], 0);
  out.Close();
}

}  // namespace

void WriteMesh(TASEWriteContext& c, const TASEMesh& mesh, const std::string& owner) {
  TASEText& out = c.Out;
  out.Open(Kw::Mesh);
  out.IntLine(Kw::TimeValue, mesh.TimeValue);
  out.IntLine(Kw::MeshNumVertex, mesh.NumVertex);
  out.IntLine(Kw::MeshNumFaces, mesh.NumFaces);
  if (mesh.VertexList) {
    out.Open(Kw::MeshVertexList);
    const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
    for (size_t i = 0; i < vertices.size(); ++i)
      WriteVectorLine(out, Kw::MeshVertex, i, vertices[i], 5);
    out.Close();
  }
  if (mesh.FaceList) {
    out.Open(Kw::MeshFaceList);
    const std::vector<TASEFace>& faces = mesh.FaceList->Faces;
    for (size_t i = 0; i < faces.size(); ++i)
      WriteFace(c, i, faces[i], owner);
    out.Close();
  }
  WriteTexturePieces(c, mesh, owner);
  out.IntLine(Kw::MeshNumCVertex, mesh.NumCVertex);
  if (mesh.CVertexList) {
    out.Open(Kw::MeshCVertList);
    const std::vector<TASEColor>& colours = mesh.CVertexList->CVertices;
    size_t opaque = 0;
    for (size_t i = 0; i < colours.size(); ++i) {
      WriteVectorLine(out, Kw::MeshVertCol, i, {colours[i].R, colours[i].G, colours[i].B}, 0);
      if (colours[i].A != 0) ++opaque;
    }
    if (opaque > 0) {
      c.Warn("object \"" + owner + "\": the alpha of " + std::to_string(opaque) +
             " colour vertices is not written (ASE gives them none)");
    }
    out.Close();
  }
  if (mesh.CFaceList) {
    WriteCount(out, kNumCVFaces, mesh.CFaceList->CFaces.size());
    out.Open(Kw::MeshCFaceList);
    const std::vector<TASEFaceIndices>& faces = mesh.CFaceList->CFaces;
    for (size_t i = 0; i < faces.size(); ++i)
      WriteIndicesLine(out, Kw::MeshCFace, i, faces[i]);
    out.Close();
  }
  if (mesh.Normals) WriteNormals(out, *mesh.Normals, mesh.FaceList.get());
  out.Close();
}

}  // namespace tessaly
