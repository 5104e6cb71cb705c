/*
 * Reads a glTF or GLB byte string into an ASE document. ReadGltf refuses input that tinygltf
 * should not see, such as input that is too large or JSON that nests too deeply. It loads the
 * model with images kept as raw bytes and external files fetched through the given resource
 * reader, refuses compressed or unknown required extensions, and hands the model to TReader.
 * TReader::Run walks the chosen scene's node tree depth-first, composes each node's world matrix,
 * converts it to ASE's frame and writes one object per node: a mesh, else a camera, else a light,
 * else a helper. Material references collected along the way are resolved only after the material
 * table hands over its list.
 */
#include "gltf_reader/gltf_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <numbers>
#include <set>

#include "base/file_path.h"
#include "gltf_reader/gltf_materials.h"
#include "gltf_reader/gltf_mesh_build.h"
#include "gltf_reader/gltf_resources.h"
#include "gltf_reader/reader_context.h"
#include "gltf_reader/reader_transform.h"

namespace tessaly {

namespace {

using gltf_in::TContext;

// JSON nested deeper than this is refused before tinygltf sees it: its
// extras are copied by recursion, and no glTF needs a tenth of it.
constexpr int kMaxNesting = 256;

// Extensions a file may require that this reader takes in.
const std::set<std::string> kKnownRequired = {"KHR_texture_transform", "KHR_mesh_quantization",
                                              "KHR_lights_punctual", "KHR_materials_unlit"};
// Compressed geometry, which is refused by name.
const std::set<std::string> kCompression = {"KHR_draco_mesh_compression",
                                            "EXT_meshopt_compression", "KHR_meshopt_compression"};

// tinygltf's image loader: the bytes are kept as they are, never decoded.
// tinygltf hands over an image's buffer view without checking it against its
// buffer (`user` is the model being loaded, whose buffers are read by then):
// a view that reaches past its buffer leaves the image without bytes.
bool KeepImageBytes(tinygltf::Image* image, const int index, std::string*, std::string* warn,
                    int, int, const unsigned char* bytes, int size, void* user) {
  // `user` is the model passed to SetImageLoader; its buffers are already loaded when images are,
  // and the check below relies on that.
  const auto& model = *static_cast<const tinygltf::Model*>(user);
  if (image->bufferView >= 0) {
    const size_t view = size_t(image->bufferView);
    // Written so that nothing overflows: byteLength is compared with what remains after
    // byteOffset, not with byteOffset + byteLength, and the int limit matches the type of the
    // `size` parameter.
    const bool inside =
        view < model.bufferViews.size() && model.bufferViews[view].buffer >= 0 &&
        size_t(model.bufferViews[view].buffer) < model.buffers.size() && [&] {
          const auto& v = model.bufferViews[view];
          const auto& data = model.buffers[size_t(v.buffer)].data;
          return v.byteOffset <= data.size() && v.byteLength <= data.size() - v.byteOffset &&
                 v.byteLength <= size_t(std::numeric_limits<int>::max());
        }();
    if (!inside) {
      if (warn) *warn += "/images/" + std::to_string(index) +
                         ": its buffer view reaches past the end of its buffer; left out\n";
      // Returning true lets loading go on; the image simply has no bytes.
      return true;
    }
  }
  // A negative size is taken as zero.
  image->image.assign(bytes, bytes + std::max(size, 0));
  return true;
}

// The deepest nesting of arrays and objects in a JSON text, strings skipped.
int Nesting(std::string_view json) {
  // Counts brackets outside strings only; a backslash skips the next character, so an escaped
  // quote does not end a string.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    const char ch = json[i];
    if (inString) {
      if (ch == '\\') ++i;
      else if (ch == '"') inString = false;
    } else if (ch == '"') {
      inString = true;
    } else if (ch == '[' || ch == '{') {
      deepest = std::max(deepest, ++depth);
      // Stops as soon as the limit is passed, so a huge input need not be scanned to its end; the
      // caller only compares the result with kMaxNesting.
      if (deepest > kMaxNesting) return deepest;
    } else if (ch == ']' || ch == '}') {
      --depth;
    }
  }
  return deepest;
}

// A message "bad accessor." followed by CR LF and more text gives "bad accessor".
std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '.'))
    line.pop_back();
  return line;
}

