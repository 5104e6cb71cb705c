/*
 * Turns each object's mesh into vertex arrays once per load, and draws them every frame. Build
 * walks the objects, and AddObject sorts each object's drawable faces into one batch per resolved
 * material and loads the diffuse texture where there are texture coordinates. It fills two arrays
 * per batch, with smoothing-group and flat corner normals from CornerNormals, through
 * TCornerSharing, so that equal corners share one index. Draw sets the light, then gives each
 * batch its material, texture and arrays; in wireframe a second, unlit pass draws the same
 * triangles as lines.
 */
#include "viewer/model_renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "gl_binding/gl_binding.h"

namespace tessaly {

namespace {

// Areas, normals and their sums are taken in double before the result is cut back to float.
struct TVec {
  double X = 0, Y = 0, Z = 0;
};

TVec operator-(const TASEVector3& a, const TASEVector3& b) {
  return {double(a.X) - b.X, double(a.Y) - b.Y, double(a.Z) - b.Z};
}
TVec& operator+=(TVec& a, const TVec& b) {
  a.X += b.X;
  a.Y += b.Y;
  a.Z += b.Z;
  return a;
}
TVec Cross(const TVec& a, const TVec& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// The unit vector along v, or false when v has no direction.
bool Normalize(const TVec& v, TASEVector3& unit) {
  const double length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
  // The negated comparison also rejects NaN, and a length whose squares overflowed is infinite, so
  // a degenerate or huge face gives false rather than a zero or NaN normal.
  if (!(length > 0) || !std::isfinite(length)) return false;
  unit = {float(v.X / length), float(v.Y / length), float(v.Z / length)};
  return true;
}

bool Finite(const TASEVector3& v) {
  return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z);
}

bool InList(const std::vector<TASEVector3>& vertices, int32_t index) {
  // The sign is checked before the cast, so a negative index fails instead of wrapping to a large
  // size_t.
  return index >= 0 && static_cast<size_t>(index) < vertices.size();
}

// Twice the face's area along its normal (B - A) x (C - A); only for faces
// whose corners are in the list.
TVec AreaNormal(const std::vector<TASEVector3>& vertices, const TASEFace& face) {
  const TASEVector3& a = vertices[static_cast<size_t>(face.A)];
  return Cross(vertices[static_cast<size_t>(face.B)] - a,
               vertices[static_cast<size_t>(face.C)] - a);
}

// Fills the normal slots of faces that are not drawn; a drawable face always has its own unit
// normal, since DrawableFace already required one.
constexpr TASEVector3 kNoNormal{0, 0, 1};

// A vertex with more distinct smoothing-group sets than this among its faces
// (found only in made-up files) sums per group instead of per pair of sets,
// which keeps the work linear; a face in several of those groups then counts
// once per shared group.
constexpr size_t kMaxExactGroupSets = 64;

// NaN and infinities from the file become 0 before they reach OpenGL state.
GLfloat FiniteOrZero(float value) {
  return std::isfinite(value) ? value : 0.0f;
}

std::array<GLfloat, 4> ColorArray(const TASEColor& c) {
  return {FiniteOrZero(c.R), FiniteOrZero(c.G), FiniteOrZero(c.B), FiniteOrZero(c.A)};
}

void Append(std::vector<GLfloat>& to, const TASEVector3& v) {
  to.push_back(v.X);
  to.push_back(v.Y);
  to.push_back(v.Z);
}

// Finds the corners already stored for a vertex of the mesh, so that faces
// meeting there with the same normal and texture coordinates share one.
// Every batch of the mesh goes through one instance: a corner is shared only
// within its batch.
class TCornerSharing {
 public:
  // One chain head per mesh vertex, all empty at first; the entries of every batch are threaded
  // through the same chains, newest first.
  explicit TCornerSharing(size_t vertexCount) : head_(vertexCount, kNone) {}

