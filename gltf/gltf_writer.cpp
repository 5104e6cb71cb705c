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
#include "gltf/gltf_animation.h"
#include "gltf/json_text.h"
#include "gltf/node_transform.h"
#include "mesh/animation.h"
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
  int Parent = -1;     // -1: the root
  int SceneNode = -1;  // in TSceneAnimation's nodes; -1: the root or a group
  const TASEGeomObject* Object = nullptr;
  int Camera = -1, Light = -1;  // indices of the written camera and light
  bool Placed = true;           // false: its TM fell back to the identity
  TNodeAnimation Animation;
  TMeshObject* Mesh = nullptr;  // the object's triangles, when it has a mesh
  TTrs Trs;
  TAffine World;  // in the file's frame, the root's turn and scale left out
  TAffine Inverse;
  int MeshIndex = -1;
  std::vector<size_t> Children;
};

struct TSamplerOut {
  size_t Input = 0, Output = 0;
  bool CubicSpline = false;
  size_t Node = 0;
  const char* Path = "translation";
};

struct TCameraOut {
  std::string Name;
  float YFov = 0, ZNear = 0, ZFar = 0;  // ZFar 0: none
};

struct TLightOut {
  std::string Name;
  const char* Type = "point";
  float Color[3] = {1, 1, 1};
  float Intensity = 1;
  float Inner = 0, Outer = 0.7853982f;  // spots' cone angles
};

// The aspect ratio written with cameras, which the file does not give.
constexpr double kCameraAspect = 4.0 / 3.0;

class TGltfBuilder {
 public:
  TGltfBuilder(const TASEFile& document, const TGltfOptions& options,
               const TTextureProvider& textures)
      : document_(document), options_(options), textures_(textures), scene_(document) {}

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
    AddAnimation();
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
  // the first object of a group, the group; then helpers, cameras each
  // followed by its target and lights likewise, as the evaluator lists
  // them (each group's node made when first needed). Each node hangs under
  // its parent as the evaluator links them (the first node its *NODE_PARENT
  // names, loops cut), else under its group or the root.
  void BuildNodes() {
    nodes_.emplace_back().Name = options_.SourceName.empty()
                                     ? std::string("ASE scene")
                                     : Utf8FromFileText(StemOf(BaseName(options_.SourceName)));
    std::map<const void*, const TASEGroup*> groupOf;
    for (const auto& group : document_.Groups) {
      if (group == nullptr) continue;
      for (const auto& h : group->HelperObjects)
        groupOf.emplace(h.get(), group.get());
      for (const auto& c : group->CameraObjects)
        groupOf.emplace(c.get(), group.get());
      for (const auto& l : group->LightObjects)
        groupOf.emplace(l.get(), group.get());
    }
    std::map<const TASEGroup*, int> groupNodes;
    std::vector<int> home;  // the group node or root each node falls back to
    home.push_back(-1);
    const auto homeOf = [&](const TASEGroup* group) {
      if (group == nullptr) return 0;
      auto [known, added] = groupNodes.emplace(group, 0);
      if (added) {
        known->second = static_cast<int>(nodes_.size());
        TNode& node = nodes_.emplace_back();
        node.Name = Utf8FromFileText(group->Name);
        node.Parent = 0;
        home.push_back(0);
      }
      return known->second;
    };
    const std::vector<TSceneNode>& scene = scene_.Nodes();
    std::vector<int> written(scene.size(), -1);  // scene node -> glTF node
    const auto add = [&](size_t sceneIndex, const TASEGroup* group) -> TNode& {
      const int parent = homeOf(group);
      written[sceneIndex] = static_cast<int>(nodes_.size());
      TNode& node = nodes_.emplace_back();
      node.Name = Utf8FromFileText(scene[sceneIndex].Name);
      node.Parent = parent;
      node.SceneNode = static_cast<int>(sceneIndex);
      home.push_back(parent);
      return node;
    };
    size_t sceneIndex = 0, meshObject = 0;
    ForEachGeomObject(document_, [&](const TASEGeomObject& object, const TASEGroup* group) {
      TNode& node = add(sceneIndex++, group);
      node.Object = &object;
      if (object.Mesh != nullptr) node.Mesh = &model_.Objects[meshObject++];
    });
    for (; sceneIndex < scene.size(); ++sceneIndex) {
      const TSceneNode& from = scene[sceneIndex];
      const void* block = from.Helper != nullptr   ? static_cast<const void*>(from.Helper)
                          : from.Camera != nullptr ? static_cast<const void*>(from.Camera)
                                                   : static_cast<const void*>(from.Light);
      const auto group = groupOf.find(block);
      TNode& node = add(sceneIndex, group == groupOf.end() ? nullptr : group->second);
      if (from.Kind == TNodeKind::Camera) node.Camera = AddCamera(*from.Camera);
      if (from.Kind == TNodeKind::Light) node.Light = AddLight(*from.Light);
    }
    home_ = std::move(home);

    // Parent links as the evaluator made them; a link it cut to a node that
    // is there closed a loop.
    std::set<std::string> names;
    for (const TSceneNode& node : scene)
      names.insert(node.Name);
    for (size_t i = 0; i < scene.size(); ++i) {
      TNode& node = nodes_[size_t(written[i])];
      const int32_t parent = scene[i].Parent;
      if (parent >= 0) {
        node.Parent = written[size_t(parent)];
        continue;
      }
      const std::string& parentName = NodeParentOf(scene[i]);
      if (parentName.empty() || parentName == scene[i].Name || names.count(parentName) == 0)
        continue;
      Warn(KindName(scene[i]) + " " + Quoted(scene[i].Name) + ": its *NODE_PARENT " +
           Quoted(parentName) + " makes a loop; the link is left out");
    }
  }

