/*
 * Turns glTF primitives into one ASE mesh. ReadPrimitive reads a primitive's accessors and expands
 * its index list into plain triangles. TMeshBuilder::Add then takes each primitive in turn, places
 * its positions in world space and welds equal values through the hash maps in TWeld, so vertices,
 * texture vertices and colour vertices shared between primitives get one index each. Texture and
 * colour lists begin at the first primitive that has them, and the faces before that are padded.
 * Finish derives smoothing groups from the corner normals and moves the lists into a TASEMesh.
 */
#include "gltf_reader/gltf_mesh_build.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "gltf_reader/gltf_accessors.h"
#include "gltf_reader/smoothing_groups.h"

namespace tessaly::gltf_in {

namespace {

// Equal values, bit for bit (-0 as 0), share one entry of a list.
struct TKey {
  // The raw bits of three floats; texture vertices pass 0 as the third.
  std::array<uint32_t, 3> Bits;
  bool operator==(const TKey&) const = default;
};
// Mixes each 32-bit word in by xor and then multiply, the FNV-1a pattern applied to whole words
// rather than bytes.
struct TKeyHash {
  size_t operator()(const TKey& k) const {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t b : k.Bits) h = (h ^ b) * 1099511628211ull;
    return size_t(h);
  }
};
// Keys compare by bits rather than by value so that hashing and equality agree; -0 is folded into
// 0 first, since the two compare equal but differ in their sign bit.
TKey KeyOf(float x, float y, float z) {
  auto bits = [](float v) {
    if (v == 0) v = 0;  // -0 as 0
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return b;
  };
  return {{bits(x), bits(y), bits(z)}};
}

// Returns the index of `value` in `list` and appends it the first time its key is seen:
// try_emplace stores the would-be index list.size() only when the key is new. A key seen twice
// gives one entry and the same index both times.
template <class V>
int32_t Welded(std::unordered_map<TKey, int32_t, TKeyHash>& index, std::vector<V>& list,
               const TKey& key, const V& value) {
  auto [at, added] = index.try_emplace(key, int32_t(list.size()));
  if (added) list.push_back(value);
  return at->second;
}

// Gives the zero vector when the length is zero, NaN or infinite, so a degenerate triangle or a
// zero normal yields (0,0,0) rather than NaNs.
TASEVector3 Unit(const TVector3d& v) {
  const double length = Length(v);
  if (!(length > 0) || !std::isfinite(length)) return {0, 0, 0};
  return {float(v.X / length), float(v.Y / length), float(v.Z / length)};
}

}  // namespace

// The weld maps are kept apart from the lists they index and belong to one builder, so all
// primitives of a mesh weld into the same lists; map s of TVertices serves texture slot s.
struct TMeshBuilder::TWeld {
  std::unordered_map<TKey, int32_t, TKeyHash> Vertices;
  std::array<std::unordered_map<TKey, int32_t, TKeyHash>, 2> TVertices;
  std::unordered_map<TKey, int32_t, TKeyHash> CVertices;
};