  // The index of the corner of `vertex` with this normal and texture
  // coordinates in `arrays`, added when there is none yet.
  GLuint Add(TCornerArrays& arrays, uint32_t batch, size_t vertex, const TASEVector3& position,
             const TASEVector3& normal, const std::array<float, 2>* uv) {
    // Only the latest few corners of a vertex are compared, so that no
    // vertex costs more than a bounded amount of work; a corner not found
    // among them is stored again.
    int looked = 0;
    for (uint32_t e = head_[vertex]; e != kNone && looked < 16; e = entries_[e].Next, ++looked) {
      const TEntry& entry = entries_[e];
      // A corner of another batch lives in that batch's arrays, so its index would mean nothing
      // here.
      if (entry.Batch != batch) continue;
      const GLfloat* n = &arrays.Normals[size_t(entry.Index) * 3];
      // Exact float comparison: corners given the same computed normal compare equal and share,
      // while a different normal at the same vertex makes a new corner.
      if (n[0] != normal.X || n[1] != normal.Y || n[2] != normal.Z) continue;
      if (uv != nullptr) {
        const GLfloat* t = &arrays.TexCoords[size_t(entry.Index) * 2];
        if (t[0] != (*uv)[0] || t[1] != (*uv)[1]) continue;
      }
      return entry.Index;
    }
    // The new index is the corner count before the append; positions, normals and texture
    // coordinates grow in step, so one index reads all three.
    const auto index = static_cast<GLuint>(arrays.CornerCount());
    Append(arrays.Positions, position);
    Append(arrays.Normals, normal);
    if (uv != nullptr) arrays.TexCoords.insert(arrays.TexCoords.end(), uv->begin(), uv->end());
    // Pushed onto the head of the vertex's chain, so the next lookup meets the newest corners
    // first.
    entries_.push_back({batch, index, head_[vertex]});
    head_[vertex] = static_cast<uint32_t>(entries_.size() - 1);
    return index;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct TEntry {
    uint32_t Batch;
    GLuint Index;
    uint32_t Next;
  };
  std::vector<uint32_t> head_;
  std::vector<TEntry> entries_;
};

// glDrawElements takes a signed count; the faces go in pieces that fit it.
void DrawFaces(const TCornerArrays& arrays) {
  // 3 x 2^24 = 50331648 indices per piece: a multiple of three, so every piece ends on a whole
  // triangle, and well inside GLsizei.
  constexpr size_t kPiece = 3 * (size_t{1} << 24);
  for (size_t first = 0; first < arrays.Indices.size(); first += kPiece)
    GL.glDrawElements(GL_TRIANGLES,
                      static_cast<GLsizei>(std::min(kPiece, arrays.Indices.size() - first)),
                      GL_UNSIGNED_INT, arrays.Indices.data() + first);
}

}  // namespace

// The object's own material is used when it has no sub-materials; otherwise the face's ID picks a
// sub-material modulo their count. With 3 sub-materials, ID 4 gives slot 1, and ID -1 gives ((-1 %
// 3) + 3) % 3 = 2, because C++ % keeps the sign. An empty slot falls back to the object's
// material.
const TASEMaterial* FaceMaterial(const TASEMaterial* objectMaterial, int32_t materialID) {
  if (objectMaterial == nullptr || objectMaterial->SubMaterials.empty()) return objectMaterial;
  const auto count = static_cast<int64_t>(objectMaterial->SubMaterials.size());
  const int64_t slot = ((int64_t{materialID} % count) + count) % count;
  const TASEMaterial* sub = objectMaterial->SubMaterials[static_cast<size_t>(slot)].get();
  return sub != nullptr ? sub : objectMaterial;
}

// A face is drawn only when its three corners index the vertex list, are finite and span a normal
// with a direction. Zero-area faces and faces whose normal overflows are left out. CornerNormals
// and AddObject both use this test.
bool DrawableFace(const TASEMesh& mesh, const TASEFace& face) {
  if (mesh.VertexList == nullptr) return false;
  const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
  if (!InList(vertices, face.A) || !InList(vertices, face.B) || !InList(vertices, face.C))
    return false;
  for (int32_t corner : {face.A, face.B, face.C})
    if (!Finite(vertices[static_cast<size_t>(corner)])) return false;
  TASEVector3 unit;
  return Normalize(AreaNormal(vertices, face), unit);
}

// Returns three normals per face, at 3 x face + corner. Each drawable face first gets its flat
// unit normal on all three corners. With smoothing, the corners of faces that have a non-zero
// smoothing mask are then replaced, vertex by vertex, by the normalised sum of the area normals of
// the faces there that share a group, so larger faces weigh more.
std::vector<TASEVector3> CornerNormals(const TASEMesh& mesh, bool smoothing) {
  if (mesh.FaceList == nullptr || mesh.VertexList == nullptr) return {};
  const std::vector<TASEFace>& faces = mesh.FaceList->Faces;
  const std::vector<TASEVector3>& vertices = mesh.VertexList->Vertices;
  std::vector<TASEVector3> normals(faces.size() * 3, kNoNormal);
  std::vector<TVec> areaNormals(faces.size());
  std::vector<uint8_t> drawable(faces.size(), 0);
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!DrawableFace(mesh, faces[i])) continue;
    drawable[i] = 1;
    areaNormals[i] = AreaNormal(vertices, faces[i]);
    TASEVector3 flat = kNoNormal;
    // For a drawable face this cannot fail; the default only initialises the variable.
    Normalize(areaNormals[i], flat);
    normals[3 * i] = normals[3 * i + 1] = normals[3 * i + 2] = flat;
  }
  if (!smoothing) return normals;