  static const std::string& NodeParentOf(const TSceneNode& node) {
    static const std::string kNone;
    switch (node.Kind) {
      case TNodeKind::Object:
        return node.Object->NodeParent;
      case TNodeKind::Helper:
        return node.Helper->NodeParent;
      case TNodeKind::Camera:
        return node.Camera->NodeParent;
      case TNodeKind::Light:
        return node.Light->NodeParent;
      default:
        return kNone;  // targets name no parent
    }
  }

  static std::string KindName(const TSceneNode& node) {
    switch (node.Kind) {
      case TNodeKind::Object:
        return "object";
      case TNodeKind::Helper:
        return "helper";
      case TNodeKind::Camera:
        return "camera";
      case TNodeKind::Light:
        return "light";
      default:
        return "target";
    }
  }

  // A perspective camera. The file's field of view is horizontal (across
  // the view), glTF's vertical: they are tied by the aspect ratio, which the
  // file does not give; 4:3, the usual render size's, is written with it.
  // The clipping distances are the file's when they make sense
  // (0 < near < far), else the far one alone, else none (glTF's infinite
  // projection, with a near distance of a thousandth of the far one or 0.1).
  int AddCamera(const TASECameraObject& camera) {
    TCameraOut out;
    out.Name = Utf8FromFileText(camera.NodeName);
    double fov = camera.Settings ? camera.Settings->FOV : 0;
    if (!(fov > 0.001 && fov < 3.1)) fov = 0.7853981633974483;  // 45 degrees
    const TSinCos half = ExactSinCos(fov / 2);
    out.YFov = float(2 * ExactAtan2(half.Sin / kCameraAspect, half.Cos));
    const double near = camera.Settings ? camera.Settings->Near : 0;
    const double far = camera.Settings ? camera.Settings->Far : 0;
    const bool farUsable = std::isfinite(far) && far > 0 && far < 1e30;
    if (farUsable) out.ZFar = float(far);
    out.ZNear = std::isfinite(near) && near > 0 && (!farUsable || near < far) ? float(near)
                : farUsable                                                   ? float(far / 1000)
                                                                              : 0.1f;
    if (!(out.ZNear > 0)) out.ZNear = 0.1f;
    if (out.ZFar > 0 && !(out.ZFar > out.ZNear)) out.ZFar = 0;
    cameras_.push_back(std::move(out));
    return static_cast<int>(cameras_.size() - 1);
  }

