#include "camera/pick.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tessaly {

namespace {

TVector3d Corner(const TCornerArrays& arrays, uint32_t index) {
  const float* p = &arrays.Positions[size_t(index) * 3];
  return {p[0], p[1], p[2]};
}

// The distance along the ray to the triangle (a, b, c), or a negative value
// when the ray misses it. A triangle is seen from its front when its
// corners run counter-clockwise as the ray sees them.
double HitTriangle(const TRay& ray, const TVector3d& a, const TVector3d& b, const TVector3d& c,
                   bool cullBackFaces) {
  const TVector3d e1 = b - a, e2 = c - a;
  const TVector3d p = Cross(ray.Direction, e2);
  const double det = Dot(e1, p);
  if (cullBackFaces ? !(det > 0) : !(det != 0)) return -1;
  const double inverse = 1 / det;
  const TVector3d s = ray.Origin - a;
  const double u = Dot(s, p) * inverse;
  if (!(u >= 0 && u <= 1)) return -1;
  const TVector3d q = Cross(s, e1);
  const double v = Dot(ray.Direction, q) * inverse;
  if (!(v >= 0 && u + v <= 1)) return -1;
  const double t = Dot(e2, q) * inverse;
  return std::isfinite(t) ? t : -1;
}

}  // namespace

std::optional<double> RayBoxEntry(const TRay& ray, const TBox& box) {
  if (box.Empty) return std::nullopt;
  double enter = 0, leave = std::numeric_limits<double>::infinity();
  const double origin[3] = {ray.Origin.X, ray.Origin.Y, ray.Origin.Z};
  const double direction[3] = {ray.Direction.X, ray.Direction.Y, ray.Direction.Z};
  const double lo[3] = {box.Min.X, box.Min.Y, box.Min.Z};
  const double hi[3] = {box.Max.X, box.Max.Y, box.Max.Z};
  for (int axis = 0; axis < 3; ++axis) {
    if (direction[axis] == 0) {
      // Along the slab: inside it or never.
      if (origin[axis] < lo[axis] || origin[axis] > hi[axis]) return std::nullopt;
      continue;
    }
    double near = (lo[axis] - origin[axis]) / direction[axis];
    double far = (hi[axis] - origin[axis]) / direction[axis];
    if (near > far) std::swap(near, far);
    enter = std::max(enter, near);
    leave = std::min(leave, far);
    if (!(enter <= leave)) return std::nullopt;
  }
  return enter;
}

std::optional<TPickHit> Pick(const TMeshModel& model, const TRay& ray, bool cullBackFaces,
                             const std::vector<TObjectPlacement>* placements) {
  auto placed = [&](size_t object) -> const TObjectPlacement* {
    if (placements == nullptr || object >= placements->size()) return nullptr;
    const TObjectPlacement& placement = (*placements)[object];
    return placement.Moved ? &placement : nullptr;
  };
  // The boxes first, nearest entry first: an object whose box the ray
  // enters beyond the nearest hit so far cannot hold a nearer one.
  std::vector<std::pair<double, size_t>> boxes;
  for (size_t i = 0; i < model.Objects.size(); ++i) {
    const TObjectPlacement* placement = placed(i);
    if (placement != nullptr && !placement->Invertible) continue;
    const TBox box = placement != nullptr ? TransformBox(placement->Matrix, model.Objects[i].Box)
                                          : model.Objects[i].Box;
    if (const std::optional<double> entry = RayBoxEntry(ray, box)) boxes.emplace_back(*entry, i);
  }
  std::sort(boxes.begin(), boxes.end());

  std::optional<TPickHit> nearest;
  for (const auto& [entry, index] : boxes) {
    if (nearest && entry > nearest->Distance) break;
    // A moved object is met by the ray taken back to where its vertices are
    // stored: its direction is no longer unit length, so distances along
    // it are still those along the ray.
    // Mirrored, a face is drawn with its front clockwise on the screen,
    // which is its stored front seen from the ray taken back: the side test
    // needs no change.
    TRay local = ray;
    if (const TObjectPlacement* placement = placed(index)) {
      local.Origin = TransformPoint(placement->Inverse, ray.Origin);
      local.Direction =
          TransformPoint(placement->Inverse, ray.Origin + ray.Direction) - local.Origin;
    }
    for (const TMeshBatch& batch : model.Objects[index].Batches) {
      const TCornerArrays& arrays = batch.Smooth;
      for (size_t k = 0; k + 2 < arrays.Indices.size(); k += 3) {
        const double t = HitTriangle(local, Corner(arrays, arrays.Indices[k]),
                                     Corner(arrays, arrays.Indices[k + 1]),
                                     Corner(arrays, arrays.Indices[k + 2]), cullBackFaces);
        if (t > 0 && (!nearest || t < nearest->Distance))
          nearest = TPickHit{index, t, ray.Origin + ray.Direction * t};
      }
    }
  }
  return nearest;
}

}  // namespace tessaly