// Reads the primitive's accessors into `out` and expands its indices into a flat triangle list;
// returns false when no triangle is left.
bool ReadPrimitive(const TContext& c, int m, int p, TPrimitive& out) {
  const tinygltf::Primitive& prim = c.Model.meshes[size_t(m)].primitives[size_t(p)];
  out.Where = "/meshes/" + std::to_string(m) + "/primitives/" + std::to_string(p);
  out.Material = prim.material;
  // Modes 4, 5 and 6 are triangles, strip and fan; modes 0 to 3 are points and lines.
  if (prim.mode < 4 || prim.mode > 6) {
    c.Warn(out.Where, prim.mode >= 0 && prim.mode <= 3
                          ? "points and lines are left out: ASE holds triangles only"
                          : "an unknown primitive mode " + std::to_string(prim.mode) + "; left out");
    return false;
  }
  // A Draco primitive that still names POSITION is read from its plain accessors; one without
  // POSITION has nothing to read.
  if (prim.extensions.count("KHR_draco_mesh_compression") != 0 &&
      prim.attributes.count("POSITION") == 0) {
    c.Warn(out.Where, "compressed with KHR_draco_mesh_compression, which is not decoded; left out");
    return false;
  }
  auto attribute = [&](const char* name) {
    auto it = prim.attributes.find(name);
    return it == prim.attributes.end() ? -1 : it->second;
  };
  std::string why;
  int components = 0;
  if (attribute("POSITION") < 0) {
    c.Warn(out.Where, "no POSITION; left out");
    return false;
  }
  if (!ReadFloatAccessor(c.Model, attribute("POSITION"), {TINYGLTF_TYPE_VEC3}, out.Positions,
                         components, why)) {
    c.Warn(out.Where, "POSITION: " + why + "; left out");
    return false;
  }
  const size_t vertexCount = out.Positions.size() / 3;
  // Reads an attribute that may be missing. A failed read, or a count other than the vertex count,
  // empties `values` so that the primitive still comes through without it. `why` is cleared after
  // each attribute so that one reason does not carry into the next.
  auto optional = [&](const char* name, std::vector<int> types, std::vector<float>& values,
                      int& got) {
    const int index = attribute(name);
    if (index < 0) return;
    if (!ReadFloatAccessor(c.Model, index, std::move(types), values, got, why) ||
        values.size() / size_t(got) != vertexCount) {
      if (why.empty()) why = "its count is not the vertex count";
      c.Warn(out.Where, std::string(name) + ": " + why + "; left out");
      values.clear();
    }
    why.clear();
  };
  int got = 0;
  optional("NORMAL", {TINYGLTF_TYPE_VEC3}, out.Normals, got);
  optional("TEXCOORD_0", {TINYGLTF_TYPE_VEC2}, out.TexCoords[0], got);
  optional("TEXCOORD_1", {TINYGLTF_TYPE_VEC2}, out.TexCoords[1], got);
  // The colour's component count, 3 or 4, lands in ColorComponents, which colourVertex then uses
  // as its stride.
  optional("COLOR_0", {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4}, out.Colors, out.ColorComponents);
  if (out.Colors.empty()) out.ColorComponents = 0;

  std::vector<uint32_t> indices;
  if (prim.indices >= 0) {
    if (!ReadIndexAccessor(c.Model, prim.indices, indices, why)) {
      c.Warn(out.Where, "indices: " + why + "; left out");
      return false;
    }
  } else {
    // Without indices the vertices are taken in order: 0, 1, 2 and so on.
    indices.resize(vertexCount);
    for (size_t i = 0; i < vertexCount; ++i) indices[i] = uint32_t(i);
  }
  size_t outside = 0;
  // Drops and counts a triangle with an index past the vertex count. Degenerate triangles (two
  // equal indices) are dropped only for strips and fans, where they serve as joins; plain lists
  // keep them.
  auto triangle = [&](uint32_t a, uint32_t b, uint32_t d, bool dropDegenerate) {
    if (a >= vertexCount || b >= vertexCount || d >= vertexCount) {
      ++outside;
      return;
    }
    if (dropDegenerate && (a == b || b == d || a == d)) return;
    out.Triangles.insert(out.Triangles.end(), {a, b, d});
  };
  const size_t n = indices.size();
  if (prim.mode == TINYGLTF_MODE_TRIANGLES) {
    // A trailing one or two indices that do not make a whole triangle are ignored.
    for (size_t i = 0; i + 2 < n; i += 3) triangle(indices[i], indices[i + 1], indices[i + 2], false);
  } else if (prim.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
    // Every second triangle of a strip turns the other way round.
    for (size_t i = 0; i + 2 < n; ++i) {
      // Indices 0 1 2 3 give (0,1,2) and then (2,1,3), so both triangles have the same winding.
      if (i % 2 == 0)
        triangle(indices[i], indices[i + 1], indices[i + 2], true);
      else
        triangle(indices[i + 1], indices[i], indices[i + 2], true);
    }
  } else {
    // Each triangle takes two neighbours and the first index: 0 1 2 3 gives (1,2,0) and (2,3,0).
    for (size_t i = 1; i + 1 < n; ++i) triangle(indices[i], indices[i + 1], indices[0], true);
  }
  if (outside != 0)
    c.Warn(out.Where, std::to_string(outside) +
                          " triangle(s) with an index outside the vertex count left out");
  // A primitive whose triangles were all dropped counts as unreadable.
  return !out.Triangles.empty();
}

// InvertAffine writes into normalInverse_ while hasNormalInverse_ is initialised. This works
// because normalInverse_ is declared, and so constructed, before hasNormalInverse_. A negative
// determinant of the 3x3 part means the matrix mirrors.
TMeshBuilder::TMeshBuilder(const TContext& c, const TMatrix4& world, std::string where)
    : c_(c),
      world_(world),
      hasNormalInverse_(InvertAffine(world, normalInverse_)),
      mirrored_(Determinant3(world) < 0),
      where_(std::move(where)),
      weld_(std::make_shared<TWeld>()) {}