// Takes the text after the last slash or backslash, so both separators work; the whole path comes
// back when there is neither.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name as ASE can quote it: no quotes, no control characters.
std::string AseName(const std::string& name) {
  std::string out;
  // The unsigned cast lets bytes from 0x80 up pass through unchanged, so UTF-8 names keep their
  // letters.
  for (char ch : name) out += ch == '"' ? '\'' : (unsigned char)ch < 0x20 ? ' ' : ch;
  return out;
}

// The *NODE_TM of a world matrix: MatrixOfNodeTM's inverse (row r of the
// file, axis r and then the origin, is column r of the matrix), and its
// parts as 3ds Max writes them.
std::unique_ptr<TASENodeTM> NodeTM(const std::string& name, const TMatrix4& m) {
  auto tm = std::make_unique<TASENodeTM>();
  tm->NodeName = name;
  for (size_t r = 0; r < 4; ++r)
    for (size_t c = 0; c < 4; ++c) tm->Matrix[r + 4 * c] = float(m[4 * r + c]);
  tm->Pos = {float(m[12]), float(m[13]), float(m[14])};
  // The axes' lengths (Z's negative under a mirror) and the rotation of the
  // axes made orthonormal in order, as an axis and an angle.
  std::array<std::array<double, 3>, 3> axis;
  // axis[k] holds the first three entries of column k: the image of the k-th unit axis.
  for (size_t k = 0; k < 3; ++k) axis[k] = {m[4 * k], m[4 * k + 1], m[4 * k + 2]};
  auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  };
  std::array<double, 3> scale{};
  std::array<std::array<double, 3>, 3> r{};
  // The Gram-Schmidt steps begin here: the length of X is its scale, and a zero X falls back to
  // the unit X so that r[0] stays a unit vector.
  scale[0] = std::sqrt(dot(axis[0], axis[0]));
  for (int i = 0; i < 3; ++i) r[0][size_t(i)] = scale[0] > 0 ? axis[0][size_t(i)] / scale[0] : i == 0;
  const double along = dot(r[0], axis[1]);
  std::array<double, 3> y{};
  // Y minus its part along X; the length of the remainder is Y's scale, with the unit Y as
  // fallback.
  for (int i = 0; i < 3; ++i) y[size_t(i)] = axis[1][size_t(i)] - along * r[0][size_t(i)];
  scale[1] = std::sqrt(dot(y, y));
  for (int i = 0; i < 3; ++i) r[1][size_t(i)] = scale[1] > 0 ? y[size_t(i)] / scale[1] : i == 1;
  // r[2] = r[0] x r[1] is right-handed, so a mirror shows as a negative signed length of Z along
  // it: axes (2,0,0), (0,3,0), (0,0,-1) give scale (2, 3, -1) and r the identity.
  r[2] = {r[0][1] * r[1][2] - r[0][2] * r[1][1], r[0][2] * r[1][0] - r[0][0] * r[1][2],
          r[0][0] * r[1][1] - r[0][1] * r[1][0]};
  scale[2] = dot(r[2], axis[2]);
  tm->Scale = {float(scale[0]), float(scale[1]), float(scale[2])};
  // Rotation matrix R with columns r[k]: angle from the trace, axis from the
  // skew part (or the largest diagonal near a half turn).
  const double trace = r[0][0] + r[1][1] + r[2][2];
  // The value is clamped because rounding can push (trace - 1) / 2 just past plus or minus 1,
  // where acos gives NaN; the identity has trace 3 and angle 0.
  const double angle = std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0));
  std::array<double, 3> rotAxis{r[1][2] - r[2][1], r[2][0] - r[0][2], r[0][1] - r[1][0]};
  double length = std::sqrt(dot(rotAxis, rotAxis));
  // The skew part vanishes both with no turn and at a half turn; angle > 1 (in radians) tells the
  // two apart.
  if (length < 1e-9) {
    if (angle > 1) {
      int k = 0;
      for (int i = 1; i < 3; ++i)
        if (r[size_t(i)][size_t(i)] > r[size_t(k)][size_t(k)]) k = i;
      // Near a half turn R = 2aa^T - I, so column k plus the unit k is 2a_k times a, and the
      // largest diagonal keeps that multiple away from zero. For example, a half turn about Z has
      // diagonal (-1,-1,1), so k = 2, which gives (0,0,2) and the axis (0,0,1).
      for (int i = 0; i < 3; ++i) rotAxis[size_t(i)] = r[size_t(k)][size_t(i)] + (i == k ? 1 : 0);
      length = std::sqrt(dot(rotAxis, rotAxis));
    } else {
      // With no turn any axis will do, since the angle is 0.
      rotAxis = {0, 0, 1};
      length = 1;
    }
  }
  // r[k][i] is element (i, k) of R; its skew part (R - R^T) / 2 holds
  // sin(angle) times the axis of the right-handed turn. 3ds Max's exporter
  // writes the opposite axis with the same angle (its files' *TM_ROTAXIS
  // against their rows), and so is this.
  tm->RotAxis = {float(-rotAxis[0] / length), float(-rotAxis[1] / length),
                 float(-rotAxis[2] / length)};
  tm->RotAngle = float(angle);
  return tm;
}