  // The corners of the grouped faces, listed by vertex.
  auto grouped = [&](size_t i) { return drawable[i] != 0 && faces[i].SmoothingGroups != 0; };
  // Counting sort of the grouped corners by vertex. first[v + 1] counts the corners at v, and the
  // prefix sum turns first[v] into the start of v's range. For 3 vertices with 2, 0 and 1 corners,
  // first becomes 0, 2, 2, 3.
  std::vector<size_t> first(vertices.size() + 1, 0);
  for (size_t i = 0; i < faces.size(); ++i)
    if (grouped(i))
      for (int32_t v : {faces[i].A, faces[i].B, faces[i].C})
        ++first[static_cast<size_t>(v) + 1];
  for (size_t v = 0; v < vertices.size(); ++v)
    first[v + 1] += first[v];
  std::vector<size_t> corners(first.back());
  {
    // A copy of the starts, advanced as corners are placed, so each vertex's range of corners ends
    // up holding the values 3 x face + k.
    std::vector<size_t> next(first.begin(), first.end() - 1);
    for (size_t i = 0; i < faces.size(); ++i) {
      if (!grouped(i)) continue;
      const int32_t at[3] = {faces[i].A, faces[i].B, faces[i].C};
      for (size_t k = 0; k < 3; ++k)
        corners[next[static_cast<size_t>(at[k])]++] = 3 * i + k;
    }
  }

  // The corners at one vertex whose faces share the same smoothing mask, with the sum of those
  // faces' area normals; Begin and End are positions in corners.
  struct TGroupSet {
    uint32_t Mask;
    TVec Sum;
    size_t Begin, End;  // its corners in the vertex's range
  };
  std::vector<TGroupSet> sets;
  auto maskOf = [&](size_t corner) { return faces[corner / 3].SmoothingGroups; };
  for (size_t v = 0; v < vertices.size(); ++v) {
    const auto begin = corners.begin() + static_cast<std::ptrdiff_t>(first[v]);
    const auto end = corners.begin() + static_cast<std::ptrdiff_t>(first[v + 1]);
    if (begin == end) continue;
    // Sorting by mask makes equal masks adjacent, so one pass builds one set per distinct mask.
    std::sort(begin, end, [&](size_t a, size_t b) { return maskOf(a) < maskOf(b); });
    sets.clear();
    for (size_t c = first[v]; c < first[v + 1]; ++c) {
      const uint32_t mask = maskOf(corners[c]);
      if (sets.empty() || sets.back().Mask != mask) sets.push_back({mask, {}, c, c});
      sets.back().Sum += areaNormals[corners[c] / 3];
      sets.back().End = c + 1;
    }
    TVec perGroup[32];
    const bool exact = sets.size() <= kMaxExactGroupSets;
    // Above the limit, each set's sum is added once per group bit it carries, and a set then adds
    // up the totals of its own groups, in work linear in the number of sets.
    if (!exact)
      for (const TGroupSet& set : sets)
        for (int g = 0; g < 32; ++g)
          if (set.Mask & (1u << g)) perGroup[g] += set.Sum;
    for (const TGroupSet& set : sets) {
      TVec sum;
      // A set sums every set at the vertex that shares a group bit with it, itself included. With
      // masks 1, 2 and 3, mask 1 takes sets 1 and 3, mask 2 takes sets 2 and 3, and mask 3 takes
      // all three.
      if (exact) {
        for (const TGroupSet& other : sets)
          if (set.Mask & other.Mask) sum += other.Sum;
      } else {
        for (int g = 0; g < 32; ++g)
          if (set.Mask & (1u << g)) sum += perGroup[g];
      }
      TASEVector3 unit;
      if (!Normalize(sum, unit)) continue;  // opposite faces cancel: the flat normals stay
      // Only this set's corners get the result; other sets at the vertex keep theirs, and that
      // splits the shading along group borders.
      for (size_t c = set.Begin; c < set.End; ++c)
        normals[corners[c]] = unit;
    }
  }
  return normals;
}

