// The writer's builder: the nodes and their transforms, the meshes with
// their primitives, the materials and their textures, cameras, lights and
// the animation's samplers, gathered into a gltf::TGltfAsset; then the JSON
// (gltf_json.h) and, for a GLB, its framing (glb_file.h).
#include "gltf/gltf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "base/exact_math.h"
#include "base/utf8_text.h"
#include "gltf/glb_file.h"
#include "gltf/gltf_animation.h"
#include "gltf/gltf_asset.h"
#include "gltf/gltf_json.h"
#include "gltf/node_transform.h"
#include "mesh/mesh_geometry.h"
#include "mesh/mesh_model.h"
#include "scene/animation.h"
#include "texture/texture_image.h"
#include "texture/texture_search.h"

namespace tessaly {

namespace {

using namespace gltf;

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

float Clamp01(float value) {
  return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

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
    for (TNode& node : asset_.Nodes)
      if (node.Mesh != nullptr) AddMesh(node);
    AddAnimation();
    return Finish();
  }

 private:
  // A warning at a line of the file (0: none applies).
  void Warn(int line, std::string message) {
    result_.Warnings.push_back({line, std::move(message)});
  }

  // The line of a node's block (*GEOMOBJECT, *HELPEROBJECT...; a target's
  // is its own *NODE_TM), of its transform, and of its animation, each
  // falling back to the one before.
  static int BlockLine(const TSceneNode& node) {
    if (node.Kind == TNodeKind::CameraTarget || node.Kind == TNodeKind::LightTarget)
      return node.NodeTM != nullptr ? node.NodeTM->Line : 0;
    return node.Object   ? node.Object->Line
           : node.Helper ? node.Helper->Line
           : node.Camera ? node.Camera->Line
           : node.Light  ? node.Light->Line
                         : 0;
  }
  static int TransformLine(const TSceneNode& node) {
    return node.NodeTM != nullptr ? node.NodeTM->Line : BlockLine(node);
  }
  static int AnimationLine(const TSceneNode& node) {
    return node.Animation != nullptr ? node.Animation->Line : TransformLine(node);
  }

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
      Warn(map.BitmapLine,
           file.Error.empty() ? "texture " + Quoted(map.Bitmap) + " not found" : file.Error);
      return -1;
    }
    if (auto image = imageByKey_.find(file.Key); image != imageByKey_.end())
      return known->second = image->second;
    TImage decoded;
    std::string why;
    if (!DecodeImage(file.Bytes, kTextureMemoryBudget, decoded, why)) {
      Warn(map.BitmapLine, "texture " + Quoted(map.Bitmap) + " (" + Utf8FromFileText(file.Name) +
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
        Warn(map.BitmapLine, "texture " + Quoted(map.Bitmap) + " (" +
                                 Utf8FromFileText(file.Name) +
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
    const int index = static_cast<int>(asset_.Images.size());
    asset_.Images.push_back(std::move(image));
    imageByKey_.emplace(file.Key, index);
    return known->second = index;
  }

  // The nodes: the root, then in the walk's order each object and, before
  // the first object of a group, the group (and the groups nested in it that
  // hold the object, outermost first); then helpers, cameras each followed
  // by its target and lights likewise, as the evaluator lists them (each
  // group's node made when first needed). Each node hangs under its parent
  // as the evaluator links them (the first node its *NODE_PARENT names,
  // loops cut), else under its innermost group or the root.
  void BuildNodes() {
    asset_.Nodes.emplace_back().Name =
        options_.SourceName.empty() ? std::string("ASE scene")
                                    : Utf8FromFileText(StemOf(BaseName(options_.SourceName)));
    // Where a node stands: its group, the list of its kind in the nested
    // groups' spans, and its place in the group's list of that kind.
    struct TInGroup {
      const TASEGroup* Group = nullptr;
      TASEGroupSpan TASENestedGroup::*Span = nullptr;
      size_t Index = 0;
    };
    std::map<const void*, TInGroup> groupOf;
    for (const auto& group : document_.Groups) {
      if (group == nullptr) continue;
      const auto list = [&](const auto& nodes, TASEGroupSpan TASENestedGroup::*span) {
        for (size_t i = 0; i < nodes.size(); ++i)
          groupOf.emplace(nodes[i].get(), TInGroup{group.get(), span, i});
      };
      list(group->GeomObjects, &TASENestedGroup::GeomObjects);
      list(group->HelperObjects, &TASENestedGroup::HelperObjects);
      list(group->CameraObjects, &TASENestedGroup::CameraObjects);
      list(group->LightObjects, &TASENestedGroup::LightObjects);
    }
    std::map<const void*, int> groupNodes;  // by TASEGroup or TASENestedGroup
    std::vector<int> home;  // the group node or root each node falls back to
    home.push_back(-1);
    const auto groupNode = [&](const void* group, const std::string& name, int parent) {
      auto [known, added] = groupNodes.emplace(group, 0);
      if (added) {
        known->second = static_cast<int>(asset_.Nodes.size());
        TNode& node = asset_.Nodes.emplace_back();
        node.Name = Utf8FromFileText(name);
        node.Parent = parent;
        home.push_back(parent);
      }
      return known->second;
    };
    // The node of the innermost group that holds the block.
    const auto homeOf = [&](const void* block) {
      const auto in = groupOf.find(block);
      if (in == groupOf.end()) return 0;
      const TInGroup& at = in->second;
      int parent = groupNode(at.Group, at.Group->Name, 0);
      const std::vector<std::unique_ptr<TASENestedGroup>>* nested = &at.Group->Groups;
      for (size_t g = 0; g < nested->size();) {
        const TASENestedGroup& inner = *(*nested)[g];
        const TASEGroupSpan& span = inner.*at.Span;
        if (at.Index >= span.Begin && at.Index < span.End) {
          parent = groupNode(&inner, inner.Name, parent);
          nested = &inner.Groups;
          g = 0;
        } else {
          ++g;
        }
      }
      return parent;
    };
    const std::vector<TSceneNode>& scene = scene_.Nodes();
    std::vector<int> written(scene.size(), -1);  // scene node -> glTF node
    const auto add = [&](size_t sceneIndex, const void* block) -> TNode& {
      const int parent = homeOf(block);
      written[sceneIndex] = static_cast<int>(asset_.Nodes.size());
      TNode& node = asset_.Nodes.emplace_back();
      node.Name = Utf8FromFileText(scene[sceneIndex].Name);
      node.Parent = parent;
      node.SceneNode = static_cast<int>(sceneIndex);
      home.push_back(parent);
      return node;
    };
    size_t sceneIndex = 0, meshObject = 0;
    ForEachGeomObject(document_, [&](const TASEGeomObject& object, const TASEGroup*) {
      TNode& node = add(sceneIndex++, &object);
      node.Object = &object;
      if (object.Mesh != nullptr) node.Mesh = &model_.Objects[meshObject++];
    });
    for (; sceneIndex < scene.size(); ++sceneIndex) {
      const TSceneNode& from = scene[sceneIndex];
      const void* block = from.Helper != nullptr   ? static_cast<const void*>(from.Helper)
                          : from.Camera != nullptr ? static_cast<const void*>(from.Camera)
                                                   : static_cast<const void*>(from.Light);
      TNode& node = add(sceneIndex, block);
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
      TNode& node = asset_.Nodes[size_t(written[i])];
      const int32_t parent = scene[i].Parent;
      if (parent >= 0) {
        node.Parent = written[size_t(parent)];
        continue;
      }
      const std::string& parentName = NodeParentOf(scene[i]);
      if (parentName.empty() || parentName == scene[i].Name || names.count(parentName) == 0)
        continue;
      Warn(BlockLine(scene[i]), KindName(scene[i]) + " " + Quoted(scene[i].Name) +
                                    ": its *NODE_PARENT " + Quoted(parentName) +
                                    " makes a loop; the link is left out");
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
    asset_.Cameras.push_back(std::move(out));
    return static_cast<int>(asset_.Cameras.size() - 1);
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
    asset_.Lights.push_back(std::move(out));
    return static_cast<int>(asset_.Lights.size() - 1);
  }

  // The nodes' transforms, parents before children: each object's node
  // carries inverse(parent's world) x its TM, split into translation,
  // rotation and scale; its vertices go into the frame those values stand
  // for. A node whose TM is unusable, or whose vertices would not fit that
  // frame, keeps its vertices in world space under its group or the root.
  void PlaceNodes() {
    std::vector<std::vector<size_t>> children(asset_.Nodes.size());
    for (size_t i = 1; i < asset_.Nodes.size(); ++i)
      children[size_t(asset_.Nodes[i].Parent)].push_back(i);
    std::vector<size_t> order{0};
    for (size_t at = 0; at < order.size(); ++at)
      for (size_t child : children[order[at]])
        order.push_back(child);
    std::vector<uint8_t> steady(asset_.Nodes.size(), 1);  // placed, and every parent too
    const double startTick = AnimationStartTick(scene_);
    const bool animated = scene_.IsAnimated();
    for (size_t i : order) {
      TNode& node = asset_.Nodes[i];
      if (node.SceneNode < 0) continue;
      const TSceneNode& from = scene_.Nodes()[size_t(node.SceneNode)];
      const TAffine& parentWorld = asset_.Nodes[size_t(node.Parent)].World;
      const TAffine tm =
          from.NodeTM != nullptr ? AffineOf(MatrixOfNodeTM(*from.NodeTM)) : TAffine{};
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
        Warn(TransformLine(from),
             KindName(from) + " " + Quoted(from.Name) +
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
          Warn(AnimationLine(from),
               KindName(from) + " " + Quoted(from.Name) +
                   ": its animation is left out, as a value of it is beyond a float's range");
        if (node.Animation.Baked)
          Warn(AnimationLine(from),
               KindName(from) + " " + Quoted(from.Name) +
               ": its stretch is not along its own axes, which glTF's scale cannot state; its "
               "animation is baked at every frame into the nearest translation, rotation and "
               "scale");
      }
      node.Trs = trs;
      node.World = world;
      node.Inverse = inverse;
    }
    for (size_t i = 1; i < asset_.Nodes.size(); ++i)
      asset_.Nodes[size_t(asset_.Nodes[i].Parent)].Children.push_back(i);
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
      for (double value : {p.X, p.Y, p.Z})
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
      for (const TImageOut& image : asset_.Images)
        bytes += image.Bytes.size() + 4 + 256;
    asset_.Bin.reserve(bytes + 65536);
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
      out.DoubleSided = material->TwoSided;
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
        asset_.UsesTransform = true;
      }
      for (float& e : out.Emissive)
        e = float(SrgbToLinear(selfIllum));
    } else {
      for (int i = 0; i < 3; ++i) {
        out.BaseColor[i] = float(SrgbToLinear(shown[i]));
        out.Emissive[i] = float(SrgbToLinear(selfIllum * shown[i]));
      }
    }
    asset_.Materials.push_back(std::move(out));
    materialIndex_.emplace(key, asset_.Materials.size() - 1);
    return asset_.Materials.size() - 1;
  }

  void AddMesh(TNode& node) {
    TMeshObject& object = *node.Mesh;
    size_t drawn = 0;
    for (const TMeshBatch& batch : object.Batches)
      drawn += batch.Smooth.Indices.size() / 3;
    const TASEMesh& mesh = *node.Object->Mesh;
    const size_t faces = mesh.FaceList != nullptr ? mesh.FaceList->Faces.size() : 0;
    if (faces > drawn)
      Warn(node.Object->Line, "object " + Quoted(node.Object->NodeName) + ": " +
                                  std::to_string(faces - drawn) +
                                  (faces - drawn == 1 ? " face" : " faces") +
                                  " left out (no area, a corner outside the vertex list or not "
                                  "finite)");
    if (object.Batches.empty()) return;

    TMeshOut out;
    out.Name = node.Name;
    const bool moved = !node.Inverse.IsIdentity();
    // Under a node that mirrors, glTF takes the triangles' front from their
    // winding in the node's frame, where the mirror has turned the file's
    // winding round: it is turned back, so that the faces still face out.
    const bool mirrored = node.World.Determinant() < 0;
    for (TMeshBatch& batch : object.Batches) {
      TCornerArrays& arrays = batch.Smooth;
      TPrimitiveOut primitive;
      primitive.Material = MaterialFor(batch);
      if (moved) ToNodeFrame(arrays, node);
      if (mirrored)
        for (size_t t = 0; t + 2 < arrays.Indices.size(); t += 3)
          std::swap(arrays.Indices[t + 1], arrays.Indices[t + 2]);
      primitive.Attributes.emplace_back("POSITION", asset_.AddFloats(arrays.Positions, 3, "VEC3"));
      primitive.Attributes.emplace_back("NORMAL", asset_.AddFloats(arrays.Normals, 3, "VEC3"));
      // Every channel's coordinates, V flipped for glTF's image origin:
      // channel 1 first, so that the texture reads TEXCOORD_0.
      size_t set = 0;
      auto addTexCoords = [&](std::vector<float>& uv) {
        for (size_t i = 1; i < uv.size(); i += 2)
          uv[i] = 1 - uv[i];
        primitive.Attributes.emplace_back("TEXCOORD_" + std::to_string(set++),
                                          asset_.AddFloats(uv, 2, "VEC2"));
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
        primitive.Attributes.emplace_back("COLOR_0", asset_.AddFloats(arrays.Colors, 3, "VEC3"));
      }
      primitive.Indices = asset_.AddIndices(arrays.Indices, arrays.CornerCount());
      out.Primitives.push_back(std::move(primitive));
      arrays = {};  // written: its memory goes back before the next batch's
    }
    node.MeshIndex = static_cast<int>(asset_.Meshes.size());
    asset_.Meshes.push_back(std::move(out));
  }

  // One animation for the file, named after its scene: *SCENE_FILENAME
  // without its folder and extension, else the source file's name. Each
  // node's channels, with their times shared where they are the same.
  void AddAnimation() {
    const TASEMeshAnimation* meshAnimation = nullptr;
    ForEachGeomObject(document_, [&](const TASEGeomObject& object, const TASEGroup*) {
      if (meshAnimation == nullptr) meshAnimation = object.MeshAnimation.get();
    });
    if (meshAnimation != nullptr)
      Warn(meshAnimation->Line,
           "*MESH_ANIMATION (a mesh for each frame) is not played: the first mesh is written");
    for (size_t i = 0; i < asset_.Nodes.size(); ++i) {
      std::vector<std::pair<const std::vector<float>*, size_t>> inputs;
      for (const TAnimationChannel& channel : asset_.Nodes[i].Animation.Channels) {
        size_t input = 0;
        bool shared = false;
        for (const auto& [times, accessor] : inputs)
          if (*times == channel.Times) {
            input = accessor;
            shared = true;
          }
        if (!shared) {
          input = asset_.AddFloats(channel.Times, 1, "SCALAR", 0);
          inputs.emplace_back(&channel.Times, input);
        }
        const bool rotation = channel.Path == TChannelPath::Rotation;
        TSamplerOut sampler;
        sampler.Input = input;
        sampler.Output =
            asset_.AddFloats(channel.Values, rotation ? 4 : 3, rotation ? "VEC4" : "VEC3", 0);
        sampler.CubicSpline = channel.CubicSpline;
        sampler.Node = i;
        sampler.Path = channel.Path == TChannelPath::Translation ? "translation"
                       : rotation                                ? "rotation"
                                                                 : "scale";
        asset_.Samplers.push_back(sampler);
      }
    }
    if (asset_.Samplers.empty()) return;
    const std::string& sceneFile = document_.Scene ? document_.Scene->FileName : std::string();
    asset_.AnimationName = !StemOf(BaseName(sceneFile)).empty()
                               ? Utf8FromFileText(StemOf(BaseName(sceneFile)))
                               : asset_.Nodes[0].Name;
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
      const TVector3d p = node.Inverse.Apply(
          {arrays.Positions[i], arrays.Positions[i + 1], arrays.Positions[i + 2]});
      arrays.Positions[i] = float(p.X);
      arrays.Positions[i + 1] = float(p.Y);
      arrays.Positions[i + 2] = float(p.Z);
      const TVector3d n = node.World.TransposeApply(
          {arrays.Normals[i], arrays.Normals[i + 1], arrays.Normals[i + 2]});
      const double length = Length(n);
      arrays.Normals[i] = length > 0 ? float(n.X / length) : 0.0f;
      arrays.Normals[i + 1] = length > 0 ? float(n.Y / length) : 0.0f;
      arrays.Normals[i + 2] = length > 0 ? float(n.Z / length) : 1.0f;
    }
  }