class TReader {
 public:
  // materials_ keeps a reference to c_, so c_ must be constructed first; the member order ensures
  // that.
  TReader(const tinygltf::Model& model, const TGltfReadOptions& options, TGltfReadResult& result)
      : c_{model, options, result.Warnings}, result_(result), materials_(c_) {}

  bool Run(size_t inputBytes);

 private:
  std::string UniqueName(const std::string& wanted);
  const std::vector<gltf_in::TPrimitive>& Primitives(int mesh);
  void AddGeomObject(const tinygltf::Node& node, const std::string& name, const std::string& parent,
                     const TMatrix4& world);
  void AddCamera(const tinygltf::Node& node, const std::string& name, const std::string& parent,
                 const TMatrix4& world);
  void AddLight(int light, const std::string& name, const std::string& parent,
                const TMatrix4& world);
  void AddHelper(const std::string& name, const std::string& parent, const TMatrix4& world);
  void WarnOnce(const std::string& where, const std::string& message);

  TContext c_;
  TGltfReadResult& result_;
  gltf_in::TMaterialTable materials_;
  std::unique_ptr<TASEFile> doc_ = std::make_unique<TASEFile>();
  std::set<std::string> names_;
  std::map<int, std::vector<gltf_in::TPrimitive>> primitives_;
  std::vector<std::pair<TASEGeomObject*, int32_t>> refs_;
  size_t faceBudget_ = 0;
  std::set<std::string> warned_;
};

void TReader::WarnOnce(const std::string& where, const std::string& message) {
  // Keyed on the message alone: the same message at a second place is not repeated.
  if (warned_.insert(message).second) c_.Warn(where, message);
}

// Names are compared after AseName, and a taken name gets .001, .002 and so on: a second "Box"
// becomes "Box.001".
std::string TReader::UniqueName(const std::string& wanted) {
  std::string name = AseName(wanted);
  if (names_.insert(name).second) return name;
  for (int n = 1;; ++n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", n);
    if (names_.insert(name + suffix).second) return name + suffix;
  }
}