// Rotates the file's UV by the map's angle in radians about (0.5, 0.5), scales it by the tiling,
// then moves it back and adds the offset. A zero or non-finite tiling counts as 1; other
// non-finite values count as 0. With u = 1, angle 0, UTiling 2 and offset 0, u becomes (1 - 0.5) x
// 2 + 0.5 = 1.5.
std::array<float, 2> MapTexCoord(const TASEMap& map, float u, float v) {
  auto tiling = [](float t) { return t == 0 || !std::isfinite(t) ? 1.0f : t; };
  const double angle = FiniteOrZero(map.Angle);
  const double du = double(u) - 0.5, dv = double(v) - 0.5;
  const double c = std::cos(angle), s = std::sin(angle);
  const double ru = (c * du - s * dv) * tiling(map.UTiling);
  const double rv = (s * du + c * dv) * tiling(map.VTiling);
  return {float(ru + 0.5 + FiniteOrZero(map.UOffset)), float(rv + 0.5 + FiniteOrZero(map.VOffset))};
}

// Without a material, ambient and diffuse are kNeutralGrey, with no specular and shininess 0.
// Otherwise non-finite channels become 0 and Shine is scaled to the 0..128 range: Shine 0.25 gives
// 32, and Shine 2 is clamped to 128.
TSurfaceLook SurfaceLook(const TASEMaterial* material) {
  TSurfaceLook look;
  if (material == nullptr) {
    look.Ambient = look.Diffuse = ColorArray(kNeutralGrey);
    look.Specular = {0, 0, 0, 1};
    return look;
  }
  look.Ambient = ColorArray(material->Ambient);
  look.Diffuse = ColorArray(material->Diffuse);
  look.Specular = ColorArray(material->Specular);
  look.Shininess = std::clamp(FiniteOrZero(material->Shine) * 128.0f, 0.0f, 128.0f);
  return look;
}

void TFileModel::Clear() {
  batches_.clear();
  textures_.Release();
}

std::vector<std::string> TFileModel::Build(const TASEFile& document,
                                           const TTextureSources& sources) {
  // Starting from empty, a rebuild keeps none of the previous document's batches or textures.
  Clear();
  std::vector<std::string> messages;
  // One finder serves the whole document, and the texture messages of every object go into the
  // same returned list.
  TTextureFinder finder(sources.Roots);
  const TASEMaterialList* materials = document.MaterialList.get();
  for (const auto& object : document.GeomObjects)
    if (object != nullptr) AddObject(*object, materials, sources, finder, messages);
  for (const auto& group : document.Groups)
    if (group != nullptr)
      for (const auto& object : group->GeomObjects)
        if (object != nullptr) AddObject(*object, materials, sources, finder, messages);
  return messages;
}