// Maps each local vertex to its welded index, or -1 when its world position is not finite. It then
// writes one face per triangle, with three corner normals and the texture and colour indices of
// every list this builder has begun.
void TMeshBuilder::Add(const TPrimitive& p, int32_t materialId, bool swapSets,
                       const std::optional<TUvTransform>& bake) {
  const size_t vertexCount = p.Positions.size() / 3;
  std::vector<int32_t> vertex(vertexCount, -1);
  std::vector<TASEVector3> normal(vertexCount);
  for (size_t v = 0; v < vertexCount; ++v) {
    const TVector3d w =
        TransformPoint(world_, {p.Positions[3 * v], p.Positions[3 * v + 1], p.Positions[3 * v + 2]});
    const TASEVector3 position{float(w.X), float(w.Y), float(w.Z)};
    if (!std::isfinite(position.X) || !std::isfinite(position.Y) || !std::isfinite(position.Z))
      continue;  // its faces are left out
    vertex[v] = Welded(weld_->Vertices, vertices_, KeyOf(position.X, position.Y, position.Z), position);
    // Normals go through NormalThrough with the inverse of the world matrix and are made unit
    // length; when the matrix has no inverse they stay zero.
    if (!p.Normals.empty() && hasNormalInverse_)
      normal[v] = Unit(NormalThrough(
          normalInverse_, {p.Normals[3 * v], p.Normals[3 * v + 1], p.Normals[3 * v + 2]}));
  }
  std::array<const std::vector<float>*, 2> sets{&p.TexCoords[0], &p.TexCoords[1]};
  if (swapSets) std::swap(sets[0], sets[1]);
  // A list begins at the first primitive that has it; faces already written get default indices,
  // so tfaces_[s] keeps one entry per face.
  for (size_t s = 0; s < 2; ++s)
    if (!sets[s]->empty() && !hasSet_[s]) {
      hasSet_[s] = true;
      tfaces_[s].resize(faces_.size());  // earlier faces read (0, 0)
    }
  if (!p.Colors.empty() && !hasColors_) {
    hasColors_ = true;
    cfaces_.resize(faces_.size());
  }
  // Gives the texture vertex of local vertex v in slot s; a primitive without this set gives u = t
  // = 0, stored as (0, 1) after the flip. The bake applies to slot 0 only, which after swapSets is
  // the set the base colour texture reads.
  auto texVertex = [&](size_t s, uint32_t v) -> int32_t {
    const std::vector<float>& uv = *sets[s];
    double u = uv.empty() ? 0 : uv[2 * v], t = uv.empty() ? 0 : uv[2 * v + 1];
    if (bake && s == 0) {
      const TUvTransform& m = *bake;
      const double u2 = m[0] * u + m[1] * t + m[2], t2 = m[3] * u + m[4] * t + m[5];
      u = u2;
      t = t2;
    }
    // glTF's images start at the top, ASE's at the bottom.
    TASEVector3 value{float(u), float(1 - t), 0};
    // Non-finite coordinates become 0, so both the key and the written value stay finite.
    if (!std::isfinite(value.X)) value.X = 0;
    if (!std::isfinite(value.Y)) value.Y = 0;
    return Welded(weld_->TVertices[s], tverts_[s], KeyOf(value.X, value.Y, 0), value);
  };
  // A primitive without colours gives black with zero alpha, welded like any other value.
  auto colourVertex = [&](uint32_t v) -> int32_t {
    TASEColor value{0, 0, 0, 0};
    if (!p.Colors.empty()) {
      const float* rgb = &p.Colors[size_t(p.ColorComponents) * v];
      value = {LinearToDisplay(rgb[0]), LinearToDisplay(rgb[1]), LinearToDisplay(rgb[2]), 0};
    }
    return Welded(weld_->CVertices, cverts_, KeyOf(value.R, value.G, value.B), value);
  };

  for (size_t t = 0; t + 2 < p.Triangles.size(); t += 3) {
    std::array<uint32_t, 3> corner{p.Triangles[t], p.Triangles[t + 1], p.Triangles[t + 2]};
    // Front faces are counter-clockwise in the mesh's own frame; a mirroring
    // matrix turns them clockwise in the world, where ASE's are
    // counter-clockwise.
    if (mirrored_) std::swap(corner[1], corner[2]);
    // A face with a non-finite corner is counted for Finish's warning and written nowhere, so
    // faces_, cornerNormals_ and the texture and colour face lists stay in step.
    if (vertex[corner[0]] < 0 || vertex[corner[1]] < 0 || vertex[corner[2]] < 0) {
      ++leftOut_;
      continue;
    }
    TASEFace face;
    face.A = vertex[corner[0]];
    face.B = vertex[corner[1]];
    face.C = vertex[corner[2]];
    face.AB = face.BC = face.CA = true;
    face.MaterialID = materialId;
    faces_.push_back(face);
    const TASEVector3 &a = vertices_[size_t(face.A)], &b = vertices_[size_t(face.B)],
                      &d = vertices_[size_t(face.C)];
    // The face normal comes from the welded world positions and is used for every corner when the
    // primitive has no normals.
    const TASEVector3 flat = Unit(Cross(ToVector3d(b) - ToVector3d(a), ToVector3d(d) - ToVector3d(a)));
    for (uint32_t v : corner) cornerNormals_.push_back(p.Normals.empty() ? flat : normal[v]);
    for (size_t s = 0; s < 2; ++s)
      if (hasSet_[s])
        tfaces_[s].push_back({texVertex(s, corner[0]), texVertex(s, corner[1]), texVertex(s, corner[2])});
    if (hasColors_) cfaces_.push_back({colourVertex(corner[0]), colourVertex(corner[1]), colourVertex(corner[2])});
  }
}

