// The glTF asset as the writer builds it, before it is written out: its
// nodes, meshes and their primitives, materials, images, cameras, lights,
// the animation's samplers, and the accessors and buffer views over the one
// binary buffer. The builder (gltf_writer.cpp) fills it, gltf_json.h writes
// it as glTF's JSON and glb_file.h frames that and the buffer as a GLB file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ase_model/ase_geom_objects.h"
#include "gltf/gltf_animation.h"
#include "gltf/node_transform.h"

namespace tessaly {

struct TMeshObject;

namespace gltf {

// glTF's numbers for component types and buffer targets.
constexpr int kFloat = 5126, kUnsignedShort = 5123, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;

// The aspect ratio written with cameras, which the file does not give.
constexpr double kCameraAspect = 4.0 / 3.0;

// KHR_texture_transform's values.
struct TTextureTransform {
  float Offset[2] = {0, 0};
  float Rotation = 0;
  float Scale[2] = {1, 1};
};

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

struct TGltfAsset {
  std::vector<TNode> Nodes;  // the root first
  std::vector<TImageOut> Images;
  std::vector<size_t> ImageViews;  // in a GLB: each image's buffer view
  std::vector<TMaterialOut> Materials;
  std::vector<TMeshOut> Meshes;
  std::vector<TCameraOut> Cameras;
  std::vector<TSamplerOut> Samplers;  // of the one animation
  std::string AnimationName;
  std::vector<TLightOut> Lights;
  std::vector<TAccessor> Accessors;
  std::vector<TBufferView> Views;
  std::string Bin;             // the binary buffer
  bool UsesTransform = false;  // some material has a KHR_texture_transform
  // asset.extras: the source file's name (written when the options name
  // one) and the file's comments, one a line (written when there are some).
  std::string Source, Comment;

  // Appends bytes to the buffer, 4-aligned, as a new view; its index.
  size_t AddView(const void* data, size_t length, int target);
  // A float accessor of `width` components per element, with its bounds.
  size_t AddFloats(const std::vector<float>& values, size_t width, const char* type,
                   int target = kArrayBuffer);
  // An index accessor over `cornerCount` corners; its index.
  size_t AddIndices(const std::vector<uint32_t>& indices, size_t cornerCount);
};

}  // namespace gltf
}  // namespace tessaly
