#include "ase_model/ase_mesh_lists.h"

#include <string_view>

#include "ase_model/ase_reader.h"

namespace tessaly {

namespace {

// An entry line of a strict list: index, then three values, all converted
// before the array grows, so an entry that fails to convert changes nothing.
template <class List, class V, std::vector<V> List::*array, const char* name>
void ReadVectorEntry(TASEReader& r, List& list) {
  const int32_t index = r.ReadInt();
  const TASEVector3 v = ReadVector3(r);
  r.Slot(list.*array, index, name) = v;
}

template <class List, std::vector<TASEFaceIndices> List::*array, const char* name>
void ReadIndicesEntry(TASEReader& r, List& list) {
  const int32_t index = r.ReadInt();
  TASEFaceIndices f;
  f.A = r.ReadInt();
  f.B = r.ReadInt();
  f.C = r.ReadInt();
  r.Slot(list.*array, index, name) = f;
}

constexpr char kVertex[] = "vertex";
constexpr char kFace[] = "face";
constexpr char kFaceNormal[] = "face normal";
constexpr char kVertexNormal[] = "vertex normal";
constexpr char kTVertex[] = "tvertex";
constexpr char kCVertex[] = "cvertex";
constexpr char kTFace[] = "tface";
constexpr char kCFace[] = "cface";

constinit const BlockTable<TASEMeshVertexList> kVertexListTable{
    {{Kw::MeshVertex,
      ReadVectorEntry<TASEMeshVertexList, TASEVector3, &TASEMeshVertexList::Vertices, kVertex>}},
    Others::Reject,
    "Invalid token in vertex list! (",
    Kw::MeshVertex};

constinit const BlockTable<TASEMeshTVertexList> kTVertexListTable{
    {{Kw::MeshTVert, ReadVectorEntry<TASEMeshTVertexList, TASEVector3,
                                     &TASEMeshTVertexList::TVertices, kTVertex>}},
    Others::Reject,
    "Invalid token in tvertex list! (",
    Kw::MeshTVert};

constinit const BlockTable<TASEMeshCVertexList> kCVertexListTable{
    {{Kw::MeshVertCol,
      [](TASEReader& r, TASEMeshCVertexList& list) {
        const int32_t index = r.ReadInt();
        const TASEVector3 v = ReadVector3(r);
        TASEColor& c = r.Slot(list.CVertices, index, kCVertex);
        c.R = v.X;
        c.G = v.Y;
        c.B = v.Z;
      }}},
    Others::Reject,
    "Invalid token in cvertex list! (",
    Kw::MeshVertCol};

constinit const BlockTable<TASEMeshTFaceList> kTFaceListTable{
    {{Kw::MeshTFace, ReadIndicesEntry<TASEMeshTFaceList, &TASEMeshTFaceList::TFaces, kTFace>}},
    Others::Reject,
    "Invalid token in tface list! (",
    Kw::MeshTFace};

constinit const BlockTable<TASEMeshCFaceList> kCFaceListTable{
    {{Kw::MeshCFace, ReadIndicesEntry<TASEMeshCFaceList, &TASEMeshCFaceList::CFaces, kCFace>}},
    Others::Reject,
    "Invalid token in cface list! (",
    Kw::MeshCFace};

constinit const BlockTable<TASEMeshNormals> kNormalsTable{
    {{Kw::MeshFaceNormal,
      ReadVectorEntry<TASEMeshNormals, TASEVector3, &TASEMeshNormals::FaceNormals, kFaceNormal>},
     {Kw::MeshVertexNormal, ReadVectorEntry<TASEMeshNormals, TASEVector3,
                                            &TASEMeshNormals::VertexNormals, kVertexNormal>}},
    Others::Skip,
    "",
    Kw::MeshVertexNormal};

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The bit of smoothing group g, 1 to 32; 0 for any other number.
inline uint32_t GroupBit(uint32_t group) {
  return group - 1 < 32 ? uint32_t{1} << (group - 1) : 0;
}

// The smoothing groups in one token: numbers separated by commas ("1",
// "1,2", "32,"). A piece that is not a number gives nothing.
uint32_t GroupBits(std::string_view token) {
  uint32_t bits = 0;
  uint32_t group = 0;  // the piece's value so far; past 32 it stays 33
  bool digits = false, other = false;
  for (const char c : token) {
    if (IsDigit(c)) {
      group = group < 33 ? group * 10 + static_cast<uint32_t>(c - '0') : 33;
      digits = true;
    } else if (c == ',') {
      if (digits && !other) bits |= GroupBit(group);
      group = 0;
      digits = other = false;
    } else {
      other = true;
    }
  }
  if (digits && !other) bits |= GroupBit(group);
  return bits;
}

// What a face line holds between its "*MESH_SMOOTHING" and the next keyword
// or brace: the tokens of the face's smoothing groups, read and passed over
// here. The token that ends them is handed back to the block loop.
uint32_t ReadSmoothingGroups(TASEReader& r) {
  uint32_t groups = 0;
  for (;;) {
    const std::string_view token = r.Next();
    if (token.empty() || token[0] == '*' || token == "{" || token == "}") {
      r.Hold();
      return groups;
    }
    groups |= GroupBits(token);
  }
}

}  // namespace

// A face line is read by position: "*MESH_FACE 0: A: 0 B: 1 C: 2 AB: 1 BC: 1
// CA: 0", labels not examined. The index loses its trailing character (the
// colon) unless that is a digit, as in files written without colons. The
// token after the CA flag is dropped only when it is "*MESH_SMOOTHING", as on
// a tagged line; any other token (the next face, the block's "}") is handed
// back to the block loop. The values after that "*MESH_SMOOTHING" give the
// face's smoothing groups; `Smoothing` stays 0.
void TASEMeshFaceList::ReadFace(TASEReader& r, TASEMeshFaceList& list) {
  std::string_view indexToken = r.Next();
  if (!indexToken.empty() && !IsDigit(indexToken.back())) indexToken.remove_suffix(1);
  const int32_t index = r.ToInt(indexToken);
  TASEFace face;
  r.Next();
  face.A = r.ReadInt();
  r.Next();
  face.B = r.ReadInt();
  r.Next();
  face.C = r.ReadInt();
  r.Next();
  face.AB = r.ReadBool();
  r.Next();
  face.BC = r.ReadBool();
  r.Next();
  face.CA = r.ReadBool();
  r.CheckSlot(list.Faces, index, kFace);  // before the look-ahead moves the error's line
  if (IsKeyword(r.Next(), Kw::MeshSmoothing)) {
    face.SmoothingGroups = ReadSmoothingGroups(r);
  } else {
    r.Hold();
  }
  r.Slot(list.Faces, index, kFace) = face;
  list.lastFace_ = index;
}

template <int32_t TASEFace::*field>
void TASEMeshFaceList::ReadTag(TASEReader& r, TASEMeshFaceList& list, const char* misplaced) {
  const int32_t value = r.ReadInt();
  if (list.lastFace_ < 0) r.Fail(misplaced);
  list.Faces[static_cast<size_t>(list.lastFace_)].*field = value;
}

void TASEMeshFaceList::Parse(TASEReader& reader) {
  static constinit const BlockTable<TASEMeshFaceList> kFaceListTable{
      {{Kw::MeshFace, ReadFace},
       {Kw::MeshSmoothing,
        [](TASEReader& r, TASEMeshFaceList& l) {
          ReadTag<&TASEFace::Smoothing>(r, l, "Misplaced *MESH_SMOOTHING tag?");
          // A tag of its own holds one whole number: the face's only group.
          TASEFace& face = l.Faces[static_cast<size_t>(l.lastFace_)];
          face.SmoothingGroups =
              face.Smoothing > 0 ? GroupBit(static_cast<uint32_t>(face.Smoothing)) : 0;
        }},
       {Kw::MeshMtlId,
        [](TASEReader& r, TASEMeshFaceList& l) {
          ReadTag<&TASEFace::MaterialID>(r, l, "Misplaced *MESH_MTLID tag?");
        }}},
      Others::Skip,
      "",
      Kw::MeshFace};
  lastFace_ = -1;
  ReadBlock(reader, *this, kFaceListTable);
}

void TASEMeshVertexList::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kVertexListTable);
}
void TASEMeshNormals::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kNormalsTable);
}
void TASEMeshTVertexList::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kTVertexListTable);
}
void TASEMeshCVertexList::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kCVertexListTable);
}
void TASEMeshTFaceList::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kTFaceListTable);
}
void TASEMeshCFaceList::Parse(TASEReader& reader) {
  ReadBlock(reader, *this, kCFaceListTable);
}

}  // namespace tessaly