// Each mesh's primitives are read once and kept, so a mesh that many nodes use is read, and warned
// about, only the first time.
const std::vector<gltf_in::TPrimitive>& TReader::Primitives(int mesh) {
  auto [at, added] = primitives_.try_emplace(mesh);
  if (added) {
    const tinygltf::Mesh& m = c_.Model.meshes[size_t(mesh)];
    for (size_t p = 0; p < m.primitives.size(); ++p) {
      gltf_in::TPrimitive primitive;
      if (gltf_in::ReadPrimitive(c_, mesh, int(p), primitive)) at->second.push_back(std::move(primitive));
      if (!m.primitives[p].targets.empty())
        WarnOnce("/meshes/" + std::to_string(mesh),
                 "morph targets are not kept: the meshes are written without them");
    }
  }
  return at->second;
}

void TReader::AddGeomObject(const tinygltf::Node& node, const std::string& name,
                            const std::string& parent, const TMatrix4& world) {
  auto object = std::make_unique<TASEGeomObject>();
  object->NodeName = name;
  object->NodeParent = parent;
  object->NodeTM = NodeTM(name, world);
  if (node.skin >= 0)
    WarnOnce(name, "skins are not kept: skinned meshes are written in their rest pose");
  const auto& primitives = Primitives(node.mesh);
  // Lists the distinct materials of the primitives in order of first use. A face's material number
  // is the position of its material in this list, so materials 3, -1, 3 give ids 0, 1, 0; with
  // only one material every face gets 0.
  std::vector<int> used;
  for (const auto& p : primitives)
    if (std::find(used.begin(), used.end(), p.Material) == used.end()) used.push_back(p.Material);
  gltf_in::TMeshBuilder builder(c_, world, name);
  for (const auto& p : primitives) {
    size_t triangles = p.Triangles.size() / 3;
    // faceBudget_ is shared by all nodes. Once a primitive does not fit, the budget is zeroed, so
    // every later primitive that has a face is left out too.
    if (triangles > faceBudget_) {
      c_.Warn(name, "the file's nodes use its meshes more times than this reader holds; the rest of "
                    "the faces are left out");
      faceBudget_ = 0;
      break;
    }
    faceBudget_ -= triangles;
    const int32_t id = int32_t(std::find(used.begin(), used.end(), p.Material) - used.begin());
    // The base colour's texture set decides whether TEXCOORD_1 goes first; the bake, if any, then
    // applies to that set.
    builder.Add(p, used.size() > 1 ? id : 0, materials_.TexCoordSet(p.Material) == 1,
                materials_.Baked(p.Material));
  }
  object->Mesh = builder.Finish();
  // The ref is kept with its object and resolved at the end of Run; a mesh with no readable
  // primitive gets none.
  if (!used.empty()) refs_.emplace_back(object.get(), materials_.ObjectMaterial(used));
  doc_->GeomObjects.push_back(std::move(object));
}

void TReader::AddCamera(const tinygltf::Node& node, const std::string& name,
                        const std::string& parent, const TMatrix4& world) {
  const tinygltf::Camera& g = c_.Model.cameras[size_t(node.camera)];
  auto camera = std::make_unique<TASECameraObject>();
  camera->NodeName = name;
  camera->NodeParent = parent;
  camera->Type = "Free";
  camera->NodeTM = NodeTM(name, world);
  camera->Settings = std::make_unique<TASECameraSettings>();
  auto& s = *camera->Settings;
  if (g.type == "perspective") {
    // glTF's field of view is up and down, ASE's across.
    const double aspect = g.perspective.aspectRatio > 0 && std::isfinite(g.perspective.aspectRatio)
                              ? g.perspective.aspectRatio
                              : 4.0 / 3.0;
    const double yfov = std::isfinite(g.perspective.yfov) && g.perspective.yfov > 0
                            ? g.perspective.yfov
                            : std::numbers::pi / 4;
    // FOV = 2 atan(tan(yfov/2) * aspect): a yfov of 90 degrees at 4:3 gives about 106 degrees
    // across. A missing or bad aspect counts as 4:3, and a bad yfov as 45 degrees.
    s.FOV = float(2 * std::atan(std::tan(yfov / 2) * aspect));
    // A non-finite near or far plane becomes 0.
    s.Near = std::isfinite(g.perspective.znear) ? float(g.perspective.znear) : 0;
    s.Far = std::isfinite(g.perspective.zfar) ? float(g.perspective.zfar) : 0;
  } else {
    c_.Warn(name, "an orthographic camera: written as a perspective one of 45 degrees");
    s.FOV = float(std::numbers::pi / 4);
    s.Near = std::isfinite(g.orthographic.znear) ? float(g.orthographic.znear) : 0;
    s.Far = std::isfinite(g.orthographic.zfar) ? float(g.orthographic.zfar) : 0;
  }
  // Hither and Yon repeat the near and far planes.
  s.Hither = s.Near;
  s.Yon = s.Far;
  doc_->CameraObjects.push_back(std::move(camera));
}

