// A glTF mesh placed by its node's world matrix as an ASE *MESH: positions
// in world space and welded, so that faces share their vertices; triangles
// from every primitive mode, reversed under a mirroring matrix; corner
// normals and smoothing groups; texture coordinates (V flipped back) and
// colours (as display values), each list welded too.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ase_model/ase_mesh.h"
#include "gltf_reader/gltf_materials.h"
#include "gltf_reader/reader_context.h"
#include "gltf_reader/reader_transform.h"

namespace tessaly::gltf_in {

// One primitive's triangles and the attributes of its vertices, read out of
// the file.
struct TPrimitive {
  std::string Where;             // its JSON pointer
  std::vector<float> Positions;  // 3 per vertex
  std::vector<float> Normals;    // 3 per vertex; empty: flat
  std::array<std::vector<float>, 2> TexCoords;  // 2 per vertex, TEXCOORD_0 and _1
  std::vector<float> Colors;                    // ColorComponents per vertex
  int ColorComponents = 0;
  std::vector<uint32_t> Triangles;  // 3 per triangle, checked against the vertex count
  int Material = -1;                // the glTF material
};

// Reads primitive `p` of mesh `m`; false, with a warning, when it gives no
// triangles (points and lines, a missing or bad accessor).
bool ReadPrimitive(const TContext& c, int m, int p, TPrimitive& out);

class TMeshBuilder {
 public:
  // `world` takes the mesh's own frame to ASE's world.
  TMeshBuilder(const TContext& c, const TMatrix4& world, std::string where);
  // Adds a primitive's faces with material number `materialId`;
  // `swapSets` puts TEXCOORD_1 first (its base colour texture reads it);
  // `bake` is a texture transform to apply to its coordinates first.
  void Add(const TPrimitive& p, int32_t materialId, bool swapSets,
           const std::optional<TUvTransform>& bake);
  size_t FaceCount() const { return faces_.size(); }
  std::unique_ptr<TASEMesh> Finish();

 private:
  struct TWeld;
  const TContext& c_;
  TMatrix4 world_;
  // world_'s inverse, for the normals; false when world_ has none.
  TMatrix4 normalInverse_;
  bool hasNormalInverse_;
  bool mirrored_;
  std::string where_;
  std::vector<TASEVector3> vertices_;
  std::vector<TASEFace> faces_;
  std::vector<TASEVector3> cornerNormals_;
  std::array<std::vector<TASEVector3>, 2> tverts_;
  std::array<std::vector<TASEFaceIndices>, 2> tfaces_;
  std::array<bool, 2> hasSet_{false, false};
  std::vector<TASEColor> cverts_;
  std::vector<TASEFaceIndices> cfaces_;
  bool hasColors_ = false;
  std::shared_ptr<TWeld> weld_;
  size_t leftOut_ = 0;
};

}  // namespace tessaly::gltf_in
