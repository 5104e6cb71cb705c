#include "mesh/object_motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace tessaly {

namespace {

// Element (row r, column c) of a matrix stored column by column.
double At(const TMatrix4& m, int r, int c) {
  return m[static_cast<size_t>(4 * c + r)];
}

bool AllFinite(const TMatrix4& m) {
  return std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); });
}

// Whether the turning part keeps lengths: its columns unit length and at
// right angles, within what a file's four decimals leave.
bool KeepsLengths(const TMatrix4& m) {
  constexpr double kTolerance = 1e-3;
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b) {
      const double dot =
          At(m, 0, a) * At(m, 0, b) + At(m, 1, a) * At(m, 1, b) + At(m, 2, a) * At(m, 2, b);
      if (std::abs(dot - (a == b ? 1.0 : 0.0)) > kTolerance) return false;
    }
  return true;
}

bool Finite(const TASEVector3& v) {
  return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

// Adds m p to the box unless it is not finite as a float.
void AddMoved(TBox& box, const TMatrix4& m, const TVector3d& p) {
  const TVector3d moved = TransformPoint(m, p);
  const TASEVector3 point{static_cast<float>(moved.X), static_cast<float>(moved.Y),
                          static_cast<float>(moved.Z)};
  if (Finite(point)) box.Add(point);
}

}  // namespace

TBox TransformBox(const TMatrix4& m, const TBox& box) {
  TBox moved;
  if (box.Empty) return moved;
  for (int corner = 0; corner < 8; ++corner)
    AddMoved(moved, m,
             {corner & 1 ? box.Max.X : box.Min.X, corner & 2 ? box.Max.Y : box.Min.Y,
              corner & 4 ? box.Max.Z : box.Min.Z});
  return moved;
}

TObjectPlacement PlacementOf(const TMatrix4& m) {
  TObjectPlacement placement;
  // A transform that is not finite (keys out of range) leaves the object
  // where the file put it.
  if (!AllFinite(m) || m == kIdentity4) return placement;
  placement.Matrix = m;
  placement.Moved = true;
  placement.Invertible = InvertAffine(m, placement.Inverse);
  placement.Mirrored = Determinant3(m) < 0;
  placement.Stretched = !KeepsLengths(m);
  return placement;
}

TModelMotion::TModelMotion() = default;
TModelMotion::~TModelMotion() = default;
TModelMotion::TModelMotion(TModelMotion&&) noexcept = default;
TModelMotion& TModelMotion::operator=(TModelMotion&&) noexcept = default;

TModelMotion::TModelMotion(const TASEFile& document, const TMeshModel& model)
    : scene_(std::make_unique<TSceneAnimation>(document)), model_(&model) {
  animated_ = scene_->IsAnimated();
  const std::vector<TSceneNode>& nodes = scene_->Nodes();
  nodeOf_.assign(model.Objects.size(), -1);
  restInverse_.assign(model.Objects.size(), kIdentity4);
  if (!animated_) return;
  std::unordered_map<const TASEGeomObject*, int32_t> nodeOfObject;
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].Kind == TNodeKind::Object && nodes[i].Object != nullptr)
      nodeOfObject.emplace(nodes[i].Object, static_cast<int32_t>(i));
  for (size_t i = 0; i < model.Objects.size(); ++i) {
    const auto found = nodeOfObject.find(model.Objects[i].Object);
    if (found == nodeOfObject.end()) continue;
    // Only an object that a track moves, its own or a parent's, is placed.
    bool moves = false;
    for (int32_t n = found->second, steps = 0;
         n >= 0 && !moves && steps <= static_cast<int32_t>(nodes.size());
         n = nodes[static_cast<size_t>(n)].Parent, ++steps)
      moves = nodes[static_cast<size_t>(n)].Animation != nullptr;
    if (!moves) continue;
    const TSceneNode& node = nodes[static_cast<size_t>(found->second)];
    const TMatrix4 rest = node.NodeTM != nullptr ? MatrixOfNodeTM(*node.NodeTM) : kIdentity4;
    if (!InvertAffine(rest, restInverse_[i])) continue;
    nodeOf_[i] = found->second;
  }
}

int64_t TModelMotion::FrameCount() const {
  if (scene_ == nullptr) return 1;
  return std::max<int64_t>(1, int64_t{scene_->LastFrame()} - scene_->FirstFrame() + 1);
}

double TModelMotion::TickOfFrame(double frame) const {
  if (scene_ == nullptr) return 0;
  const double last = static_cast<double>(FrameCount() - 1);
  const double held = std::isfinite(frame) ? std::clamp(frame, 0.0, last) : 0.0;
  return scene_->FirstTick() + held * scene_->TicksPerFrame();
}

void TModelMotion::PlaceAt(double tick, std::vector<TObjectPlacement>& out) const {
  out.assign(nodeOf_.size(), TObjectPlacement{});
  if (scene_ == nullptr || !animated_) return;
  scene_->WorldAll(tick, world_);
  for (size_t i = 0; i < nodeOf_.size(); ++i)
    if (nodeOf_[i] >= 0)
      out[i] = PlacementOf(Multiply(world_[static_cast<size_t>(nodeOf_[i])], restInverse_[i]));
}

std::vector<TBox> TModelMotion::BoxesOverTime() const {
  std::vector<TBox> boxes;
  if (model_ == nullptr) return boxes;
  boxes.reserve(model_->Objects.size());
  for (const TMeshObject& object : model_->Objects)
    boxes.push_back(object.Box);
  if (!animated_) return boxes;
  const int64_t last = FrameCount() - 1;
  std::array<std::vector<TObjectPlacement>, 3> times;
  PlaceAt(TickOfFrame(0), times[0]);
  PlaceAt(TickOfFrame(static_cast<double>(last / 2)), times[1]);
  PlaceAt(TickOfFrame(static_cast<double>(last)), times[2]);
  std::vector<uint8_t> used;
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (std::none_of(times.begin(), times.end(),
                     [&](const std::vector<TObjectPlacement>& at) { return at[i].Moved; }))
      continue;
    const TMeshObject& object = model_->Objects[i];
    if (object.Faces == 0 || object.Object->Mesh == nullptr) continue;
    // The corners framing takes in (see TMeshObject::Box), placed.
    const TASEMesh& mesh = *object.Object->Mesh;
    const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
    used.assign(vertices.size(), 0);
    for (const TASEFace& face : mesh.FaceList->Faces) {
      const auto a = static_cast<uint32_t>(face.A), b = static_cast<uint32_t>(face.B),
                 c = static_cast<uint32_t>(face.C);
      if (a < used.size() && b < used.size() && c < used.size()) used[a] = used[b] = used[c] = 1;
    }
    TBox box;
    for (const std::vector<TObjectPlacement>& at : times)
      for (size_t v = 0; v < vertices.size(); ++v) {
        if (used[v] && Finite(vertices[v]))
          AddMoved(box, at[i].Matrix, {vertices[v].X, vertices[v].Y, vertices[v].Z});
      }
    boxes[i] = box;
  }
  return boxes;
}

}  // namespace tessaly