  TGltfResult Finish() {
    // Images go into the buffer in a GLB, beside the .gltf otherwise.
    if (options_.Binary)
      for (const TImageOut& image : asset_.Images)
        asset_.ImageViews.push_back(asset_.AddView(image.Bytes.data(), image.Bytes.size(), 0));
    while (asset_.Bin.size() % 4 != 0)
      asset_.Bin += '\0';
    asset_.Source = Utf8FromFileText(BaseName(options_.SourceName));
    for (const auto& c : document_.Comments)
      if (c != nullptr)
        asset_.Comment += (asset_.Comment.empty() ? "" : "\n") + Utf8FromFileText(c->Text);
    std::string json = GltfJson(asset_, options_);
    if (!options_.Binary) {
      result_.Json = std::move(json);
      if (!asset_.Bin.empty())
        result_.Files.push_back({options_.FileStem + ".bin", std::move(asset_.Bin)});
      for (TImageOut& image : asset_.Images)
        result_.Files.push_back({image.FileName, std::move(image.Bytes)});
      return std::move(result_);
    }
    if (FrameGlb(std::move(json), asset_.Bin, result_.Error)) result_.Glb = std::move(asset_.Bin);
    return std::move(result_);
  }
  const TASEFile& document_;
  const TGltfOptions& options_;
  const TTextureProvider& textures_;
  const TSceneAnimation scene_;
  TGltfResult result_;
  TMeshModel model_;
  TGltfAsset asset_;
  std::vector<int> home_;
  std::map<std::string, int> textureByWritten_;
  std::map<std::string, int> imageByKey_;
  std::set<std::string> usedFileNames_;
  std::map<std::pair<const TASEMaterial*, bool>, size_t> materialIndex_;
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