void TReader::AddLight(int index, const std::string& name, const std::string& parent,
                       const TMatrix4& world) {
  const tinygltf::Light& g = c_.Model.lights[size_t(index)];
  auto light = std::make_unique<TASELightObject>();
  light->NodeName = name;
  light->NodeParent = parent;
  light->NodeTM = NodeTM(name, world);
  light->UseLight = true;
  light->Shadows = "Off";
  light->SpotShape = "Circle";
  light->Settings = std::make_unique<TASELightSettings>();
  auto& s = *light->Settings;
  std::array<double, 3> colour{1, 1, 1};
  // Missing colour components stay 1, so a light without a colour is white; the components are
  // linear and are converted for display.
  for (size_t i = 0; i < 3 && i < g.color.size(); ++i) colour[i] = g.color[i];
  s.Color = {LinearToDisplay(float(colour[0])), LinearToDisplay(float(colour[1])),
             LinearToDisplay(float(colour[2])), 1};
  // A non-finite intensity becomes 1.
  s.Intensity = std::isfinite(g.intensity) ? float(g.intensity) : 1;
  if (g.type == "directional") {
    light->Type = "Directional";
  } else if (g.type == "spot") {
    light->Type = "Free";
    // Cone angles are half-angles in radians, clamped to [0, pi/2], while ASE takes the full cone
    // in degrees: an outer angle of pi/4 gives a falloff of 90.
    const double toDegrees = 360 / std::numbers::pi;  // a half angle's double, in degrees
    s.Hotspot = float(std::clamp(g.spot.innerConeAngle, 0.0, std::numbers::pi / 2) * toDegrees);
    s.Falloff = float(std::clamp(g.spot.outerConeAngle, 0.0, std::numbers::pi / 2) * toDegrees);
  } else {
    // Point lights, and any other type string, are written as omni lights.
    light->Type = "Omni";
  }
  doc_->LightObjects.push_back(std::move(light));
}

void TReader::AddHelper(const std::string& name, const std::string& parent, const TMatrix4& world) {
  auto helper = std::make_unique<TASEHelperObject>();
  helper->NodeName = name;
  helper->NodeParent = parent;
  helper->HelperClass = "Dummy";
  helper->NodeTM = NodeTM(name, world);
  doc_->HelperObjects.push_back(std::move(helper));
}