void TFileModel::AddObject(const TASEGeomObject& object, const TASEMaterialList* materials,
                           const TTextureSources& sources, TTextureFinder& finder,
                           std::vector<std::string>& messages) {
  const TASEMesh* mesh = object.Mesh.get();
  if (mesh == nullptr || mesh->FaceList == nullptr || mesh->VertexList == nullptr) return;
  const std::vector<TASEFace>& faces = mesh->FaceList->Faces;
  const std::vector<TASEVector3>& vertices = mesh->VertexList->Vertices;
  const TASEMaterial* objectMaterial =
      materials != nullptr ? materials->GetMaterial(object.MaterialRef) : nullptr;

  // Which batch of this object each face goes to (-1: not drawn).
  const size_t firstBatch = batches_.size();
  // Batches are keyed by the resolved material pointer, so IDs that map to the same sub-material
  // share a batch, and null (no material) is a key of its own; batches are numbered in the order
  // their first face appears.
  std::unordered_map<const TASEMaterial*, size_t> batchOf;
  std::vector<const TASEMaterial*> batchMaterial;
  std::vector<size_t> faceCount;
  std::vector<int64_t> faceBatch(faces.size(), -1);
  for (size_t i = 0; i < faces.size(); ++i) {
    if (!DrawableFace(*mesh, faces[i])) continue;
    const TASEMaterial* material = FaceMaterial(objectMaterial, faces[i].MaterialID);
    auto [at, added] = batchOf.emplace(material, batchMaterial.size());
    if (added) {
      batchMaterial.push_back(material);
      faceCount.push_back(0);
    }
    faceBatch[i] = static_cast<int64_t>(at->second);
    ++faceCount[at->second];
  }
  // An object without a drawable face adds no batch.
  if (batchMaterial.empty()) return;

  const bool hasTexCoords = mesh->TFaceList != nullptr && mesh->TVertexList != nullptr &&
                            !mesh->TFaceList->TFaces.empty();
  std::vector<const TASEMap*> batchMap(batchMaterial.size(), nullptr);
  for (size_t b = 0; b < batchMaterial.size(); ++b) {
    TDrawBatch batch;
    const TASEMaterial* material = batchMaterial[b];
    batch.Look = SurfaceLook(material);
    const TASEMap* map = material != nullptr ? material->Maps[kMapDiffuse].get() : nullptr;
    // batchMap stays null when the texture lookup gives 0, so that batch is built without texture
    // coordinates and shows its material colours.
    if (map != nullptr && !map->Bitmap.empty() && hasTexCoords) {
      batch.Texture = textures_.Get(map->Bitmap, sources.ModelFolder, finder, messages);
      if (batch.Texture != 0) batchMap[b] = map;
    }
    // Each face adds three indices to each array, so this reserve covers them.
    batch.Smooth.Indices.reserve(faceCount[b] * 3);
    batch.Flat.Indices.reserve(faceCount[b] * 3);
    batches_.push_back(std::move(batch));
  }

  // Both normal sets are built, so switching the view's smoothing needs no rebuild.
  const std::vector<TASEVector3> smooth = CornerNormals(*mesh, true);
  const std::vector<TASEVector3> flat = CornerNormals(*mesh, false);
  const std::vector<TASEFaceIndices>* texFaces = hasTexCoords ? &mesh->TFaceList->TFaces : nullptr;
  const std::vector<TASEVector3>* texVertices =
      hasTexCoords ? &mesh->TVertexList->TVertices : nullptr;
  // One sharing per array set: the smooth and flat arrays are indexed apart, and a corner shared
  // in one may be split in the other.
  TCornerSharing smoothSharing(vertices.size()), flatSharing(vertices.size());
  for (size_t i = 0; i < faces.size(); ++i) {
    if (faceBatch[i] < 0) continue;
    const auto b = static_cast<size_t>(faceBatch[i]);
    TDrawBatch& batch = batches_[firstBatch + b];
    const int32_t at[3] = {faces[i].A, faces[i].B, faces[i].C};
    std::array<std::array<float, 2>, 3> uv{};
    if (batchMap[b] != nullptr) {
      // A face past the end of the texture face list gets the indices -1, -1, -1.
      const TASEFaceIndices t = i < texFaces->size() ? (*texFaces)[i] : TASEFaceIndices{-1, -1, -1};
      const int32_t tat[3] = {t.A, t.B, t.C};
      for (size_t k = 0; k < 3; ++k) {
        const TASEVector3 uvw = ElementAt(*texVertices, tat[k]);
        // Only U and V are used; non-finite values in and out become 0, so the texture coordinate
        // array stays finite.
        uv[k] = MapTexCoord(*batchMap[b], FiniteOrZero(uvw.X), FiniteOrZero(uvw.Y));
        uv[k] = {FiniteOrZero(uv[k][0]), FiniteOrZero(uv[k][1])};
      }
    }
    for (size_t k = 0; k < 3; ++k) {
      const auto vertex = static_cast<size_t>(at[k]);
      // Null for an untextured batch, so its arrays carry no texture coordinates at all.
      const std::array<float, 2>* corner = batchMap[b] != nullptr ? &uv[k] : nullptr;
      batch.Smooth.Indices.push_back(smoothSharing.Add(
          batch.Smooth, uint32_t(b), vertex, vertices[vertex], smooth[3 * i + k], corner));
      batch.Flat.Indices.push_back(flatSharing.Add(batch.Flat, uint32_t(b), vertex,
                                                   vertices[vertex], flat[3 * i + k], corner));
    }
  }
}

