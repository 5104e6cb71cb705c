#include "gltf/gltf_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "base/exact_math.h"
#include "base/utf8_text.h"
#include "gltf/json_text.h"
#include "gltf/node_transform.h"
#include "mesh/mesh_geometry.h"
#include "mesh/mesh_model.h"
#include "texture/texture_image.h"
#include "texture/texture_search.h"

namespace tessaly {

// The binary buffer holds floats and indices as the machine stores them.
static_assert(std::endian::native == std::endian::little);

namespace {

// glTF's numbers for component types, buffer targets and the sampler.
constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr int kLinear = 9729, kLinearMipmapLinear = 9987, kRepeat = 10497;

// The root node's turn from Z-up to Y-up: -90 degrees about X.
constexpr float kHalfSqrt2 = 0.70710677f;

// The parser does not read *MATERIAL_TWOSIDED: until it does, every
// material is written one-sided. The one place to change when it does.
bool MaterialTwoSided(const TASEMaterial& material) {
  (void)material;
  return false;
}

std::string Quoted(const std::string& name) {
  return "\"" + Utf8FromFileText(name) + "\"";
}

// The file name part of a path, either separator.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string StemOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A name safe as a file name on every system: letters, digits, '-', '_'
// and '.' kept, anything else '_'.
std::string SafeFileName(const std::string& name) {
  std::string safe;
  for (const char c : name)
    safe += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.'
                ? c
                : '_';
  return safe;
}

// A relative URI for a file name: bytes outside the unreserved characters
// are percent-encoded.
std::string UriOf(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

float Clamp01(float value) {
  return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

struct TTextureTransform {
  float Offset[2] = {0, 0};
  float Rotation = 0;
  float Scale[2] = {1, 1};
};

// The transform that takes the file's coordinates, V flipped for glTF's
// image origin, to where file mode samples, V flipped likewise. File mode
// maps p to S R(a) (p - c) + c + o about the centre c = (0.5, 0.5); with
// both V axes flipped that is S R(-a) (q - c) + c + (ou, -ov), which for an
// expressible transform is KHR_texture_transform's offset + R(-a) S q.
TTextureTransform KhrTransform(const TMapTransform& t) {
  const TSinCos turn = ExactSinCos(t.Angle);
  const double l00 = t.UTiling * turn.Cos, l01 = t.UTiling * turn.Sin;
  const double l10 = -t.VTiling * turn.Sin, l11 = t.VTiling * turn.Cos;
  TTextureTransform k;
  k.Offset[0] = float(0.5 - 0.5 * (l00 + l01) + t.UOffset);
  k.Offset[1] = float(0.5 - 0.5 * (l10 + l11) - t.VOffset);
  k.Rotation = float(t.Angle);
  k.Scale[0] = float(t.UTiling);
  k.Scale[1] = float(t.VTiling);
  return k;
}

// Whether KHR_texture_transform can state a map's transform. It scales,
// then rotates, then offsets; file mode turns, then scales. The two agree
// when there is no turn or the tiling is the same both ways (and the values
// fit floats).
bool TransformExpressible(const TMapTransform& t) {
  if (t.Angle != 0 && t.UTiling != t.VTiling) return false;
  const TTextureTransform k = KhrTransform(t);
  for (float value : {k.Offset[0], k.Offset[1], k.Rotation, k.Scale[0], k.Scale[1]})
    if (!std::isfinite(value)) return false;
  return true;
}

struct TAccessor {
  size_t View = 0;
  int ComponentType = kFloat;
  size_t Count = 0;
  const char* Type = "VEC3";
  std::vector<float> Min, Max;  // floats
  uint32_t IndexMin = 0, IndexMax = 0;
};

struct TBufferView {
  size_t Offset = 0, Length = 0;
  int Target = 0;  // 0: none (images)
};

struct TImageOut {
  std::string Name;  // UTF-8
  std::string MimeType;
  std::string Bytes;
  std::string FileName;  // without Binary
};

struct TMaterialOut {
  std::string Name;
  float BaseColor[4] = {1, 1, 1, 1};
  int Texture = -1;
  bool HasTransform = false;
  TTextureTransform Transform;
  float Emissive[3] = {0, 0, 0};
  float Roughness = 1;
  bool DoubleSided = false;
};

struct TPrimitiveOut {
  std::vector<std::pair<std::string, size_t>> Attributes;
  // The mapping channel each TEXCOORD_n holds, when the mesh has more than
  // the first.
  std::vector<size_t> Channels;
  size_t Indices = 0;
  size_t Material = 0;
};

struct TMeshOut {
  std::string Name;
  std::vector<TPrimitiveOut> Primitives;
};

struct TNode {
  std::string Name;
  int Parent = -1;  // -1: the root
  const TASEGeomObject* Object = nullptr;
  TMeshObject* Mesh = nullptr;  // the object's triangles, when it has a mesh
  TTrs Trs;
  TAffine World;  // in the file's frame, the root's turn and scale left out
  TAffine Inverse;
  int MeshIndex = -1;
  std::vector<size_t> Children;
};

class TGltfBuilder {
 public:
  TGltfBuilder(const TASEFile& document, const TGltfOptions& options,
               const TTextureProvider& textures)
      : document_(document), options_(options), textures_(textures) {}

  TGltfResult Run() {
    TMeshOptions meshOptions;
    meshOptions.TexCoords = TTexCoordMode::Raw;
    meshOptions.Colors = true;
    meshOptions.MoreChannels = true;
    meshOptions.Threads = options_.Threads;
    // Every batch keeps its coordinates, textured or not.
    meshOptions.TexCoordsFor = [](const TASEMaterial*, const TASEMap*) { return true; };
    // Textures are looked for as the batches are made, in their order; a
    // found texture whose transform the extension cannot state gets it baked
    // into the coordinates.
    meshOptions.MappedFor = [&](const TASEMap& map) {
      return TextureFor(map) >= 0 && !TransformExpressible(MapTransformOf(map));
    };
    model_ = BuildMeshModel(document_, meshOptions);
    ReserveBuffer();
    BuildNodes();
    PlaceNodes();
    for (TNode& node : nodes_)
      if (node.Mesh != nullptr) AddMesh(node);
    return Finish();
  }

 private:
  // The root's scale: a positive, finite value, else 1.
  float Scale() const {
    return std::isfinite(options_.Scale) && options_.Scale > 0 ? options_.Scale : 1;
  }

  void Warn(std::string message) { result_.Warnings.push_back({0, std::move(message)}); }

  // The texture (and image) index for a map's bitmap, -1 when there is none;
  // each written path is looked for once, each file stored once. A bitmap
  // that names no image file ("None", a bare extension...) is none, quietly,
  // as in file mode.
  int TextureFor(const TASEMap& map) {
    if (!NamesImageFile(map.Bitmap)) return -1;
    auto [known, added] = textureByWritten_.emplace(map.Bitmap, -1);
    if (!added) return known->second;
    TTextureFile file = textures_ ? textures_(map.Bitmap) : TTextureFile{};
    if (file.Key.empty()) {
      Warn(file.Error.empty() ? "texture " + Quoted(map.Bitmap) + " not found" : file.Error);
      return -1;
    }
    if (auto image = imageByKey_.find(file.Key); image != imageByKey_.end())
      return known->second = image->second;
    TImage decoded;
    std::string why;
    if (!DecodeImage(file.Bytes, kTextureMemoryBudget, decoded, why)) {
      Warn("texture " + Quoted(map.Bitmap) + " (" + Utf8FromFileText(file.Name) +
           ") not loaded: " + why);
      return -1;
    }
    TImageOut image;
    image.Name = Utf8FromFileText(StemOf(file.Name));
    const TImageFormat format = ImageFormatOf(file.Bytes);
    if (format == TImageFormat::Jpeg) {
      image.MimeType = "image/jpeg";
      image.Bytes = std::move(file.Bytes);
    } else if (format == TImageFormat::Png && PngIsPlain(file.Bytes)) {
      image.MimeType = "image/png";
      image.Bytes = std::move(file.Bytes);
    } else {
      image.MimeType = "image/png";
      image.Bytes = EncodePng(decoded);
      if (image.Bytes.empty()) {
        Warn("texture " + Quoted(map.Bitmap) + " (" + Utf8FromFileText(file.Name) +
             ") not loaded: too large to encode as PNG");
        return -1;
      }
    }
    if (!options_.Binary) {
      const std::string stem = options_.FileStem + "_" + SafeFileName(StemOf(file.Name));
      const std::string extension = image.MimeType == "image/jpeg" ? ".jpg" : ".png";
      std::string name = stem + extension;
      for (int n = 2; usedFileNames_.count(name) != 0; ++n)
        name = stem + "_" + std::to_string(n) + extension;
      usedFileNames_.insert(name);
      image.FileName = name;
    }
    const int index = static_cast<int>(images_.size());
    images_.push_back(std::move(image));
    imageByKey_.emplace(file.Key, index);
    return known->second = index;
  }

  // The nodes: the root, then in the walk's order each object and, before
  // the first object of a group, the group. Each object hangs under its
  // *NODE_PARENT when that names another object and makes no loop, else
  // under its group or the root.
  void BuildNodes() {
    nodes_.emplace_back().Name = options_.SourceName.empty()
                                     ? std::string("ASE scene")
                                     : Utf8FromFileText(StemOf(BaseName(options_.SourceName)));
    std::map<std::string, size_t> byName;
    std::vector<int> home;  // the group node or root each node falls back to
    home.push_back(-1);
    const TASEGroup* lastGroup = nullptr;
    int groupNode = 0;
    size_t meshObject = 0;
    ForEachGeomObject(document_, [&](const TASEGeomObject& object, const TASEGroup* group) {
      if (group != nullptr && group != lastGroup) {
        lastGroup = group;
        groupNode = static_cast<int>(nodes_.size());
        TNode& added = nodes_.emplace_back();
        added.Name = Utf8FromFileText(group->Name);
        added.Parent = 0;
        home.push_back(0);
      }
      const int parent = group != nullptr ? groupNode : 0;
      TNode& added = nodes_.emplace_back();
      added.Name = Utf8FromFileText(object.NodeName);
      added.Parent = parent;
      added.Object = &object;
      if (object.Mesh != nullptr) added.Mesh = &model_.Objects[meshObject++];
      home.push_back(parent);
      byName.emplace(object.NodeName, nodes_.size() - 1);
    });
    home_ = std::move(home);

    // Parent links, each checked against loops: a node still has no parent
    // of its own when it gets one, so it closes a loop exactly when the new
    // parent is in its own tree.
    std::vector<size_t> tree(nodes_.size());
    for (size_t i = 0; i < tree.size(); ++i)
      tree[i] = i;
    auto find = [&](size_t i) {
      while (tree[i] != i)
        i = tree[i] = tree[tree[i]];
      return i;
    };
    for (size_t i = 1; i < nodes_.size(); ++i) {
      if (nodes_[i].Object == nullptr) continue;
      const std::string& parentName = nodes_[i].Object->NodeParent;
      if (parentName.empty()) continue;
      const auto parent = byName.find(parentName);
      if (parent == byName.end() || parent->second == i) continue;
      if (find(parent->second) == find(i)) {
        Warn("object " + Quoted(nodes_[i].Object->NodeName) + ": its *NODE_PARENT " +
             Quoted(parentName) + " makes a loop; the link is left out");
        continue;
      }
      tree[find(i)] = find(parent->second);
      nodes_[i].Parent = static_cast<int>(parent->second);
    }
  }

  // The nodes' transforms, parents before children: each object's node
  // carries inverse(parent's world) x its TM, split into translation,
  // rotation and scale; its vertices go into the frame those values stand
  // for. A node whose TM is unusable, or whose vertices would not fit that
  // frame, keeps its vertices in world space under its group or the root.
  void PlaceNodes() {
    std::vector<std::vector<size_t>> children(nodes_.size());
    for (size_t i = 1; i < nodes_.size(); ++i)
      children[size_t(nodes_[i].Parent)].push_back(i);
    std::vector<size_t> order{0};
    for (size_t at = 0; at < order.size(); ++at)
      for (size_t child : children[order[at]])
        order.push_back(child);
    for (size_t i : order) {
      TNode& node = nodes_[i];
      if (node.Object == nullptr) continue;
      const TAffine& parentWorld = nodes_[size_t(node.Parent)].World;
      const TAffine tm =
          node.Object->NodeTM != nullptr ? WorldMatrix(*node.Object->NodeTM) : TAffine{};
      const bool usable = UsableNodeMatrix(tm);
      TAffine parentInverse, world, inverse;
      TTrs trs;
      bool placed =
          usable && Invert(parentWorld, parentInverse) && DecomposeTrs(parentInverse * tm, trs);
      if (placed) {
        world = parentWorld * TrsMatrix(trs);
        placed = Invert(world, inverse) && Fits(node, inverse);
      }
      if (!placed) {
        Warn("object " + Quoted(node.Object->NodeName) +
             (usable ? ": its node transform cannot be written"
                     : ": its node TM is singular or not finite") +
             "; its vertices are kept in world space");
        node.Parent = home_[i];
        trs = {};
        world = inverse = {};
      }
      node.Trs = trs;
      node.World = world;
      node.Inverse = inverse;
    }
    for (size_t i = 1; i < nodes_.size(); ++i)
      nodes_[size_t(nodes_[i].Parent)].Children.push_back(i);
  }

  // Whether the object's corners, taken into a node's frame, stay floats:
  // the corners of their box are enough, the frame being affine.
  static bool Fits(const TNode& node, const TAffine& inverse) {
    if (node.Mesh == nullptr || node.Mesh->Box.Empty) return true;
    const TBox& box = node.Mesh->Box;
    for (int corner = 0; corner < 8; ++corner) {
      const auto p =
          inverse.Apply({corner & 1 ? box.Max.X : box.Min.X, corner & 2 ? box.Max.Y : box.Min.Y,
                         corner & 4 ? box.Max.Z : box.Min.Z});
      for (double value : p)
        if (!(std::fabs(value) <= double(std::numeric_limits<float>::max()))) return false;
    }
    return true;
  }

  // Room for every batch's arrays, so that the buffer grows once.
  // In a GLB the images too, and room in front for the header and the JSON
  // (see Finish).
  void ReserveBuffer() {
    size_t bytes = 0;
    for (const TMeshObject& object : model_.Objects) {
      bytes += 1024;
      for (const TMeshBatch& batch : object.Batches) {
        const TCornerArrays& arrays = batch.Smooth;
        bytes += (arrays.Positions.size() + arrays.Normals.size() + arrays.TexCoords.size() +
                  arrays.Colors.size()) *
                     sizeof(float) +
                 arrays.Indices.size() * sizeof(uint32_t) + 4 * 6 + 2048;
        for (const std::vector<float>& uv : arrays.MoreTexCoords)
          bytes += uv.size() * sizeof(float) + 4 + 256;
      }
    }
    if (options_.Binary)
      for (const TImageOut& image : images_)
        bytes += image.Bytes.size() + 4 + 256;
    bin_.reserve(bytes + 65536);
  }

  size_t AddView(const void* data, size_t length, int target) {
    while (bin_.size() % 4 != 0)
      bin_ += '\0';
    views_.push_back({bin_.size(), length, target});
    bin_.append(static_cast<const char*>(data), length);
    return views_.size() - 1;
  }

  // A float accessor of `width` components per element, with its bounds.
  size_t AddFloats(const std::vector<float>& values, size_t width, const char* type) {
    TAccessor accessor;
    accessor.View = AddView(values.data(), values.size() * sizeof(float), kArrayBuffer);
    accessor.Count = values.size() / width;
    accessor.Type = type;
    accessor.Min.resize(width);
    accessor.Max.resize(width);
    for (size_t k = 0; k < width; ++k) {
      float lo = values[k], hi = values[k];
      for (size_t i = width + k; i < values.size(); i += width) {
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
      }
      accessor.Min[k] = lo;
      accessor.Max[k] = hi;
    }
    accessors_.push_back(std::move(accessor));
    return accessors_.size() - 1;
  }

  size_t AddIndices(const std::vector<uint32_t>& indices, size_t cornerCount) {
    TAccessor accessor;
    accessor.Count = indices.size();
    accessor.Type = "SCALAR";
    // 16 bits while the largest index stays below 65535, which marks a
    // primitive restart.
    if (cornerCount <= 65535) {
      std::vector<uint16_t> narrow(indices.begin(), indices.end());
      accessor.ComponentType = kUnsignedShort;
      accessor.View = AddView(narrow.data(), narrow.size() * 2, kElementArrayBuffer);
    } else {
      accessor.ComponentType = kUnsignedInt;
      accessor.View = AddView(indices.data(), indices.size() * 4, kElementArrayBuffer);
    }
    const auto [lo, hi] = std::minmax_element(indices.begin(), indices.end());
    accessor.IndexMin = *lo;
    accessor.IndexMax = *hi;
    accessors_.push_back(std::move(accessor));
    return accessors_.size() - 1;
  }

  // The glTF material of a batch's material, textured or not.
  size_t MaterialFor(const TMeshBatch& batch) {
    const bool textured =
        batch.Map != nullptr && !batch.Smooth.TexCoords.empty() && TextureFor(*batch.Map) >= 0;
    const auto key = std::make_pair(batch.Material, textured);
    if (auto known = materialIndex_.find(key); known != materialIndex_.end()) return known->second;
    TMaterialOut out;
    const TASEMaterial* material = batch.Material;
    const TASEColor diffuse = material != nullptr ? material->Diffuse : kNeutralGrey;
    const float shown[3] = {Clamp01(diffuse.R), Clamp01(diffuse.G), Clamp01(diffuse.B)};
    float selfIllum = 0;
    if (material != nullptr) {
      out.Name = Utf8FromFileText(material->Name);
      // A transparency of 1, which is also what a file that states none
      // reads as, would hide the material: it is taken as opaque.
      const float transparency = material->Transparency;
      if (std::isfinite(transparency) && transparency > 0 && transparency < 1)
        out.BaseColor[3] = 1 - transparency;
      out.Roughness = RoughnessFromShine(material->Shine);
      out.DoubleSided = MaterialTwoSided(*material);
      selfIllum = Clamp01(material->SelfIllum);
    } else {
      out.Name = "Default";
      out.Roughness = RoughnessFromShine(0);
    }
    if (textured) {
      // The texture takes the place of the diffuse colour, as in file mode.
      out.Texture = TextureFor(*batch.Map);
      const TMapTransform transform = MapTransformOf(*batch.Map);
      if (!transform.IsIdentity() && TransformExpressible(transform)) {
        out.HasTransform = true;
        out.Transform = KhrTransform(transform);
        usesTransform_ = true;
      }
      for (float& e : out.Emissive)
        e = float(SrgbToLinear(selfIllum));
    } else {
      for (int i = 0; i < 3; ++i) {
        out.BaseColor[i] = float(SrgbToLinear(shown[i]));
        out.Emissive[i] = float(SrgbToLinear(selfIllum * shown[i]));
      }
    }
    materials_.push_back(std::move(out));
    materialIndex_.emplace(key, materials_.size() - 1);
    return materials_.size() - 1;
  }

  void AddMesh(TNode& node) {
    TMeshObject& object = *node.Mesh;
    size_t drawn = 0;
    for (const TMeshBatch& batch : object.Batches)
      drawn += batch.Smooth.Indices.size() / 3;
    const TASEMesh& mesh = *node.Object->Mesh;
    const size_t faces = mesh.FaceList != nullptr ? mesh.FaceList->Faces.size() : 0;
    if (faces > drawn)
      Warn("object " + Quoted(node.Object->NodeName) + ": " + std::to_string(faces - drawn) +
           (faces - drawn == 1 ? " face" : " faces") +
           " left out (no area, a corner outside the vertex list or not finite)");
    if (object.Batches.empty()) return;

    TMeshOut out;
    out.Name = node.Name;
    const bool moved = !node.Inverse.IsIdentity();
    for (TMeshBatch& batch : object.Batches) {
      TCornerArrays& arrays = batch.Smooth;
      TPrimitiveOut primitive;
      primitive.Material = MaterialFor(batch);
      if (moved) ToNodeFrame(arrays, node);
      primitive.Attributes.emplace_back("POSITION", AddFloats(arrays.Positions, 3, "VEC3"));
      primitive.Attributes.emplace_back("NORMAL", AddFloats(arrays.Normals, 3, "VEC3"));
      // Every channel's coordinates, V flipped for glTF's image origin:
      // channel 1 first, so that the texture reads TEXCOORD_0.
      size_t set = 0;
      auto addTexCoords = [&](std::vector<float>& uv) {
        for (size_t i = 1; i < uv.size(); i += 2)
          uv[i] = 1 - uv[i];
        primitive.Attributes.emplace_back("TEXCOORD_" + std::to_string(set++),
                                          AddFloats(uv, 2, "VEC2"));
      };
      if (!arrays.TexCoords.empty()) addTexCoords(arrays.TexCoords);
      for (std::vector<float>& uv : arrays.MoreTexCoords)
        addTexCoords(uv);
      if (!object.MoreChannels.empty()) {
        if (!arrays.TexCoords.empty()) primitive.Channels.push_back(1);
        primitive.Channels.insert(primitive.Channels.end(), object.MoreChannels.begin(),
                                  object.MoreChannels.end());
      }
      if (!arrays.Colors.empty()) {
        for (float& c : arrays.Colors)
          c = float(SrgbToLinear(c));
        primitive.Attributes.emplace_back("COLOR_0", AddFloats(arrays.Colors, 3, "VEC3"));
      }
      primitive.Indices = AddIndices(arrays.Indices, arrays.CornerCount());
      out.Primitives.push_back(std::move(primitive));
      arrays = {};  // written: its memory goes back before the next batch's
    }
    node.MeshIndex = static_cast<int>(meshes_.size());
    meshes_.push_back(std::move(out));
  }

  // Positions into the node's frame, normals with them (by the transpose of
  // the node's world matrix, which undoes its inverse-transpose).
  static void ToNodeFrame(TCornerArrays& arrays, const TNode& node) {
    TAffine moved;
    moved.T = node.World.T;
    if (node.World.A == moved.A) {
      // Moved only: the normals stay as they are.
      for (size_t i = 0; i + 2 < arrays.Positions.size(); i += 3)
        for (size_t k = 0; k < 3; ++k)
          arrays.Positions[i + k] = float(double(arrays.Positions[i + k]) - moved.T[k]);
      return;
    }
    for (size_t i = 0; i + 2 < arrays.Positions.size(); i += 3) {
      const auto p = node.Inverse.Apply(
          {arrays.Positions[i], arrays.Positions[i + 1], arrays.Positions[i + 2]});
      for (size_t k = 0; k < 3; ++k)
        arrays.Positions[i + k] = float(p[k]);
      const auto n = node.World.TransposeApply(
          {arrays.Normals[i], arrays.Normals[i + 1], arrays.Normals[i + 2]});
      const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
      for (size_t k = 0; k < 3; ++k)
        arrays.Normals[i + k] = length > 0 ? float(n[k] / length) : (k == 2 ? 1.0f : 0.0f);
    }
  }

  void WriteNode(TJsonText& json, const TNode& node, bool root) {
    json.BeginObject();
    if (!node.Name.empty()) json.Member("name", node.Name);
    if (!node.Children.empty()) {
      json.Key("children");
      json.BeginArray();
      for (size_t child : node.Children)
        json.Integer(int64_t(child));
      json.EndArray();
    }
    if (node.MeshIndex >= 0) json.Member("mesh", int64_t(node.MeshIndex));
    if (root) {
      if (!options_.ZUp) {
        const float turn[4] = {-kHalfSqrt2, 0, 0, kHalfSqrt2};
        json.Member("rotation", turn, 4);
      }
      if (Scale() != 1) {
        const float scale[3] = {Scale(), Scale(), Scale()};
        json.Member("scale", scale, 3);
      }
    } else {
      const TTrs& t = node.Trs;
      if (t.Translation != std::array<float, 3>{0, 0, 0})
        json.Member("translation", t.Translation.data(), 3);
      if (t.Rotation != std::array<float, 4>{0, 0, 0, 1})
        json.Member("rotation", t.Rotation.data(), 4);
      if (t.Scale != std::array<float, 3>{1, 1, 1}) json.Member("scale", t.Scale.data(), 3);
    }
    json.EndObject();
  }

  void WriteTextureInfo(TJsonText& json, const char* key, const TMaterialOut& material) {
    json.Key(key);
    json.BeginObject();
    json.Member("index", int64_t(material.Texture));
    if (material.HasTransform) {
      const TTextureTransform& t = material.Transform;
      json.Key("extensions");
      json.BeginObject();
      json.Key("KHR_texture_transform");
      json.BeginObject();
      json.Member("offset", t.Offset, 2);
      if (t.Rotation != 0) json.Member("rotation", t.Rotation);
      json.Member("scale", t.Scale, 2);
      json.EndObject();
      json.EndObject();
    }
    json.EndObject();
  }

  void WriteMaterial(TJsonText& json, const TMaterialOut& material) {
    json.BeginObject();
    json.Member("name", material.Name);
    json.Key("pbrMetallicRoughness");
    json.BeginObject();
    if (material.BaseColor[0] != 1 || material.BaseColor[1] != 1 || material.BaseColor[2] != 1 ||
        material.BaseColor[3] != 1)
      json.Member("baseColorFactor", material.BaseColor, 4);
    if (material.Texture >= 0) WriteTextureInfo(json, "baseColorTexture", material);
    json.Member("metallicFactor", 0.0f);
    json.Member("roughnessFactor", material.Roughness);
    json.EndObject();
    if (material.Emissive[0] != 0 || material.Emissive[1] != 0 || material.Emissive[2] != 0) {
      json.Member("emissiveFactor", material.Emissive, 3);
      if (material.Texture >= 0) WriteTextureInfo(json, "emissiveTexture", material);
    }
    if (material.BaseColor[3] < 1) json.Member("alphaMode", "BLEND");
    if (material.DoubleSided) {
      json.Key("doubleSided");
      json.Bool(true);
    }
    json.EndObject();
  }

  void WriteAccessor(TJsonText& json, const TAccessor& accessor) {
    json.BeginObject();
    json.Member("bufferView", int64_t(accessor.View));
    json.Member("componentType", int64_t(accessor.ComponentType));
    json.Member("count", int64_t(accessor.Count));
    json.Member("type", accessor.Type);
    if (accessor.ComponentType == kFloat) {
      json.Member("min", accessor.Min.data(), accessor.Min.size());
      json.Member("max", accessor.Max.data(), accessor.Max.size());
    } else {
      json.Key("min");
      json.BeginArray();
      json.Integer(accessor.IndexMin);
      json.EndArray();
      json.Key("max");
      json.BeginArray();
      json.Integer(accessor.IndexMax);
      json.EndArray();
    }
    json.EndObject();
  }

  std::string Json() {
    TJsonText json;
    json.BeginObject();
    json.Key("asset");
    json.BeginObject();
    json.Member("generator", "Tessaly " TESSALY_VERSION);
    json.Member("version", "2.0");
    std::string comment;
    for (const auto& c : document_.Comments)
      if (c != nullptr) comment += (comment.empty() ? "" : "\n") + Utf8FromFileText(c->Text);
    if (!options_.SourceName.empty() || !comment.empty()) {
      json.Key("extras");
      json.BeginObject();
      if (!options_.SourceName.empty())
        json.Member("source", Utf8FromFileText(BaseName(options_.SourceName)));
      if (!comment.empty()) json.Member("comment", comment);
      json.EndObject();
    }
    json.EndObject();
    if (usesTransform_) {
      json.Key("extensionsUsed");
      json.BeginArray();
      json.String("KHR_texture_transform");
      json.EndArray();
    }
    json.Member("scene", int64_t{0});
    json.Key("scenes");
    json.BeginArray();
    json.BeginObject();
    json.Key("nodes");
    json.BeginArray();
    json.Integer(0);
    json.EndArray();
    json.EndObject();
    json.EndArray();

    json.Key("nodes");
    json.BeginArray();
    for (size_t i = 0; i < nodes_.size(); ++i)
      WriteNode(json, nodes_[i], i == 0);
    json.EndArray();

    if (!meshes_.empty()) {
      json.Key("meshes");
      json.BeginArray();
      for (const TMeshOut& mesh : meshes_) {
        json.BeginObject();
        if (!mesh.Name.empty()) json.Member("name", mesh.Name);
        json.Key("primitives");
        json.BeginArray();
        for (const TPrimitiveOut& primitive : mesh.Primitives) {
          json.BeginObject();
          json.Key("attributes");
          json.BeginObject();
          for (const auto& [name, accessor] : primitive.Attributes)
            json.Member(name, int64_t(accessor));
          json.EndObject();
          json.Member("indices", int64_t(primitive.Indices));
          json.Member("material", int64_t(primitive.Material));
          if (!primitive.Channels.empty()) {
            json.Key("extras");
            json.BeginObject();
            json.Key("mappingChannels");
            json.BeginArray();
            for (size_t channel : primitive.Channels)
              json.Integer(int64_t(channel));
            json.EndArray();
            json.EndObject();
          }
          json.EndObject();
        }
        json.EndArray();
        json.EndObject();
      }
      json.EndArray();
    }

    if (!materials_.empty()) {
      json.Key("materials");
      json.BeginArray();
      for (const TMaterialOut& material : materials_)
        WriteMaterial(json, material);
      json.EndArray();
    }

    if (!images_.empty()) {
      json.Key("textures");
      json.BeginArray();
      for (size_t i = 0; i < images_.size(); ++i) {
        json.BeginObject();
        json.Member("sampler", int64_t{0});
        json.Member("source", int64_t(i));
        json.EndObject();
      }
      json.EndArray();
      // File mode's: repeated, linear, mipmapped.
      json.Key("samplers");
      json.BeginArray();
      json.BeginObject();
      json.Member("magFilter", int64_t{kLinear});
      json.Member("minFilter", int64_t{kLinearMipmapLinear});
      json.Member("wrapS", int64_t{kRepeat});
      json.Member("wrapT", int64_t{kRepeat});
      json.EndObject();
      json.EndArray();
      json.Key("images");
      json.BeginArray();
      for (size_t i = 0; i < images_.size(); ++i) {
        json.BeginObject();
        if (!images_[i].Name.empty()) json.Member("name", images_[i].Name);
        if (options_.Binary) {
          json.Member("bufferView", int64_t(imageViews_[i]));
          json.Member("mimeType", images_[i].MimeType);
        } else {
          json.Member("uri", UriOf(images_[i].FileName));
        }
        json.EndObject();
      }
      json.EndArray();
    }

    if (!accessors_.empty()) {
      json.Key("accessors");
      json.BeginArray();
      for (const TAccessor& accessor : accessors_)
        WriteAccessor(json, accessor);
      json.EndArray();
    }
    if (!views_.empty()) {
      json.Key("bufferViews");
      json.BeginArray();
      for (const TBufferView& view : views_) {
        json.BeginObject();
        json.Member("buffer", int64_t{0});
        if (view.Offset != 0) json.Member("byteOffset", int64_t(view.Offset));
        json.Member("byteLength", int64_t(view.Length));
        if (view.Target != 0) json.Member("target", int64_t(view.Target));
        json.EndObject();
      }
      json.EndArray();
      json.Key("buffers");
      json.BeginArray();
      json.BeginObject();
      json.Member("byteLength", int64_t(bin_.size()));
      if (!options_.Binary) json.Member("uri", UriOf(options_.FileStem + ".bin"));
      json.EndObject();
      json.EndArray();
    }
    json.EndObject();
    return json.Take();
  }

  TGltfResult Finish() {
    // Images go into the buffer in a GLB, beside the .gltf otherwise.
    if (options_.Binary)
      for (const TImageOut& image : images_)
        imageViews_.push_back(AddView(image.Bytes.data(), image.Bytes.size(), 0));
    while (bin_.size() % 4 != 0)
      bin_ += '\0';
    std::string json = Json();
    if (!options_.Binary) {
      result_.Json = std::move(json);
      if (!bin_.empty()) result_.Files.push_back({options_.FileStem + ".bin", std::move(bin_)});
      for (TImageOut& image : images_)
        result_.Files.push_back({image.FileName, std::move(image.Bytes)});
      return std::move(result_);
    }
    while (json.size() % 4 != 0)
      json += ' ';
    const uint64_t total = 12 + 8 + uint64_t(json.size()) + (bin_.empty() ? 0 : 8 + bin_.size());
    if (total > std::numeric_limits<uint32_t>::max()) {
      result_.Error = "the GLB file would take " + std::to_string(total >> 20) +
                      " MB, more than glTF's limit of 4 GB";
      return std::move(result_);
    }
    // The header and the JSON go in front of the binary chunk, in the room
    // reserved for them: the buffer's bytes move, but no new memory is
    // taken for a copy of the file.
    std::string head;
    auto word = [&](uint32_t value) {
      char bytes[4];
      std::memcpy(bytes, &value, 4);
      head.append(bytes, 4);
    };
    word(0x46546C67);  // "glTF"
    word(2);
    word(uint32_t(total));
    word(uint32_t(json.size()));
    word(0x4E4F534A);  // "JSON"
    head += json;
    if (!bin_.empty()) {
      word(uint32_t(bin_.size()));
      word(0x004E4942);  // "BIN"
    }
    bin_.insert(0, head);
    result_.Glb = std::move(bin_);
    return std::move(result_);
  }

  const TASEFile& document_;
  const TGltfOptions& options_;
  const TTextureProvider& textures_;
  TGltfResult result_;
  TMeshModel model_;
  std::vector<TNode> nodes_;
  std::vector<int> home_;
  std::map<std::string, int> textureByWritten_;
  std::map<std::string, int> imageByKey_;
  std::set<std::string> usedFileNames_;
  std::vector<TImageOut> images_;
  std::vector<size_t> imageViews_;
  std::map<std::pair<const TASEMaterial*, bool>, size_t> materialIndex_;
  std::vector<TMaterialOut> materials_;
  std::vector<TMeshOut> meshes_;
  std::vector<TAccessor> accessors_;
  std::vector<TBufferView> views_;
  std::string bin_;
  bool usesTransform_ = false;
};

}  // namespace

float RoughnessFromShine(float shine) {
  const double exponent = 128.0 * Clamp01(shine);
  return float(std::sqrt(std::sqrt(2 / (exponent + 2))));
}

TGltfResult WriteGltf(const TASEFile& document, const TGltfOptions& options,
                      const TTextureProvider& textures) {
  return TGltfBuilder(document, options, textures).Run();
}

}  // namespace tessaly
