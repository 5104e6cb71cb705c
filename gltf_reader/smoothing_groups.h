// Smoothing groups that give back a mesh's own corner normals: a reader
// that averages, at each vertex, the faces sharing it and a group (file
// mode, 3ds Max) then shades as the normals say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ase_model/ase_types.h"

namespace tessaly {

struct TSmoothingResult {
  std::vector<uint32_t> Groups;  // per face: bit g - 1 for group g, 0 for none
  bool TooMany = false;          // more than 32 groups were needed: some hard edges soften
};

// `faces` index `vertexCount` vertices; `cornerNormals` holds three unit
// normals per face. Faces that share an edge whose two ends carry the same
// normal on both sides are smooth across it; each region of faces so joined
// gets one group, regions that touch at a vertex different ones (a greedy
// colouring, at most 32); a face with no smooth neighbour gets none.
TSmoothingResult SmoothingGroupsFromNormals(const std::vector<TASEFace>& faces,
                                            size_t vertexCount,
                                            const std::vector<TASEVector3>& cornerNormals);

}  // namespace tessaly
