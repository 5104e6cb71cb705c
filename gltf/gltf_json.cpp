/*
 * Writes a built TGltfAsset as glTF 2.0 JSON through TJsonText. Top-level members come in a fixed
 * order: asset, extensions, the single scene, nodes, cameras, the one animation, meshes,
 * materials, then textures with their one sampler and images, accessors, buffer views and the one
 * buffer. Empty collections are left out, and many members are written only when they differ from
 * glTF's defaults. The options decide the root's turn and scale, and whether images and the buffer
 * sit in the GLB's binary chunk or in files named by URI.
 */
#include "gltf/gltf_json.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "gltf/json_text.h"

namespace tessaly::gltf {

namespace {

// glTF's numbers for the LINEAR and LINEAR_MIPMAP_LINEAR filters and the REPEAT wrap mode, as
// written in the one texture sampler.
constexpr int kLinear = 9729, kLinearMipmapLinear = 9987, kRepeat = 10497;

// The root node's turn from Z-up to Y-up: -90 degrees about X.
constexpr float kHalfSqrt2 = 0.70710677f;

// The root's scale: a positive, finite value, else 1.
float RootScale(const TGltfOptions& options) {
  // NaN, infinity, zero and negative values all give 1. Scale -2, for example, writes no scale
  // member at all.
  return std::isfinite(options.Scale) && options.Scale > 0 ? options.Scale : 1;
}

// A relative URI for a file name: bytes outside the unreserved characters
// are percent-encoded.
std::string UriOf(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char ch : name) {
    // The cast to unsigned keeps bytes above 127 from shifting as negative values. Each byte of a
    // multi-byte UTF-8 character is encoded on its own.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += ch;
    } else {
      // The high and low nibble become two upper-case hex digits: a space (0x20) gives "%20".
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// Only the root (node 0) carries the options' turn and scale. Every other node carries its own
// TRS, with each part compared exactly against glTF's default and left out when equal.
void WriteNode(TJsonText& json, const TNode& node, bool root, const TGltfOptions& options) {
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
  // The light hangs on the node through its KHR_lights_punctual extension, indexing the lights
  // list that GltfJson writes at the asset's top level.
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
    if (!options.ZUp) {
      // Quaternion (x, y, z, w) = (-sin 45°, 0, 0, cos 45°) turns -90 degrees about X. With
      // options.ZUp no turn is written and Z stays up.
      const float turn[4] = {-kHalfSqrt2, 0, 0, kHalfSqrt2};
      json.Member("rotation", turn, 4);
    }
    if (RootScale(options) != 1) {
      // One uniform factor on all three axes, so the root scales the scene without distorting it.
      const float scale[3] = {RootScale(options), RootScale(options), RootScale(options)};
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

void WriteLight(TJsonText& json, const TLightOut& light) {
  json.BeginObject();
  if (!light.Name.empty()) json.Member("name", light.Name);
  json.Member("type", light.Type);
  json.Member("color", light.Color, 3);
  json.Member("intensity", light.Intensity);
  // Type is a C string, so it is compared by content. Only spots get the spot object with their
  // cone angles.
  if (std::string(light.Type) == "spot") {
    json.Key("spot");
    json.BeginObject();
    json.Member("innerConeAngle", light.Inner);
    json.Member("outerConeAngle", light.Outer);
    json.EndObject();
  }
  json.EndObject();
}

// Base colour and emissive call this with the same material, so both carry the same texture index
// and the same transform.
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
    // Rotation is left out at 0, its default; offset and scale are always written when a transform
    // is present.
    if (t.Rotation != 0) json.Member("rotation", t.Rotation);
    json.Member("scale", t.Scale, 2);
    json.EndObject();
    json.EndObject();
  }
  json.EndObject();
}

// Every material is written as non-metallic, with metallicFactor 0. baseColorFactor is omitted
// when all four components are 1, glTF's default.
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
  // The emissive texture is written only with a non-zero emissive factor. glTF multiplies the
  // texture by the factor, so a zero factor would cancel it anyway.
  if (material.Emissive[0] != 0 || material.Emissive[1] != 0 || material.Emissive[2] != 0) {
    json.Member("emissiveFactor", material.Emissive, 3);
    if (material.Texture >= 0) WriteTextureInfo(json, "emissiveTexture", material);
  }
  // Any alpha below 1 switches to blending; otherwise glTF's default OPAQUE applies.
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
  // Float accessors get per-component bounds. Index accessors are SCALAR, so their bounds are
  // one-element integer arrays from IndexMin and IndexMax.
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

}  // namespace

std::string GltfJson(const TGltfAsset& asset, const TGltfOptions& options) {
  TJsonText json;
  json.BeginObject();
  json.Key("asset");
  json.BeginObject();
  json.Member("generator", "Tessaly " TESSALY_VERSION);
  json.Member("version", "2.0");
  // The extras block appears when a source name or comments exist. The source member's presence
  // follows options.SourceName, but its text comes from asset.Source.
  if (!options.SourceName.empty() || !asset.Comment.empty()) {
    json.Key("extras");
    json.BeginObject();
    if (!options.SourceName.empty()) json.Member("source", asset.Source);
    if (!asset.Comment.empty()) json.Member("comment", asset.Comment);
    json.EndObject();
  }
  json.EndObject();
  // extensionsUsed lists only what is present: lights when any were added, texture transforms when
  // a material set UsesTransform.
  if (!asset.Lights.empty() || asset.UsesTransform) {
    json.Key("extensionsUsed");
    json.BeginArray();
    if (!asset.Lights.empty()) json.String("KHR_lights_punctual");
    if (asset.UsesTransform) json.String("KHR_texture_transform");
    json.EndArray();
  }
  if (!asset.Lights.empty()) {
    json.Key("extensions");
    json.BeginObject();
    json.Key("KHR_lights_punctual");
    json.BeginObject();
    json.Key("lights");
    json.BeginArray();
    for (const TLightOut& light : asset.Lights)
      WriteLight(json, light);
    json.EndArray();
    json.EndObject();
    json.EndObject();
  }
  // One scene whose only root is node 0; every other node hangs below it through children. The
  // root must therefore stay first in Nodes.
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
  for (size_t i = 0; i < asset.Nodes.size(); ++i)
    WriteNode(json, asset.Nodes[i], i == 0, options);
  json.EndArray();

  if (!asset.Cameras.empty()) {
    json.Key("cameras");
    json.BeginArray();
    for (const TCameraOut& camera : asset.Cameras) {
      json.BeginObject();
      if (!camera.Name.empty()) json.Member("name", camera.Name);
      json.Member("type", "perspective");
      json.Key("perspective");
      json.BeginObject();
      // The aspect ratio is always kCameraAspect. zfar is omitted when ZFar is 0, which gives
      // glTF's infinite projection.
      json.Member("aspectRatio", float(kCameraAspect));
      json.Member("yfov", camera.YFov);
      if (camera.ZFar > 0) json.Member("zfar", camera.ZFar);
      json.Member("znear", camera.ZNear);
      json.EndObject();
      json.EndObject();
    }
    json.EndArray();
  }

  // A single animation. Channel i uses sampler i, so each TSamplerOut stands for one channel and
  // names both its target node and path.
  if (!asset.Samplers.empty()) {
    json.Key("animations");
    json.BeginArray();
    json.BeginObject();
    if (!asset.AnimationName.empty()) json.Member("name", asset.AnimationName);
    json.Key("channels");
    json.BeginArray();
    for (size_t i = 0; i < asset.Samplers.size(); ++i) {
      json.BeginObject();
      json.Member("sampler", int64_t(i));
      json.Key("target");
      json.BeginObject();
      json.Member("node", int64_t(asset.Samplers[i].Node));
      json.Member("path", asset.Samplers[i].Path);
      json.EndObject();
      json.EndObject();
    }
    json.EndArray();
    json.Key("samplers");
    json.BeginArray();
    for (const TSamplerOut& sampler : asset.Samplers) {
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

  if (!asset.Meshes.empty()) {
    json.Key("meshes");
    json.BeginArray();
    for (const TMeshOut& mesh : asset.Meshes) {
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
        // Every primitive is indexed and has a material, so both members are always written.
        json.Member("indices", int64_t(primitive.Indices));
        json.Member("material", int64_t(primitive.Material));
        // The mappingChannels extras record which file mapping channel each TEXCOORD_n holds,
        // written only when the mesh has more than the first.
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

  if (!asset.Materials.empty()) {
    json.Key("materials");
    json.BeginArray();
    for (const TMaterialOut& material : asset.Materials)
      WriteMaterial(json, material);
    json.EndArray();
  }

  if (!asset.Images.empty()) {
    json.Key("textures");
    json.BeginArray();
    // One texture per image, all sharing sampler 0. Texture i's source is image i, so a material's
    // Texture index serves as the image index too.
    for (size_t i = 0; i < asset.Images.size(); ++i) {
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
    for (size_t i = 0; i < asset.Images.size(); ++i) {
      json.BeginObject();
      if (!asset.Images[i].Name.empty()) json.Member("name", asset.Images[i].Name);
      // In binary mode ImageViews needs one entry per image, filled before the JSON is written. In
      // file mode each image is referenced by its percent-encoded file name.
      if (options.Binary) {
        json.Member("bufferView", int64_t(asset.ImageViews[i]));
        json.Member("mimeType", asset.Images[i].MimeType);
      } else {
        json.Member("uri", UriOf(asset.Images[i].FileName));
      }
      json.EndObject();
    }
    json.EndArray();
  }

  if (!asset.Accessors.empty()) {
    json.Key("accessors");
    json.BeginArray();
    for (const TAccessor& accessor : asset.Accessors)
      WriteAccessor(json, accessor);
    json.EndArray();
  }
  if (!asset.Views.empty()) {
    json.Key("bufferViews");
    json.BeginArray();
    for (const TBufferView& view : asset.Views) {
      json.BeginObject();
      json.Member("buffer", int64_t{0});
      // byteOffset is omitted at 0 and target when it is 0, as for images; both are glTF defaults.
      if (view.Offset != 0) json.Member("byteOffset", int64_t(view.Offset));
      json.Member("byteLength", int64_t(view.Length));
      if (view.Target != 0) json.Member("target", int64_t(view.Target));
      json.EndObject();
    }
    json.EndArray();
    json.Key("buffers");
    json.BeginArray();
    json.BeginObject();
    json.Member("byteLength", int64_t(asset.Bin.size()));
    // In a GLB the single buffer has no uri and refers to the binary chunk. Otherwise it points to
    // the stem's .bin file.
    if (!options.Binary) json.Member("uri", UriOf(options.FileStem + ".bin"));
    json.EndObject();
    json.EndArray();
  }
  json.EndObject();
  return json.Take();
}

}  // namespace tessaly::gltf
