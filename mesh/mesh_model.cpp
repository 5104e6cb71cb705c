#include "mesh/mesh_model.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "mesh/mesh_geometry.h"

namespace tessaly {

namespace {

void Append(std::vector<float>& to, const TASEVector3& v) {
  to.push_back(v.X);
  to.push_back(v.Y);
  to.push_back(v.Z);
}

// Finds the corners already stored for a vertex of the mesh, so that faces
// meeting there with the same normal, texture coordinates and colour share
// one. Every batch of the mesh goes through one instance: a corner is shared
// only within its batch.
class TCornerSharing {
 public:
  explicit TCornerSharing(size_t vertexCount) : head_(vertexCount, kNone) {}

  // The index of the corner of `vertex` with this normal, texture
  // coordinates (2 floats, nullptr for none), colour (3 floats, nullptr for
  // none) and further channels' coordinates (2 floats for each of the
  // arrays' MoreTexCoords) in `arrays`, added when there is none yet.
  uint32_t Add(TCornerArrays& arrays, uint32_t batch, size_t vertex, const TASEVector3& position,
               const TASEVector3& normal, const float* uv, const float* color, const float* more) {
    const size_t channels = arrays.MoreTexCoords.size();
    // Only the latest few corners of a vertex are compared, so that no
    // vertex costs more than a bounded amount of work; a corner not found
    // among them is stored again.
    int looked = 0;
    for (uint32_t e = head_[vertex]; e != kNone && looked < 16; e = entries_[e].Next, ++looked) {
      const TEntry& entry = entries_[e];
      if (entry.Batch != batch) continue;
      const float* n = &arrays.Normals[size_t(entry.Index) * 3];
      if (n[0] != normal.X || n[1] != normal.Y || n[2] != normal.Z) continue;
      if (uv != nullptr) {
        const float* t = &arrays.TexCoords[size_t(entry.Index) * 2];
        if (t[0] != uv[0] || t[1] != uv[1]) continue;
      }
      if (color != nullptr) {
        const float* c = &arrays.Colors[size_t(entry.Index) * 3];
        if (c[0] != color[0] || c[1] != color[1] || c[2] != color[2]) continue;
      }
      bool same = true;
      for (size_t m = 0; m < channels && same; ++m) {
        const float* t = &arrays.MoreTexCoords[m][size_t(entry.Index) * 2];
        same = t[0] == more[2 * m] && t[1] == more[2 * m + 1];
      }
      if (!same) continue;
      return entry.Index;
    }
    const auto index = static_cast<uint32_t>(arrays.CornerCount());
    Append(arrays.Positions, position);
    Append(arrays.Normals, normal);
    if (uv != nullptr) arrays.TexCoords.insert(arrays.TexCoords.end(), uv, uv + 2);
    if (color != nullptr) arrays.Colors.insert(arrays.Colors.end(), color, color + 3);
    for (size_t m = 0; m < channels; ++m)
      arrays.MoreTexCoords[m].insert(arrays.MoreTexCoords[m].end(), more + 2 * m, more + 2 * m + 2);
    entries_.push_back({batch, index, head_[vertex]});
    head_[vertex] = static_cast<uint32_t>(entries_.size() - 1);
    return index;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct TEntry {
    uint32_t Batch;
    uint32_t Index;
    uint32_t Next;
  };
  std::vector<uint32_t> head_;
  std::vector<TEntry> entries_;
};

// The faces framing takes in and the box of their corners. One pass over
// the faces marks the corners, one pass over the vertices takes their box;
// `used` is scratch space kept between meshes so that it is allocated once.
void Measure(const TASEMesh& mesh, TMeshObject& object, std::vector<uint8_t>& used) {
  if (mesh.VertexList == nullptr || mesh.FaceList == nullptr) return;
  const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
  const size_t count = vertices.size();
  if (count == 0) return;
  used.assign(count, 0);
  for (const TASEFace& face : mesh.FaceList->Faces) {
    // Unsigned comparison: negative indices become large and fail too.
    const auto a = static_cast<uint32_t>(face.A);
    const auto b = static_cast<uint32_t>(face.B);
    const auto c = static_cast<uint32_t>(face.C);
    if (a >= count || b >= count || c >= count) continue;
    used[a] = used[b] = used[c] = 1;
    ++object.Faces;
  }
  if (object.Faces == 0) return;
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  TASEVector3 min{kInfinity, kInfinity, kInfinity}, max{-kInfinity, -kInfinity, -kInfinity};
  for (size_t i = 0; i < count; ++i) {
    if (!used[i]) continue;
    const TASEVector3& v = vertices[i];
    if (!std::isfinite(v.X) || !std::isfinite(v.Y) || !std::isfinite(v.Z)) continue;
    min = {std::min(min.X, v.X), std::min(min.Y, v.Y), std::min(min.Z, v.Z)};
    max = {std::max(max.X, v.X), std::max(max.Y, v.Y), std::max(max.Z, v.Z)};
  }
  if (min.X > max.X) return;  // no corner is finite
  object.Box.Add(min);
  object.Box.Add(max);
}

// The texture coordinates of one corner.
std::array<float, 2> TexCoord(const std::vector<TASEVector3>& texVertices, int32_t index,
                              const TASEMap* map) {
  const TASEVector3 uvw = ElementAt(texVertices, index);
  std::array<float, 2> uv{FiniteOrZero(uvw.X), FiniteOrZero(uvw.Y)};
  if (map != nullptr) {
    uv = MapTexCoord(*map, uv[0], uv[1]);
    uv = {FiniteOrZero(uv[0]), FiniteOrZero(uv[1])};
  }
  return uv;
}

// What building one object's batches carries from one step to the next.
// The steps that need no callback can run on any thread; the one that asks
// the callbacks runs on the caller's, in the objects' order.
struct TBatchPlan {
  std::vector<TASEVector3> Smooth, Flat;  // corner normals
  std::vector<int64_t> FaceBatch;         // per face: its batch, -1 when not drawn
  std::vector<size_t> FaceCount;          // per batch
  std::vector<uint8_t> TexCoords;         // per batch: whether it gets coordinates
  std::vector<const TASEMap*> Moves;      // per batch: the map moving them, or nullptr
};

bool HasColors(const TASEMesh& mesh, const TMeshOptions& options) {
  return options.Colors && mesh.CFaceList != nullptr && mesh.CVertexList != nullptr &&
         !mesh.CFaceList->CFaces.empty();
}

// Step 1: the corner normals, and each drawable face's batch.
void SortFaces(const TASEMesh& mesh, const TMeshOptions& options, TMeshObject& object,
               TBatchPlan& plan) {
  if (mesh.FaceList == nullptr || mesh.VertexList == nullptr) return;
  const std::vector<TASEFace>& faces = mesh.FaceList->Faces;
  std::vector<uint8_t> drawable;
  CornerNormals(mesh, &plan.Smooth, options.FlatNormals ? &plan.Flat : nullptr, &drawable);
  // The batch of a material: looked for among the first few batches, which
  // is all most objects have, then in a map.
  constexpr size_t kFewBatches = 16;
  std::unordered_map<const TASEMaterial*, size_t> batchOf;
  auto batchFor = [&](const TASEMaterial* material) {
    const size_t few = std::min(object.Batches.size(), kFewBatches);
    for (size_t b = 0; b < few; ++b)
      if (object.Batches[b].Material == material) return b;
    if (object.Batches.size() > kFewBatches)
      if (const auto at = batchOf.find(material); at != batchOf.end()) return at->second;
    const size_t added = object.Batches.size();
    object.Batches.emplace_back().Material = material;
    plan.FaceCount.push_back(0);
    if (added >= kFewBatches) batchOf.emplace(material, added);
    return added;
  };
  plan.FaceBatch.assign(faces.size(), -1);
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!drawable[i]) continue;
    const size_t b = batchFor(FaceMaterial(object.Material, faces[i].MaterialID));
    plan.FaceBatch[i] = static_cast<int64_t>(b);
    ++plan.FaceCount[b];
  }
}

// Step 2, on the caller's thread: each batch's map, and the callbacks'
// answers for it.
void AskCallbacks(const TASEMesh& mesh, const TMeshOptions& options, TMeshObject& object,
                  TBatchPlan& plan) {
  const bool hasTexCoords =
      options.TexCoords != TTexCoordMode::None && MapChannel(mesh, 1).Usable();
  plan.TexCoords.assign(object.Batches.size(), 0);
  plan.Moves.assign(object.Batches.size(), nullptr);
  for (size_t b = 0; b < object.Batches.size(); ++b) {
    TMeshBatch& batch = object.Batches[b];
    const TASEMap* map =
        batch.Material != nullptr ? batch.Material->Maps[kMapDiffuse].get() : nullptr;
    if (map != nullptr && !map->Bitmap.empty()) batch.Map = map;
    if (!hasTexCoords) continue;
    plan.TexCoords[b] = options.TexCoordsFor ? options.TexCoordsFor(batch.Material, batch.Map)
                                             : batch.Map != nullptr;
    if (options.TexCoords == TTexCoordMode::Mapped ||
        (batch.Map != nullptr && options.MappedFor && options.MappedFor(*batch.Map)))
      plan.Moves[b] = batch.Map;
  }
}

// Step 3: the corner arrays.
void FillBatches(const TASEMesh& mesh, const TMeshOptions& options, TMeshObject& object,
                 TBatchPlan& plan) {
  if (object.Batches.empty()) return;
  const std::vector<TASEFace>& faces = mesh.FaceList->Faces;
  const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
  const TMapChannel channel1 = MapChannel(mesh, 1);
  const bool hasColors = HasColors(mesh, options);
  std::vector<TMapChannel> more;
  if (options.MoreChannels)
    for (size_t c = 2; c < MapChannelEnd(mesh); ++c)
      if (const TMapChannel channel = MapChannel(mesh, c); channel.Usable()) {
        object.MoreChannels.push_back(c);
        more.push_back(channel);
      }
  for (size_t b = 0; b < object.Batches.size(); ++b) {
    TMeshBatch& batch = object.Batches[b];
    batch.Smooth.Indices.reserve(plan.FaceCount[b] * 3);
    batch.Smooth.MoreTexCoords.resize(more.size());
    if (options.FlatNormals) {
      batch.Flat.Indices.reserve(plan.FaceCount[b] * 3);
      batch.Flat.MoreTexCoords.resize(more.size());
    }
    if (options.SourceFaces) batch.SourceFaces.reserve(plan.FaceCount[b]);
  }

  const std::vector<TASEFaceIndices>* texFaces =
      channel1.Usable() ? &channel1.Faces->TFaces : nullptr;
  const std::vector<TASEVector3>* texVertices =
      channel1.Usable() ? &channel1.Vertices->TVertices : nullptr;
  const std::vector<TASEFaceIndices>* colorFaces = hasColors ? &mesh.CFaceList->CFaces : nullptr;
  const std::vector<TASEColor>* colorVertices = hasColors ? &mesh.CVertexList->CVertices : nullptr;
  TCornerSharing smoothSharing(vertices.size());
  TCornerSharing flatSharing(options.FlatNormals ? vertices.size() : 0);
  constexpr TASEFaceIndices kNoFace{-1, -1, -1};
  // The further channels' coordinates of the face's three corners: 2 floats
  // per channel for each corner.
  std::vector<float> moreUV(3 * 2 * more.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    if (plan.FaceBatch[i] < 0) continue;
    const auto b = static_cast<size_t>(plan.FaceBatch[i]);
    TMeshBatch& batch = object.Batches[b];
    const int32_t at[3] = {faces[i].A, faces[i].B, faces[i].C};
    std::array<std::array<float, 2>, 3> uv{};
    if (plan.TexCoords[b]) {
      const TASEFaceIndices t = i < texFaces->size() ? (*texFaces)[i] : kNoFace;
      const TASEMap* map = plan.Moves[b];
      uv = {TexCoord(*texVertices, t.A, map), TexCoord(*texVertices, t.B, map),
            TexCoord(*texVertices, t.C, map)};
    }
    std::array<std::array<float, 3>, 3> color{};
    if (hasColors) {
      const TASEFaceIndices c = i < colorFaces->size() ? (*colorFaces)[i] : kNoFace;
      const int32_t cat[3] = {c.A, c.B, c.C};
      for (size_t k = 0; k < 3; ++k) {
        const TASEColor rgb = ElementAt(*colorVertices, cat[k]);
        color[k] = {FiniteOrZero(rgb.R), FiniteOrZero(rgb.G), FiniteOrZero(rgb.B)};
      }
    }
    for (size_t m = 0; m < more.size(); ++m) {
      const std::vector<TASEFaceIndices>& mFaces = more[m].Faces->TFaces;
      const TASEFaceIndices t = i < mFaces.size() ? mFaces[i] : kNoFace;
      const int32_t tat[3] = {t.A, t.B, t.C};
      for (size_t k = 0; k < 3; ++k) {
        const auto value = TexCoord(more[m].Vertices->TVertices, tat[k], nullptr);
        moreUV[k * 2 * more.size() + 2 * m] = value[0];
        moreUV[k * 2 * more.size() + 2 * m + 1] = value[1];
      }
    }
    for (size_t k = 0; k < 3; ++k) {
      const auto vertex = static_cast<size_t>(at[k]);
      const float* cornerUV = plan.TexCoords[b] ? uv[k].data() : nullptr;
      const float* cornerColor = hasColors ? color[k].data() : nullptr;
      const float* cornerMore = more.empty() ? nullptr : moreUV.data() + k * 2 * more.size();
      batch.Smooth.Indices.push_back(smoothSharing.Add(batch.Smooth, uint32_t(b), vertex,
                                                       vertices[vertex], plan.Smooth[3 * i + k],
                                                       cornerUV, cornerColor, cornerMore));
      if (options.FlatNormals)
        batch.Flat.Indices.push_back(flatSharing.Add(batch.Flat, uint32_t(b), vertex,
                                                     vertices[vertex], plan.Flat[3 * i + k],
                                                     cornerUV, cornerColor, cornerMore));
    }
    if (options.SourceFaces) batch.SourceFaces.push_back(static_cast<uint32_t>(i));
  }
}

// Runs work(i) for i in [0, count) on `threads` threads, the caller's among
// them; the first exception thrown is thrown again here once all are done.
void RunOnThreads(size_t count, unsigned threads, const std::function<void(size_t)>& work) {
  if (threads <= 1 || count <= 1) {
    for (size_t i = 0; i < count; ++i)
      work(i);
    return;
  }
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto run = [&] {
    try {
      for (size_t i; (i = next++) < count;)
        work(i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
      next = count;
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < count; ++t)
    helpers.emplace_back(run);
  run();
  for (std::thread& helper : helpers)
    helper.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

void TBox::Add(const TASEVector3& point) {
  if (Empty) {
    Min = Max = point;
    Empty = false;
    return;
  }
  Min = {std::min(Min.X, point.X), std::min(Min.Y, point.Y), std::min(Min.Z, point.Z)};
  Max = {std::max(Max.X, point.X), std::max(Max.Y, point.Y), std::max(Max.Z, point.Z)};
}

void TBox::Add(const TBox& other) {
  if (other.Empty) return;
  Add(other.Min);
  Add(other.Max);
}

TBox TMeshModel::Box() const {
  TBox box;
  for (const TMeshObject& object : Objects)
    box.Add(object.Box);
  return box;
}

// The parser keeps each channel's lists apart in MapChannels. Documents
// built by hand may have the first channel's lists in the mesh's own fields
// only.
TMapChannel MapChannel(const TASEMesh& mesh, size_t channel) {
  if (mesh.MapChannels.empty())
    return channel == 1 ? TMapChannel{mesh.TVertexList.get(), mesh.TFaceList.get()} : TMapChannel{};
  const TASEMapChannel* lists =
      channel < mesh.MapChannels.size() ? mesh.MapChannels[channel].get() : nullptr;
  return lists != nullptr ? TMapChannel{lists->TVertexList.get(), lists->TFaceList.get()}
                          : TMapChannel{};
}

size_t MapChannelEnd(const TASEMesh& mesh) {
  if (!mesh.MapChannels.empty()) return mesh.MapChannels.size();
  return mesh.TVertexList != nullptr || mesh.TFaceList != nullptr ? 2 : 0;
}

void ForEachGeomObject(
    const TASEFile& document,
    const std::function<void(const TASEGeomObject& object, const TASEGroup* group)>& visit) {
  for (const auto& object : document.GeomObjects)
    if (object != nullptr) visit(*object, nullptr);
  for (const auto& group : document.Groups)
    if (group != nullptr)
      for (const auto& object : group->GeomObjects)
        if (object != nullptr) visit(*object, group.get());
}

TMeshModel BuildMeshModel(const TASEFile& document, const TMeshOptions& options) {
  TMeshModel model;
  const TASEMaterialList* materials = document.MaterialList.get();
  ForEachGeomObject(document, [&](const TASEGeomObject& object, const TASEGroup* group) {
    if (object.Mesh == nullptr) return;
    TMeshObject& added = model.Objects.emplace_back();
    added.Object = &object;
    added.Group = group;
    added.Material = materials != nullptr ? materials->GetMaterial(object.MaterialRef) : nullptr;
  });
  // The objects go in windows of sixteen per thread: the steps of a window's
  // objects run on all threads, their callbacks on this one in order, and
  // only one window's plans are held at a time.
  const unsigned threads = std::max(1u, options.Threads);
  const size_t window = threads == 1 ? 1 : size_t(threads) * 16;
  std::vector<TBatchPlan> plans(window);
  std::vector<std::vector<uint8_t>> used(threads == 1 ? 1 : window);
  for (size_t first = 0; first < model.Objects.size(); first += window) {
    const size_t count = std::min(window, model.Objects.size() - first);
    auto object = [&](size_t i) -> TMeshObject& { return model.Objects[first + i]; };
    auto mesh = [&](size_t i) -> const TASEMesh& { return *object(i).Object->Mesh; };
    if (options.Triangles) {
      RunOnThreads(count, threads, [&](size_t i) {
        plans[i] = {};
        SortFaces(mesh(i), options, object(i), plans[i]);
      });
      for (size_t i = 0; i < count; ++i)
        AskCallbacks(mesh(i), options, object(i), plans[i]);
    }
    // The marks of the measure are taken after the batches are built: their
    // allocation, made first, falls among the arrays' growing buffers (a
    // model of 1M faces then peaked 17 MB higher).
    RunOnThreads(count, threads, [&](size_t i) {
      if (options.Triangles) {
        FillBatches(mesh(i), options, object(i), plans[i]);
        plans[i] = {};
      }
      Measure(mesh(i), object(i), used[threads == 1 ? 0 : i]);
    });
  }
  return model;
}

}  // namespace tessaly