// inputBytes, the input plus its buffers, sets the face budget: 1 MB of input allows 16,777,216 +
// 1,048,576 faces in all.
bool TReader::Run(size_t inputBytes) {
  const tinygltf::Model& model = c_.Model;
  const TGltfReadOptions& options = c_.Options;
  // As many faces as sixteen a byte of the input, and a million more: what
  // any real file's nodes place, while a file whose nodes use one mesh
  // endlessly cannot ask for any amount.
  faceBudget_ = inputBytes * 16 + (size_t(1) << 20);

  // Warns about extensions whose names mention lights or cameras in any letter case, other than
  // KHR_lights_punctual; their data is not read.
  for (const std::string& used : model.extensionsUsed) {
    std::string lower = used;
    for (char& ch : lower) ch = char(std::tolower((unsigned char)ch));
    if ((lower.find("light") != std::string::npos || lower.find("camera") != std::string::npos) &&
        used != "KHR_lights_punctual")
      c_.Warn("/extensionsUsed", used + " is not read: ASE's cameras and lights hold what "
                                        "glTF's own cameras and KHR_lights_punctual say");
  }
  if (!model.animations.empty())
    c_.Warn("/animations", "animation is not written yet: the nodes are written at rest");
  // Warns only when no node uses a skin; nodes that do use one get their own warning in
  // AddGeomObject.
  if (!model.skins.empty() && std::none_of(model.nodes.begin(), model.nodes.end(),
                                           [](const tinygltf::Node& n) { return n.skin >= 0; }))
    c_.Warn("/skins", "skins are not kept");

  // The nodes to start from: the default scene's (or the first scene's), or
  // every node that is no other's child when there is no scene.
  std::vector<int> roots;
  if (!model.scenes.empty()) {
    int scene = model.defaultScene;
    // A missing or out-of-range default scene falls back to scene 0.
    if (scene < 0 || size_t(scene) >= model.scenes.size()) scene = 0;
    if (model.scenes.size() > 1)
      c_.Warn("/scenes", "the file has " + std::to_string(model.scenes.size()) +
                             " scenes: only scene " + std::to_string(scene) + " is written");
    roots = model.scenes[size_t(scene)].nodes;
  } else {
    // Without scenes, the nodes that no other node lists as a child become roots; nodes that
    // appear only inside a cycle have no root and are not written.
    std::vector<uint8_t> child(model.nodes.size(), 0);
    for (const tinygltf::Node& n : model.nodes)
      for (int k : n.children)
        if (k >= 0 && size_t(k) < child.size()) child[size_t(k)] = 1;
    for (size_t i = 0; i < model.nodes.size(); ++i)
      if (!child[i]) roots.push_back(int(i));
  }

  // A non-finite or non-positive scale is taken as 1.
  const double scale =
      std::isfinite(options.Scale) && options.Scale > 0 ? double(options.Scale) : 1.0;
  const TMatrix4 toAse = gltf_in::YUpToZUp(scale, options.ZUp);
  struct TVisit {
    int Node;
    TMatrix4 ParentWorld;  // in glTF's frame
    std::string Parent;
  };
  std::vector<TVisit> stack;
  // Pushed in reverse so they pop in their listed order; the children below are pushed the same
  // way, which gives a depth-first walk with each parent before its children.
  for (auto it = roots.rbegin(); it != roots.rend(); ++it) stack.push_back({*it, kIdentity4, ""});
  std::vector<uint8_t> visited(model.nodes.size(), 0);
  while (!stack.empty()) {
    TVisit visit = std::move(stack.back());
    stack.pop_back();
    const std::string where = "/nodes/" + std::to_string(visit.Node);
    if (visit.Node < 0 || size_t(visit.Node) >= model.nodes.size()) {
      c_.Warn(where, "no such node; left out");
      continue;
    }
    // A node met twice, as a shared child or through a cycle, is written only the first time,
    // which also ends any loop.
    if (visited[size_t(visit.Node)]) {
      c_.Warn(where, "the node is reached a second time (a node has one parent); left out there");
      continue;
    }
    visited[size_t(visit.Node)] = 1;
    const tinygltf::Node& node = model.nodes[size_t(visit.Node)];
    // Parent world times local, in glTF's frame. toAse is applied to each node's own world matrix
    // and not passed down, so children receive the glTF-frame world.
    const TMatrix4 world =
        Multiply(visit.ParentWorld,
                 gltf_in::NodeLocalMatrix(node.matrix, node.translation, node.rotation, node.scale));
    TMatrix4 placed = Multiply(toAse, world);
    if (!gltf_in::Finite(placed)) {
      c_.Warn(where, "its transform is not finite; it is placed at the origin");
      // toAse alone places the node at the origin of ASE's frame.
      placed = toAse;
    }
    // The node's name, else its mesh's name, else "Node" and its index.
    std::string wanted = node.name;
    if (wanted.empty() && node.mesh >= 0 && size_t(node.mesh) < model.meshes.size())
      wanted = model.meshes[size_t(node.mesh)].name;
    if (wanted.empty()) wanted = "Node " + std::to_string(visit.Node);
    const std::string name = UniqueName(wanted);

    int light = -1;
    // The light index is read only when the extension is an object with a numeric "light".
    if (auto ext = node.extensions.find("KHR_lights_punctual"); ext != node.extensions.end())
      if (ext->second.IsObject() && ext->second.Has("light") && ext->second.Get("light").IsNumber())
        light = ext->second.Get("light").GetNumberAsInt();
    const bool hasMesh = node.mesh >= 0 && size_t(node.mesh) < model.meshes.size();
    const bool hasCamera = node.camera >= 0 && size_t(node.camera) < model.cameras.size();
    const bool hasLight = light >= 0 && size_t(light) < model.lights.size();
    if (node.mesh >= 0 && !hasMesh) c_.Warn(where, "its mesh does not exist; left out");
    if (node.camera >= 0 && !hasCamera) c_.Warn(where, "its camera does not exist; left out");
    if (light >= 0 && !hasLight) c_.Warn(where, "its light does not exist; left out");
    // One object per node: a mesh wins over a camera and a camera over a light. A node with none
    // of them becomes a dummy helper that keeps the hierarchy.
    if (hasMesh) {
      if (hasCamera || hasLight)
        c_.Warn(name, "a node with a mesh and a camera or light: ASE's object holds the mesh only");
      AddGeomObject(node, name, visit.Parent, placed);
    } else if (hasCamera) {
      AddCamera(node, name, visit.Parent, placed);
    } else if (hasLight) {
      AddLight(light, name, visit.Parent, placed);
    } else {
      AddHelper(name, visit.Parent, placed);
    }
    // Children get this node's ASE name as their parent, so a renamed duplicate still links
    // correctly.
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
      stack.push_back({*it, world, name});
  }

  doc_->Header = std::make_unique<TASEHeader>();
  doc_->Header->Version = "200";
  if (!model.asset.generator.empty()) {
    auto comment = std::make_unique<TASEComment>();
    comment->Text = AseName(model.asset.generator);
    doc_->Comments.push_back(std::move(comment));
  }
  doc_->Scene = std::make_unique<TASEScene>();
  doc_->Scene->FileName = BaseName(options.SourceName);
  // Fixed scene timing: frames 0 to 100 at 30 frames a second and 160 ticks a frame.
  doc_->Scene->FirstFrame = 0;
  doc_->Scene->LastFrame = 100;
  doc_->Scene->FrameSpeed = 30;
  doc_->Scene->TicksPerFrame = 160;
  // TakeList must come before Resolve, which turns the refs collected in AddGeomObject into final
  // numbers; a negative ref counts past the built materials, so -2 gives builtCount_ and -3 the
  // one after.
  doc_->MaterialList = materials_.TakeList();
  for (auto& [object, ref] : refs_) object->MaterialRef = materials_.Resolve(ref);
  result_.Images = materials_.TakeImages();
  result_.Document = std::move(doc_);
  return true;
}

}  // namespace