// GL_COLOR_MATERIAL is off, so each batch's glMaterialfv values, not the current colour, decide
// its look.
void TFileModel::Draw(const TModelView& view) const {
  GL.glDisable(GL_COLOR_MATERIAL);
  GL.glEnable(GL_LIGHTING);
  GL.glLightfv(GL_LIGHT0, GL_AMBIENT, kModelLightAmbient);
  GL.glLightfv(GL_LIGHT0, GL_DIFFUSE, kModelLightDiffuse);
  GL.glLightfv(GL_LIGHT0, GL_SPECULAR, kModelLightSpecular);
  GL.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, kModelGlobalAmbient);
  // GL_MODULATE multiplies each texel by the lit colour, so a textured face is still shaded by the
  // light.
  GL.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (view.Wireframe) {
    // The faces step back a little so that their edges stay in front.
    GL.glEnable(GL_POLYGON_OFFSET_FILL);
    GL.glPolygonOffset(1, 1);
  }
  GL.glEnableClientState(GL_VERTEX_ARRAY);
  GL.glEnableClientState(GL_NORMAL_ARRAY);
  for (const TDrawBatch& batch : batches_) {
    // The smoothing switch picks between arrays already built for the same batch.
    const TCornerArrays& arrays = view.Smoothing ? batch.Smooth : batch.Flat;
    if (arrays.Indices.empty()) continue;
    // A batch whose texture did not load has no texture coordinates and is drawn in its colours
    // even with textures on.
    const bool textured = view.Textures && batch.Texture != 0 && !arrays.TexCoords.empty();
    TSurfaceLook look = batch.Look;
    // The texture takes the place of the diffuse colour, lit as white.
    if (textured) look.Ambient = look.Diffuse = {1, 1, 1, 1};
    GL.glMaterialfv(GL_FRONT, GL_AMBIENT, look.Ambient.data());
    GL.glMaterialfv(GL_FRONT, GL_DIFFUSE, look.Diffuse.data());
    GL.glMaterialfv(GL_FRONT, GL_SPECULAR, look.Specular.data());
    GL.glMaterialf(GL_FRONT, GL_SHININESS, look.Shininess);
    // Texture state is set or cleared for every batch, since the previous batch may have left it
    // on.
    if (textured) {
      GL.glEnable(GL_TEXTURE_2D);
      GL.glBindTexture(GL_TEXTURE_2D, batch.Texture);
      GL.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      GL.glTexCoordPointer(2, GL_FLOAT, 0, arrays.TexCoords.data());
    } else {
      GL.glDisable(GL_TEXTURE_2D);
      GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    GL.glVertexPointer(3, GL_FLOAT, 0, arrays.Positions.data());
    GL.glNormalPointer(GL_FLOAT, 0, arrays.Normals.data());
    DrawFaces(arrays);
  }
  // After the fill pass, only the vertex array stays enabled for the line pass.
  GL.glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  GL.glDisableClientState(GL_NORMAL_ARRAY);
  GL.glDisable(GL_TEXTURE_2D);
  if (view.Wireframe) {
    GL.glDisable(GL_POLYGON_OFFSET_FILL);
    // The lines are unlit, so the current colour, black, is what they show.
    GL.glDisable(GL_LIGHTING);
    GL.glColor4f(0, 0, 0, 1);
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    for (const TDrawBatch& batch : batches_) {
      const TCornerArrays& arrays = view.Smoothing ? batch.Smooth : batch.Flat;
      if (arrays.Indices.empty()) continue;
      GL.glVertexPointer(3, GL_FLOAT, 0, arrays.Positions.data());
      DrawFaces(arrays);
    }
    // Fill mode and lighting are restored for whatever is drawn next.
    GL.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GL.glEnable(GL_LIGHTING);
  }
  GL.glDisableClientState(GL_VERTEX_ARRAY);
}

}  // namespace tessaly
