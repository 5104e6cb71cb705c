// The geometry of one mesh's faces as a model is shown: which faces can be
// drawn, the material of each face, corner normals from smoothing groups and
// texture coordinates after a map's offsets, tiling and angle. Plain code
// over the document, with no OpenGL.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "ase_model/ase_document.h"

namespace tessaly {

// The value, or 0 when it is not finite: what a NaN or an infinity read from
// a file counts as wherever it would otherwise spread.
inline float FiniteOrZero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

// The material a face is drawn with: the sub-material (materialID modulo the
// number of sub-materials, counted from 0 also for negative numbers) when the
// object's material has sub-materials, else the object's material. A number
// that lands on an empty sub-material slot falls back to the object's
// material. nullptr when the object has no material.
const TASEMaterial* FaceMaterial(const TASEMaterial* objectMaterial, int32_t materialID);

// The three corner normals of each face of the mesh, unit length, 3 * i + k
// for corner k of face i. With smoothing, a corner's normal is the
// area-weighted average of the normals of the faces that share its vertex and
// at least one smoothing group with the face; a face in no group, and every
// face without smoothing, gets its geometric normal at all three corners.
// Faces that are not drawn (see DrawableFace) get (0, 0, 1).
std::vector<TASEVector3> CornerNormals(const TASEMesh& mesh, bool smoothing);
// Both kinds at once, into whichever is not nullptr: the faces' own normals
// are worked out once for both. `drawable`, when not nullptr, gets 1 for
// each face that DrawableFace takes and 0 for the others.
void CornerNormals(const TASEMesh& mesh, std::vector<TASEVector3>* smooth,
                   std::vector<TASEVector3>* flat, std::vector<uint8_t>* drawable = nullptr);

// Whether a face is drawn: its three corners lie in the vertex list, their
// coordinates are finite and the triangle has an area.
bool DrawableFace(const TASEMesh& mesh, const TASEFace& face);

// A map's offsets, tiling and angle (radians) as they act: a tiling of 0
// (the value of a file that names none) or one that is not finite counts as
// 1, an offset or angle that is not finite as 0.
struct TMapTransform {
  double UOffset = 0, VOffset = 0;
  double UTiling = 1, VTiling = 1;
  double Angle = 0;
  bool IsIdentity() const {
    return UOffset == 0 && VOffset == 0 && UTiling == 1 && VTiling == 1 && Angle == 0;
  }
};
TMapTransform MapTransformOf(const TASEMap& map);

// The texture coordinates of a map's offsets, tiling and angle (see
// MapTransformOf): the coordinates are turned by the angle about the map's
// centre (0.5, 0.5), then scaled by the tiling about it, then moved by the
// offsets. The angle's sine and cosine are those of base/exact_math.h, so
// that written coordinates come out the same on every platform.
std::array<float, 2> MapTexCoord(const TASEMap& map, float u, float v);

}  // namespace tessaly