// Parses the bytes as GLB when they begin with the magic "glTF", else as JSON glTF; on any
// failure, fail returns the error alone and clears the document, warnings and images.
TGltfReadResult ReadGltf(std::string_view bytes, const TGltfReadOptions& options) {
  TGltfReadResult result;
  auto fail = [&](const std::string& message) {
    result.Error = options.SourceName + ": " + message;
    result.Document.reset();
    result.Warnings.clear();
    result.Images.clear();
    return std::move(result);
  };
  // Sizes from 2^32 - 1 up are refused, so the casts to unsigned below cannot truncate.
  if (uint64_t(bytes.size()) >= (uint64_t(1) << 32) - 1) return fail("larger than glTF's 4 GB");
  const bool binary = bytes.size() >= 4 && bytes.substr(0, 4) == "glTF";
  std::string_view json = bytes;
  if (binary) {
    // 20 bytes are the 12-byte GLB header plus the first chunk's length and type; that chunk's
    // length sits at offset 12.
    if (bytes.size() < 20) return fail("not a whole GLB file: it ends inside its header");
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + 12, 4);
    // Takes the JSON chunk, cut at the end of the input if its length claims more.
    json = bytes.substr(20, std::min<size_t>(length, bytes.size() - 20));
  }
  if (Nesting(json) > kMaxNesting)
    return fail("its JSON nests deeper than " + std::to_string(kMaxNesting) + " levels");

  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  gltf_in::TResourceAccess access;
  access.Reader = &options.Resources;
  loader.SetFsCallbacks(gltf_in::ResourceCallbacks(access));
  // The model's address is passed as `user` before loading, so that KeepImageBytes can see its
  // buffers.
  loader.SetImageLoader(&KeepImageBytes, &model);
  std::string err, warn;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  bool ok = false;
  try {
    ok = binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, data, unsigned(bytes.size()), "")
                : loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                             unsigned(bytes.size()), "");
  } catch (const std::exception& e) {
    // tinygltf reads some values with checked access (an empty buffer's
    // first byte, say), which throws.
    ok = false;
    err = e.what();
  }
  // A successful load that still reports an error counts as a failure; a refusal from the resource
  // reader is reported in preference to tinygltf's wording.
  if (!ok || !err.empty()) {
    if (!access.Refusal.empty()) return fail("a file it names: " + access.Refusal);
    if (err.empty()) err = "cannot be read";
    return fail(std::string(binary ? "bad GLB file: " : "bad glTF file: ") + FirstLine(err));
  }
  // Required extensions are checked after loading, and compression gets its own message.
  for (const std::string& name : model.extensionsRequired) {
    if (kCompression.count(name) != 0)
      return fail("its meshes are compressed with " + name + ", which this reader does not decode");
    if (kKnownRequired.count(name) == 0)
      return fail("it needs the extension " + name + ", which this reader does not know");
  }
  // tinygltf's own remarks (an image file not found, say), one a line.
  size_t start = 0;
  while (start < warn.size()) {
    size_t end = warn.find('\n', start);
    if (end == std::string::npos) end = warn.size();
    // Empty lines are skipped; tinygltf's remarks carry no JSON pointer, so their place is left
    // empty.
    if (end > start) result.Warnings.push_back({"", warn.substr(start, end - start)});
    start = end + 1;
  }
  TReader reader(model, options, result);
  size_t inputBytes = bytes.size();
  // Buffers count toward the face budget, so a small .gltf that names a large .bin gets a budget
  // that fits its data.
  for (const tinygltf::Buffer& b : model.buffers) inputBytes += b.data.size();
  reader.Run(inputBytes);
  return result;
}

// options is taken by value so that SourceName and a default resource reader can be set here; when
// the path has no folder part, file names resolve against ".".
TGltfReadResult ReadGltfFile(const std::string& path, TGltfReadOptions options) {
  options.SourceName = path;
  std::ifstream in(PathFromUtf8(path), std::ios::binary);
  if (!in) {
    TGltfReadResult result;
    result.Error = path + ": cannot be opened";
    return result;
  }
  // Reads the whole file into memory at once.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!options.Resources) {
    const std::filesystem::path folder = PathFromUtf8(path).parent_path();
    options.Resources = FolderResourceReader(Utf8FromPath(folder.empty() ? "." : folder));
  }
  return ReadGltf(bytes, options);
}

}  // namespace tessaly
