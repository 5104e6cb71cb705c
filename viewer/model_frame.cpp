#include "viewer/model_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tessaly {

namespace {

struct TBox {
  double Min[3] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::infinity()};
  double Max[3] = {-std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()};
  bool Empty = true;
};

// Adds the drawn corners of one mesh; `used` is scratch space kept between
// meshes so that it is allocated once.
void AddMesh(const TASEMesh& mesh, TBox& box, std::vector<uint8_t>& used) {
  if (mesh.VertexList == nullptr || mesh.FaceList == nullptr) return;
  const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
  const size_t count = vertices.size();
  if (count == 0) return;
  used.assign(count, 0);
  bool any = false;
  for (const TASEFace& face : mesh.FaceList->Faces) {
    // Unsigned comparison: negative indices become large and fail too.
    const auto a = static_cast<uint32_t>(face.A);
    const auto b = static_cast<uint32_t>(face.B);
    const auto c = static_cast<uint32_t>(face.C);
    if (a >= count || b >= count || c >= count) continue;
    used[a] = used[b] = used[c] = 1;
    any = true;
  }
  if (!any) return;
  for (size_t i = 0; i < count; ++i) {
    if (!used[i]) continue;
    const TASEVector3& v = vertices[i];
    if (!std::isfinite(v.X) || !std::isfinite(v.Y) || !std::isfinite(v.Z)) continue;
    const double p[3] = {v.X, v.Y, v.Z};
    for (int k = 0; k < 3; ++k) {
      box.Min[k] = std::min(box.Min[k], p[k]);
      box.Max[k] = std::max(box.Max[k], p[k]);
    }
    box.Empty = false;
  }
}

}  // namespace

TModelFrame FrameModel(const TASEFile& document) {
  TBox box;
  std::vector<uint8_t> used;
  ForEachDrawnObject(document,
                     [&](const TASEGeomObject& object) { AddMesh(*object.Mesh, box, used); });

  TModelFrame frame;
  if (box.Empty) return frame;
  frame.Empty = false;
  frame.Min = {float(box.Min[0]), float(box.Min[1]), float(box.Min[2])};
  frame.Max = {float(box.Max[0]), float(box.Max[1]), float(box.Max[2])};
  // In double: the sums and the diagonal of boxes near the float range
  // would overflow in float.
  frame.Centre = {float((box.Min[0] + box.Max[0]) / 2), float((box.Min[1] + box.Max[1]) / 2),
                  float((box.Min[2] + box.Max[2]) / 2)};
  const double dx = box.Max[0] - box.Min[0];
  const double dy = box.Max[1] - box.Min[1];
  const double dz = box.Max[2] - box.Min[2];
  const double diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A model that is a single point keeps its size; the scale stays a
  // normal, finite float for models of any extent.
  if (diagonal > 0) {
    frame.Scale = static_cast<float>(std::clamp(kFramedDiameter / diagonal,
                                                double(std::numeric_limits<float>::min()),
                                                double(std::numeric_limits<float>::max())));
  }
  return frame;
}

}  // namespace tessaly
