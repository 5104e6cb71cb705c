// The *MESH block: declared counts, the seven element lists, and the texture
// coordinates of each mapping channel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ase_model/ase_mesh_lists.h"

namespace tessaly {

// The texture coordinates of one mapping channel: its texture vertices and
// the texture faces that index them.
class TASEMapChannel {
 public:
  std::unique_ptr<TASEMeshTVertexList> TVertexList;
  std::unique_ptr<TASEMeshTFaceList> TFaceList;

  void Parse(TASEReader& reader);
};

class TASEMesh {
 public:
  std::unique_ptr<TASEMeshVertexList> VertexList;
  std::unique_ptr<TASEMeshFaceList> FaceList;
  std::unique_ptr<TASEMeshNormals> Normals;
  // The texture and colour lists as the keywords give them, at any depth
  // inside the mesh: a list inside a *MESH_MAPPINGCHANNEL block replaces the
  // mesh's own one read before it.
  std::unique_ptr<TASEMeshTVertexList> TVertexList;
  std::unique_ptr<TASEMeshCVertexList> CVertexList;
  std::unique_ptr<TASEMeshTFaceList> TFaceList;
  std::unique_ptr<TASEMeshCFaceList> CFaceList;
  // What the file declares; nothing sizes or checks a list by these.
  int32_t TimeValue = 0;
  int32_t NumVertex = 0;
  int32_t NumFaces = 0;
  int32_t NumTVertex = 0;
  int32_t NumCVertex = 0;
  // The texture coordinates by mapping channel: slot 1 holds the mesh's own
  // *MESH_TVERTLIST and *MESH_TFACELIST (those outside every
  // *MESH_MAPPINGCHANNEL block), slot n the lists of "*MESH_MAPPINGCHANNEL n".
  // A number never read leaves its slot empty.
  std::vector<std::unique_ptr<TASEMapChannel>> MapChannels;

  // The channel with that number, or nullptr for a number outside the table
  // or an empty slot.
  TASEMapChannel* GetMapChannel(int32_t number) const {
    return number >= 0 && static_cast<size_t>(number) < MapChannels.size()
               ? MapChannels[static_cast<size_t>(number)].get()
               : nullptr;
  }
  void Parse(TASEReader& reader);
};

}  // namespace tessaly
