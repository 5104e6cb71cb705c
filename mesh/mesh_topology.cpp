#include "mesh/mesh_topology.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "mesh/mesh_geometry.h"
#include "transform/transform.h"

namespace tessaly {

namespace {

// Union-find over the vertex numbers.
class TPieces {
 public:
  explicit TPieces(size_t count) : parent_(count) {
    std::iota(parent_.begin(), parent_.end(), uint32_t{0});
  }
  uint32_t Root(uint32_t v) {
    while (parent_[v] != v)
      v = parent_[v] = parent_[parent_[v]];
    return v;
  }
  void Join(uint32_t a, uint32_t b) { parent_[Root(a)] = Root(b); }

 private:
  std::vector<uint32_t> parent_;
};

}  // namespace

bool EnclosesOutward(const TASEMesh& mesh) {
  if (!mesh.VertexList || !mesh.FaceList) return false;
  const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
  const std::vector<TASEFace>& faces = mesh.FaceList->Faces;
  std::vector<char> drawn(faces.size());
  std::vector<uint32_t> used;
  {
    std::vector<char> isUsed(vertices.size());
    for (size_t f = 0; f < faces.size(); ++f) {
      if (!DrawableFace(mesh, faces[f])) continue;
      drawn[f] = 1;
      for (int32_t v : {faces[f].A, faces[f].B, faces[f].C})
        if (!isUsed[size_t(v)]) isUsed[size_t(v)] = 1, used.push_back(uint32_t(v));
    }
  }
  if (used.empty()) return false;
  // One number for each point: exporters may repeat a point under several
  // numbers (at a pole, along a seam), which is still one surface. An open
  // hash table of the vertex numbers, by their coordinates.
  auto bits = [](float value) {
    uint32_t word;
    const float positive = value == 0 ? 0.0f : value;  // -0 is 0
    std::memcpy(&word, &positive, sizeof word);
    return uint64_t{word};
  };
  auto same = [&](uint32_t a, uint32_t b) {
    const TASEVector3 &p = vertices[a], &q = vertices[b];
    return p.X == q.X && p.Y == q.Y && p.Z == q.Z;
  };
  size_t slots = 16;
  while (slots < 2 * used.size())
    slots *= 2;
  std::vector<uint32_t> table(slots, UINT32_MAX);  // indices into `used`
  std::vector<uint32_t> point(vertices.size());
  uint32_t points = 0;
  for (size_t i = 0; i < used.size(); ++i) {
    const TASEVector3& p = vertices[used[i]];
    size_t slot = size_t((bits(p.X) * 0x9E3779B97F4A7C15ull) ^ (bits(p.Y) * 0xC2B2AE3D27D4EB4Full) ^
                         (bits(p.Z) * 0x165667B19E3779F9ull)) &
                  (slots - 1);
    while (table[slot] != UINT32_MAX && !same(used[table[slot]], used[i]))
      slot = (slot + 1) & (slots - 1);
    if (table[slot] == UINT32_MAX) {
      table[slot] = uint32_t(i);
      point[used[i]] = points++;
    } else {
      point[used[i]] = point[used[table[slot]]];
    }
  }

  // The directed edges of the drawn faces, by the point they leave from.
  std::vector<uint32_t> start(points + 1, 0);
  for (size_t f = 0; f < faces.size(); ++f)
    if (drawn[f])
      for (int32_t v : {faces[f].A, faces[f].B, faces[f].C})
        ++start[point[size_t(v)] + 1];
  for (uint32_t p = 0; p < points; ++p)
    start[p + 1] += start[p];
  std::vector<uint32_t> next(start[points]);
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  TPieces pieces(points);
  for (size_t f = 0; f < faces.size(); ++f) {
    if (!drawn[f]) continue;
    const uint32_t c[3] = {point[size_t(faces[f].A)], point[size_t(faces[f].B)],
                           point[size_t(faces[f].C)]};
    for (int k = 0; k < 3; ++k)
      next[fill[c[k]]++] = c[(k + 1) % 3];
    pieces.Join(c[0], c[1]);
    pieces.Join(c[0], c[2]);
  }
  for (uint32_t p = 0; p < points; ++p)
    std::sort(next.begin() + start[p], next.begin() + start[p + 1]);
  // Every edge run along once each way: a -> b once, and b -> a once.
  for (uint32_t a = 0; a < points; ++a)
    for (uint32_t e = start[a]; e < start[a + 1]; ++e) {
      if (e + 1 < start[a + 1] && next[e + 1] == next[e]) return false;
      const uint32_t b = next[e];
      if (!std::binary_search(next.begin() + start[b], next.begin() + start[b + 1], a))
        return false;
    }

  // Six times the volume of each connected piece: the sum over its faces of
  // the tetrahedra from one point of the mesh (near the faces, so that
  // large coordinates keep their precision).
  const TASEVector3& o = vertices[used.front()];
  auto relative = [&](int32_t v) {
    const TASEVector3& p = vertices[size_t(v)];
    return ToVector3d(p) - ToVector3d(o);
  };
  std::vector<double> volume(points, 0.0);
  for (size_t f = 0; f < faces.size(); ++f) {
    if (!drawn[f]) continue;
    const auto a = relative(faces[f].A), b = relative(faces[f].B), c = relative(faces[f].C);
    volume[pieces.Root(point[size_t(faces[f].A)])] += Dot(a, Cross(b, c));
  }
  for (uint32_t p = 0; p < points; ++p)
    if (pieces.Root(p) == p && !(volume[p] > 0)) return false;
  return true;
}

}  // namespace tessaly