// Moves the vertex, face and colour lists out, so a second call would find them moved-from.
std::unique_ptr<TASEMesh> TMeshBuilder::Finish() {
  if (leftOut_ != 0)
    c_.Warn(where_, std::to_string(leftOut_) +
                        " face(s) with a corner that is not finite (NaN or infinite) left out");
  auto mesh = std::make_unique<TASEMesh>();
  // Faces that began before a later primitive brought texture coordinates or
  // colours read the zero entry, which the lists then need.
  for (size_t s = 0; s < 2; ++s)
    if (hasSet_[s] && tverts_[s].empty()) tverts_[s].push_back({0, 1, 0});
  if (hasColors_ && cverts_.empty()) cverts_.push_back({0, 0, 0, 0});

  // Groups come one per face, in faces_ order; TooMany flags a mesh that needed more groups than
  // 32 bits hold.
  const TSmoothingResult smoothing =
      SmoothingGroupsFromNormals(faces_, vertices_.size(), cornerNormals_);
  if (smoothing.TooMany)
    c_.Warn(where_, "more smoothing groups are needed than ASE's 32: some hard edges come out soft");
  auto normals = std::make_unique<TASEMeshNormals>();
  normals->VertexNormals.assign(vertices_.size(), {0, 0, 0});
  for (size_t f = 0; f < faces_.size(); ++f) {
    TASEFace& face = faces_[f];
    face.SmoothingGroups = smoothing.Groups[f];
    // Smoothing is the lowest group's number counted from 1: groups 0b1000 give countr_zero 3, and
    // so 4. A face with no group gets 0.
    face.Smoothing = face.SmoothingGroups == 0 ? 0 : std::countr_zero(face.SmoothingGroups) + 1;
    const TASEVector3 &a = vertices_[size_t(face.A)], &b = vertices_[size_t(face.B)],
                      &d = vertices_[size_t(face.C)];
    normals->FaceNormals.push_back(
        Unit(Cross(ToVector3d(b) - ToVector3d(a), ToVector3d(d) - ToVector3d(a))));
    // One normal per vertex is what the document keeps: a corner's own.
    const int32_t corners[3] = {face.A, face.B, face.C};
    // A vertex shared by several faces keeps the corner normal of the last face that uses it.
    for (int k = 0; k < 3; ++k) normals->VertexNormals[size_t(corners[k])] = cornerNormals_[3 * f + size_t(k)];
  }

  mesh->NumVertex = int32_t(vertices_.size());
  mesh->NumFaces = int32_t(faces_.size());
  mesh->VertexList = std::make_unique<TASEMeshVertexList>();
  mesh->VertexList->Vertices = std::move(vertices_);
  mesh->FaceList = std::make_unique<TASEMeshFaceList>();
  mesh->FaceList->Faces = std::move(faces_);
  mesh->Normals = std::move(normals);
  // Slot 0 stays empty: set 0 goes to channel 1 and set 1 to channel 2, so the size is the highest
  // channel plus one.
  mesh->MapChannels.resize(hasSet_[1] ? 3 : hasSet_[0] ? 2 : 0);
  for (size_t s = 0; s < 2; ++s) {
    if (!hasSet_[s]) continue;
    auto channel = std::make_unique<TASEMapChannel>();
    channel->TVertexList = std::make_unique<TASEMeshTVertexList>();
    channel->TVertexList->TVertices = tverts_[s];
    channel->TFaceList = std::make_unique<TASEMeshTFaceList>();
    channel->TFaceList->TFaces = tfaces_[s];
    // Channel 1 is also written as the mesh's own texture lists; these are copies, because the
    // channel keeps its own.
    if (s == 0) {
      mesh->NumTVertex = int32_t(tverts_[s].size());
      mesh->TVertexList = std::make_unique<TASEMeshTVertexList>(*channel->TVertexList);
      mesh->TFaceList = std::make_unique<TASEMeshTFaceList>(*channel->TFaceList);
    }
    mesh->MapChannels[s + 1] = std::move(channel);
  }
  if (hasColors_) {
    mesh->NumCVertex = int32_t(cverts_.size());
    mesh->CVertexList = std::make_unique<TASEMeshCVertexList>();
    mesh->CVertexList->CVertices = std::move(cverts_);
    mesh->CFaceList = std::make_unique<TASEMeshCFaceList>();
    mesh->CFaceList->CFaces = std::move(cfaces_);
  }
  return mesh;
}

}  // namespace tessaly::gltf_in