  // A KHR_lights_punctual light: omni lights are point lights, directional
  // ones directional, others (target and free spots) spots whose cones are
  // half the hotspot's and falloff's angles, or point lights when they have
  // no cone. The colour goes from display
  // values to linear as materials' do; the intensity is the file's
  // multiplier (a light switched off has 0). The file does not say whether
  // its attenuation is on, so no range is written.
  int AddLight(const TASELightObject& light) {
    TLightOut out;
    out.Name = Utf8FromFileText(light.NodeName);
    const std::string& type = light.Type;
    out.Type = type == "Omni"                             ? "point"
               : type.find("Direct") != std::string::npos ? "directional"
                                                          : "spot";
    if (light.Settings) {
      const TASELightSettings& settings = *light.Settings;
      for (int i = 0; i < 3; ++i) {
        const float c = i == 0 ? settings.Color.R : i == 1 ? settings.Color.G : settings.Color.B;
        out.Color[i] = float(SrgbToLinear(Clamp01(c)));
      }
      out.Intensity = std::isfinite(settings.Intensity) ? std::max(0.0f, settings.Intensity) : 1;
      constexpr double kHalfDegree = 3.141592653589793 / 360;
      double outer = std::isfinite(settings.Falloff) ? settings.Falloff * kHalfDegree : 0;
      if (!(outer > 0) || outer > 1.5707963267948966) outer = 1.5707963267948966;
      double inner = std::isfinite(settings.Hotspot) ? settings.Hotspot * kHalfDegree : 0;
      inner = std::clamp(inner, 0.0, outer * 0.999);
      // glTF's bound, pi / 2, read as a float must not pass it.
      out.Outer = std::min(float(outer), 1.5707963f);
      out.Inner = std::min(float(inner), std::nextafter(out.Outer, 0.0f));
    }
    // A spot without a cone (as sky lights are written) shines every way.
    if (std::string(out.Type) == "spot" &&
        !(light.Settings && std::isfinite(light.Settings->Falloff) && light.Settings->Falloff > 0))
      out.Type = "point";
    if (!light.UseLight) out.Intensity = 0;
    lights_.push_back(std::move(out));
    return static_cast<int>(lights_.size() - 1);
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
    std::vector<uint8_t> steady(nodes_.size(), 1);  // placed, and every parent too
    const double startTick = AnimationStartTick(scene_);
    const bool animated = scene_.IsAnimated();
    for (size_t i : order) {
      TNode& node = nodes_[i];
      if (node.SceneNode < 0) continue;
      const TSceneNode& from = scene_.Nodes()[size_t(node.SceneNode)];
      const TAffine& parentWorld = nodes_[size_t(node.Parent)].World;
      const TAffine tm = from.NodeTM != nullptr ? WorldMatrix(*from.NodeTM) : TAffine{};
      const bool usable = UsableNodeMatrix(tm);
      // In a scene that moves, nodes take the evaluator's rest pose, so that
      // channels' values, and the nodes below them, mean the same as there;
      // the vertices follow. A still scene keeps the TRS nearest each TM.
      bool restPose = false;
      if (animated && steady[size_t(node.Parent)] && usable) {
        node.Animation = AnimateNode(scene_, size_t(node.SceneNode), startTick);
        restPose = node.Animation.RestAlongAxes || node.Animation.Baked;
      }
      TAffine parentInverse, world, inverse;
      TTrs trs;
      bool placed = usable && Invert(parentWorld, parentInverse);
      if (placed && restPose) {
        trs = node.Animation.Rest;
      } else if (placed) {
        placed = DecomposeTrs(parentInverse * tm, trs);
      }
      if (placed) {
        world = parentWorld * TrsMatrix(trs);
        placed = Invert(world, inverse) && Fits(node, inverse);
      }
      if (!placed) {
        Warn(KindName(from) + " " + Quoted(from.Name) +
             (usable ? ": its node transform cannot be written"
                     : ": its node TM is singular or not finite") +
             (node.Mesh != nullptr ? "; its vertices are kept in world space" : "") +
             (node.Animation.Channels.empty() ? "" : "; its animation is left out"));
        node.Parent = home_[i];
        node.Animation = {};
        steady[i] = 0;
        trs = {};
        world = inverse = {};
      } else {
        steady[i] = steady[size_t(node.Parent)];
        if (node.Animation.OutOfRange)
          Warn(KindName(from) + " " + Quoted(from.Name) +
               ": its animation is left out, as a value of it is beyond a float's range");
        if (node.Animation.Baked)
          Warn(KindName(from) + " " + Quoted(from.Name) +
               ": its stretch is not along its own axes, which glTF's scale cannot state; its "
               "animation is baked at every frame into the nearest translation, rotation and "
               "scale");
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
  size_t AddFloats(const std::vector<float>& values, size_t width, const char* type,
                   int target = kArrayBuffer) {
    TAccessor accessor;
    accessor.View = AddView(values.data(), values.size() * sizeof(float), target);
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

  // One animation for the file, named after its scene: *SCENE_FILENAME
  // without its folder and extension, else the source file's name. Each
  // node's channels, with their times shared where they are the same.
  void AddAnimation() {
    bool meshAnimation = false;
    ForEachGeomObject(document_, [&](const TASEGeomObject& object, const TASEGroup*) {
      meshAnimation = meshAnimation || object.MeshAnimation != nullptr;
    });
    if (meshAnimation)
      Warn("*MESH_ANIMATION (a mesh for each frame) is not played: the first mesh is written");
    for (size_t i = 0; i < nodes_.size(); ++i) {
      std::vector<std::pair<const std::vector<float>*, size_t>> inputs;
      for (const TAnimationChannel& channel : nodes_[i].Animation.Channels) {
        size_t input = 0;
        bool shared = false;
        for (const auto& [times, accessor] : inputs)
          if (*times == channel.Times) {
            input = accessor;
            shared = true;
          }
        if (!shared) {
          input = AddFloats(channel.Times, 1, "SCALAR", 0);
          inputs.emplace_back(&channel.Times, input);
        }
        const bool rotation = channel.Path == TChannelPath::Rotation;
        TSamplerOut sampler;
        sampler.Input = input;
        sampler.Output = AddFloats(channel.Values, rotation ? 4 : 3, rotation ? "VEC4" : "VEC3", 0);
        sampler.CubicSpline = channel.CubicSpline;
        sampler.Node = i;
        sampler.Path = channel.Path == TChannelPath::Translation ? "translation"
                       : rotation                                ? "rotation"
                                                                 : "scale";
        samplers_.push_back(sampler);
      }
    }
    if (samplers_.empty()) return;
    const std::string& sceneFile = document_.Scene ? document_.Scene->FileName : std::string();
    animationName_ = !StemOf(BaseName(sceneFile)).empty()
                         ? Utf8FromFileText(StemOf(BaseName(sceneFile)))
                         : nodes_[0].Name;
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
    if (node.Camera >= 0) json.Member("camera", int64_t(node.Camera));
    if (node.Light >= 0) {
      json.Key("extensions");
      json.BeginObject();
      json.Key("KHR_lights_punctual");
      json.BeginObject();
      json.Member("light", int64_t(node.Light));
      json.EndObject();
      json.EndObject();
    }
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

  static void WriteLight(TJsonText& json, const TLightOut& light) {
    json.BeginObject();
    if (!light.Name.empty()) json.Member("name", light.Name);
    json.Member("type", light.Type);
    json.Member("color", light.Color, 3);
    json.Member("intensity", light.Intensity);
    if (std::string(light.Type) == "spot") {
      json.Key("spot");
      json.BeginObject();
      json.Member("innerConeAngle", light.Inner);
      json.Member("outerConeAngle", light.Outer);
      json.EndObject();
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
    if (!lights_.empty() || usesTransform_) {
      json.Key("extensionsUsed");
      json.BeginArray();
      if (!lights_.empty()) json.String("KHR_lights_punctual");
      if (usesTransform_) json.String("KHR_texture_transform");
      json.EndArray();
    }
    if (!lights_.empty()) {
      json.Key("extensions");
      json.BeginObject();
      json.Key("KHR_lights_punctual");
      json.BeginObject();
      json.Key("lights");
      json.BeginArray();
      for (const TLightOut& light : lights_)
        WriteLight(json, light);
      json.EndArray();
      json.EndObject();
      json.EndObject();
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

    if (!cameras_.empty()) {
      json.Key("cameras");
      json.BeginArray();
      for (const TCameraOut& camera : cameras_) {
        json.BeginObject();
        if (!camera.Name.empty()) json.Member("name", camera.Name);
        json.Member("type", "perspective");
        json.Key("perspective");
        json.BeginObject();
        json.Member("aspectRatio", float(kCameraAspect));
        json.Member("yfov", camera.YFov);
        if (camera.ZFar > 0) json.Member("zfar", camera.ZFar);
        json.Member("znear", camera.ZNear);
        json.EndObject();
        json.EndObject();
      }
      json.EndArray();
    }

    if (!samplers_.empty()) {
      json.Key("animations");
      json.BeginArray();
      json.BeginObject();
      if (!animationName_.empty()) json.Member("name", animationName_);
      json.Key("channels");
      json.BeginArray();
      for (size_t i = 0; i < samplers_.size(); ++i) {
        json.BeginObject();
        json.Member("sampler", int64_t(i));
        json.Key("target");
        json.BeginObject();
        json.Member("node", int64_t(samplers_[i].Node));
        json.Member("path", samplers_[i].Path);
        json.EndObject();
        json.EndObject();
      }
      json.EndArray();
      json.Key("samplers");
      json.BeginArray();
      for (const TSamplerOut& sampler : samplers_) {
        json.BeginObject();
        json.Member("input", int64_t(sampler.Input));
        json.Member("interpolation", sampler.CubicSpline ? "CUBICSPLINE" : "LINEAR");
        json.Member("output", int64_t(sampler.Output));
        json.EndObject();
      }
      json.EndArray();
      json.EndObject();
      json.EndArray();
    }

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
  const TSceneAnimation scene_;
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
  std::vector<TCameraOut> cameras_;
  std::vector<TSamplerOut> samplers_;
  std::string animationName_;
  std::vector<TLightOut> lights_;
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
