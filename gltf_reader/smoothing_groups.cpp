#include "gltf_reader/smoothing_groups.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace tessaly {

namespace {

// Normals closer than a quarter of a degree count as the same.
constexpr double kSameNormal = 0.99999;

bool SameNormal(const TASEVector3& a, const TASEVector3& b) {
  return double(a.X) * b.X + double(a.Y) * b.Y + double(a.Z) * b.Z >= kSameNormal;
}

struct TUnion {
  std::vector<uint32_t> Parent;
  explicit TUnion(size_t n) : Parent(n) { std::iota(Parent.begin(), Parent.end(), 0u); }
  uint32_t Find(uint32_t x) {
    while (Parent[x] != x) x = Parent[x] = Parent[Parent[x]];
    return x;
  }
  void Join(uint32_t a, uint32_t b) {
    a = Find(a);
    b = Find(b);
    if (a != b) Parent[std::max(a, b)] = std::min(a, b);
  }
};

}  // namespace

TSmoothingResult SmoothingGroupsFromNormals(const std::vector<TASEFace>& faces,
                                            size_t vertexCount,
                                            const std::vector<TASEVector3>& cornerNormals) {
  TSmoothingResult result;
  const size_t n = faces.size();
  result.Groups.assign(n, 0);
  if (cornerNormals.size() < 3 * n) return result;
  auto corners = [&](size_t f) {
    return std::array<int32_t, 3>{faces[f].A, faces[f].B, faces[f].C};
  };
  auto inRange = [&](int32_t v) { return v >= 0 && size_t(v) < vertexCount; };

  // Every edge side: its two vertices (the lower first) as a key, its face
  // and the corners it meets there. Sorted by key (and face, so that the
  // order is the file's), sides of one edge come together; each is joined
  // to those before it when both ends agree.
  struct TEdgeSide {
    uint64_t Key;
    uint32_t Face;
    uint8_t CornerFrom, CornerTo;
  };
  std::vector<TEdgeSide> sides;
  sides.reserve(n * 3);
  for (size_t f = 0; f < n; ++f) {
    const auto v = corners(f);
    if (!inRange(v[0]) || !inRange(v[1]) || !inRange(v[2])) continue;
    for (uint8_t k = 0; k < 3; ++k) {
      const uint8_t k2 = uint8_t((k + 1) % 3);
      int32_t a = v[k], b = v[k2];
      if (a == b) continue;
      uint8_t ca = k, cb = k2;
      if (a > b) {
        std::swap(a, b);
        std::swap(ca, cb);
      }
      sides.push_back({(uint64_t(uint32_t(a)) << 32) | uint32_t(b), uint32_t(f), ca, cb});
    }
  }
  std::sort(sides.begin(), sides.end(), [](const TEdgeSide& x, const TEdgeSide& y) {
    return x.Key != y.Key ? x.Key < y.Key : x.Face < y.Face;
  });
  TUnion regions(n);
  std::vector<uint8_t> smoothNeighbour(n, 0);
  for (size_t first = 0; first < sides.size();) {
    size_t end = first + 1;
    while (end < sides.size() && sides[end].Key == sides[first].Key) ++end;
    // An edge that more than a few faces share is taken at its first few,
    // so that no file makes this quadratic.
    const size_t last = std::min(end, first + 8);
    for (size_t i = first + 1; i < last; ++i)
      for (size_t j = first; j < i; ++j) {
        const TEdgeSide &x = sides[i], &y = sides[j];
        if (SameNormal(cornerNormals[3 * x.Face + x.CornerFrom], cornerNormals[3 * y.Face + y.CornerFrom]) &&
            SameNormal(cornerNormals[3 * x.Face + x.CornerTo], cornerNormals[3 * y.Face + y.CornerTo])) {
          regions.Join(x.Face, y.Face);
          smoothNeighbour[x.Face] = smoothNeighbour[y.Face] = 1;
        }
      }
    first = end;
  }

  // One colour per region, in the order of each region's first face; a
  // vertex remembers the colours of the regions that touch it.
  std::vector<uint32_t> vertexColours(vertexCount, 0);
  std::vector<int> regionColour(n, -1);
  std::vector<std::vector<uint32_t>> members(n);
  for (size_t f = 0; f < n; ++f)
    if (smoothNeighbour[f]) members[regions.Find(uint32_t(f))].push_back(uint32_t(f));
  for (size_t r = 0; r < n; ++r) {
    if (members[r].empty()) continue;
    uint32_t taken = 0;
    for (uint32_t f : members[r])
      for (int32_t v : corners(f))
        if (inRange(v)) taken |= vertexColours[size_t(v)];
    int colour = 0;
    while (colour < 32 && (taken >> colour & 1u) != 0) ++colour;
    if (colour == 32) {
      result.TooMany = true;
      colour = int(r % 32);
    }
    const uint32_t bit = 1u << colour;
    for (uint32_t f : members[r]) {
      result.Groups[f] = bit;
      for (int32_t v : corners(f))
        if (inRange(v)) vertexColours[size_t(v)] |= bit;
    }
  }
  return result;
}

}  // namespace tessaly
