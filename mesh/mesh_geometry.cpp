#include "mesh/mesh_geometry.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "base/exact_math.h"
#include "transform/transform.h"

namespace tessaly {

namespace {

// The unit vector along v, or false when v has no direction.
bool Normalize(const TVector3d& v, TASEVector3& unit) {
  const double length = Length(v);
  if (!(length > 0) || !std::isfinite(length)) return false;
  unit = {float(v.X / length), float(v.Y / length), float(v.Z / length)};
  return true;
}

bool Finite(const TASEVector3& v) {
  return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

bool InList(const std::vector<TASEVector3>& vertices, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < vertices.size();
}

// Twice the face's area along its normal (B - A) x (C - A); only for faces
// whose corners are in the list.
TVector3d AreaNormal(const std::vector<TASEVector3>& vertices, const TASEFace& face) {
  const TVector3d a = ToVector3d(vertices[static_cast<size_t>(face.A)]);
  return Cross(ToVector3d(vertices[static_cast<size_t>(face.B)]) - a,
               ToVector3d(vertices[static_cast<size_t>(face.C)]) - a);
}

// DrawableFace's test, giving the face's area normal and unit normal when
// it passes.
bool DrawableArea(const std::vector<TASEVector3>& vertices, const TASEFace& face, TVector3d& area,
                  TASEVector3& unit) {
  if (!InList(vertices, face.A) || !InList(vertices, face.B) || !InList(vertices, face.C))
    return false;
  for (int32_t corner : {face.A, face.B, face.C})
    if (!Finite(vertices[static_cast<size_t>(corner)])) return false;
  area = AreaNormal(vertices, face);
  return Normalize(area, unit);
}

constexpr TASEVector3 kNoNormal{0, 0, 1};

// A vertex with more distinct smoothing-group sets than this among its faces
// (found only in made-up files) sums per group instead of per pair of sets,
// which keeps the work linear; a face in several of those groups then counts
// once per shared group.
constexpr size_t kMaxExactGroupSets = 64;

}  // namespace

const TASEMaterial* FaceMaterial(const TASEMaterial* objectMaterial, int32_t materialID) {
  if (objectMaterial == nullptr || objectMaterial->SubMaterials.empty()) return objectMaterial;
  const auto count = static_cast<int64_t>(objectMaterial->SubMaterials.size());
  const int64_t slot = ((int64_t{materialID} % count) + count) % count;
  const TASEMaterial* sub = objectMaterial->SubMaterials[static_cast<size_t>(slot)].get();
  return sub != nullptr ? sub : objectMaterial;
}

bool DrawableFace(const TASEMesh& mesh, const TASEFace& face) {
  if (mesh.VertexList == nullptr) return false;
  TVector3d area;
  TASEVector3 unit;
  return DrawableArea(mesh.VertexList->Vertices, face, area, unit);
}

std::vector<TASEVector3> CornerNormals(const TASEMesh& mesh, bool smoothing) {
  std::vector<TASEVector3> normals;
  CornerNormals(mesh, smoothing ? &normals : nullptr, smoothing ? nullptr : &normals);
  return normals;
}

void CornerNormals(const TASEMesh& mesh, std::vector<TASEVector3>* smooth,
                   std::vector<TASEVector3>* flat, std::vector<uint8_t>* drawableFaces) {
  if (smooth != nullptr) smooth->clear();
  if (flat != nullptr) flat->clear();
  if (drawableFaces != nullptr) drawableFaces->clear();
  if (mesh.FaceList == nullptr || mesh.VertexList == nullptr) return;
  const std::vector<TASEFace>& faces = mesh.FaceList->Faces;
  const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
  std::vector<TASEVector3> normals(faces.size() * 3, kNoNormal);
  std::vector<TVector3d> areaNormals(faces.size());
  std::vector<uint8_t> drawable(faces.size(), 0);
  for (size_t i = 0; i < faces.size(); ++i) {
    TASEVector3 unit;
    if (!DrawableArea(vertices, faces[i], areaNormals[i], unit)) continue;
    drawable[i] = 1;
    normals[3 * i] = normals[3 * i + 1] = normals[3 * i + 2] = unit;
  }
  if (drawableFaces != nullptr) *drawableFaces = drawable;
  if (smooth == nullptr) {
    if (flat != nullptr) *flat = std::move(normals);
    return;
  }
  if (flat != nullptr) *flat = normals;

  // The corners of the grouped faces, listed by vertex.
  auto grouped = [&](size_t i) { return drawable[i] != 0 && faces[i].SmoothingGroups != 0; };
  std::vector<size_t> first(vertices.size() + 1, 0);
  for (size_t i = 0; i < faces.size(); ++i)
    if (grouped(i))
      for (int32_t v : {faces[i].A, faces[i].B, faces[i].C})
        ++first[static_cast<size_t>(v) + 1];
  for (size_t v = 0; v < vertices.size(); ++v)
    first[v + 1] += first[v];
  std::vector<size_t> corners(first.back());
  {
    std::vector<size_t> next(first.begin(), first.end() - 1);
    for (size_t i = 0; i < faces.size(); ++i) {
      if (!grouped(i)) continue;
      const int32_t at[3] = {faces[i].A, faces[i].B, faces[i].C};
      for (size_t k = 0; k < 3; ++k)
        corners[next[static_cast<size_t>(at[k])]++] = 3 * i + k;
    }
  }

  struct TGroupSet {
    uint32_t Mask;
    TVector3d Sum;
    size_t Begin, End;  // its corners in the vertex's range
  };
  std::vector<TGroupSet> sets;
  TVector3d perGroup[32];  // per group, the sum of its sets (many sets only)
  auto maskOf = [&](size_t corner) { return faces[corner / 3].SmoothingGroups; };
  for (size_t v = 0; v < vertices.size(); ++v) {
    const auto begin = corners.begin() + static_cast<std::ptrdiff_t>(first[v]);
    const auto end = corners.begin() + static_cast<std::ptrdiff_t>(first[v + 1]);
    if (begin == end) continue;
    std::sort(begin, end, [&](size_t a, size_t b) { return maskOf(a) < maskOf(b); });
    sets.clear();
    for (size_t c = first[v]; c < first[v + 1]; ++c) {
      const uint32_t mask = maskOf(corners[c]);
      if (sets.empty() || sets.back().Mask != mask) sets.push_back({mask, {}, c, c});
      sets.back().Sum += areaNormals[corners[c] / 3];
      sets.back().End = c + 1;
    }
    const bool exact = sets.size() <= kMaxExactGroupSets;
    if (!exact) {
      // Cleared only here: clearing it for every vertex cost more than the
      // sums themselves.
      for (TVector3d& sum : perGroup)
        sum = {};
      for (const TGroupSet& set : sets)
        for (int g = 0; g < 32; ++g)
          if (set.Mask & (1u << g)) perGroup[g] += set.Sum;
    }
    for (const TGroupSet& set : sets) {
      TVector3d sum;
      if (exact) {
        for (const TGroupSet& other : sets)
          if (set.Mask & other.Mask) sum += other.Sum;
      } else {
        for (int g = 0; g < 32; ++g)
          if (set.Mask & (1u << g)) sum += perGroup[g];
      }
      TASEVector3 unit;
      if (!Normalize(sum, unit)) continue;  // opposite faces cancel: the flat normals stay
      for (size_t c = set.Begin; c < set.End; ++c)
        normals[corners[c]] = unit;
    }
  }
  *smooth = std::move(normals);
}

TMapTransform MapTransformOf(const TASEMap& map) {
  auto tiling = [](float t) { return t == 0 || !std::isfinite(t) ? 1.0 : double(t); };
  return {.UOffset = FiniteOrZero(map.UOffset),
          .VOffset = FiniteOrZero(map.VOffset),
          .UTiling = tiling(map.UTiling),
          .VTiling = tiling(map.VTiling),
          .Angle = FiniteOrZero(map.Angle)};
}

std::array<float, 2> MapTexCoord(const TASEMap& map, float u, float v) {
  const TMapTransform t = MapTransformOf(map);
  const double du = double(u) - 0.5, dv = double(v) - 0.5;
  const TSinCos turn = ExactSinCos(t.Angle);
  const double ru = (turn.Cos * du - turn.Sin * dv) * t.UTiling;
  const double rv = (turn.Sin * du + turn.Cos * dv) * t.VTiling;
  return {float(ru + 0.5 + t.UOffset), float(rv + 0.5 + t.VOffset)};
}

}  // namespace tessaly
