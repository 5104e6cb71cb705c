/*
 * Builds small glTF files for tests. Each Accessor call pads the shared binary Bin to four bytes,
 * appends the values in the requested component type, and records a buffer view and an accessor in
 * Json. It returns the accessor's index so that Mesh and Node entries can refer to it. Mesh and
 * Node append to Json's arrays and return their indices, and Node also lists root nodes in scene
 * 0, which the constructor creates empty. Glb and Text work on a copy of Json and add the one
 * buffer entry only when Bin holds bytes, so the builder itself never changes.
 */
#include "gltf_builder.h"

#include "gltf/glb_file.h"

#include <cstring>

namespace tessaly::test {

namespace {

void Append(std::string& bin, const void* p, size_t n) {
  bin.append(static_cast<const char*>(p), n);
}

// Any type other than SCALAR and VEC2 to VEC4 counts as 16 components, so a "MAT4" accessor of 16
// values gets a count of 1.
int Components(const std::string& type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4") return 4;
  return 16;
}

// Turns each group of three bytes into four characters. One or two leftover bytes give two or
// three characters padded with '=', so 5 bytes encode to 8 characters.
std::string Base64(const std::string& bytes) {
  static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                       uint8_t(bytes[i + 2]);
    for (int k = 3; k >= 0; --k) out += table[(v >> (6 * k)) & 63];
  }
  if (i + 1 == bytes.size()) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += table[(v >> 18) & 63];
    out += table[(v >> 12) & 63];
    out += table[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace

TGltfBuilder::TGltfBuilder() {
  Json = {{"asset", {{"version", "2.0"}, {"generator", "fixture builder"}}},
          {"scene", 0},
          {"scenes", {{{"nodes", nlohmann::json::array()}}}}};
}

int TGltfBuilder::Accessor(const std::vector<double>& values, const std::string& type,
                           int componentType, bool normalized) {
  while (Bin.size() % 4 != 0) Bin += '\0';
  // Padding comes first, so every view starts at a multiple of 4, which suits the widest component
  // written.
  const size_t start = Bin.size();
  // Each value is cast to the component type, so out-of-range or fractional values are truncated
  // or wrap as the cast gives them; unknown types are written as 4-byte floats.
  for (double v : values) {
    switch (componentType) {
      case 5120: { int8_t x = int8_t(v); Append(Bin, &x, 1); break; }
      case 5121: { uint8_t x = uint8_t(v); Append(Bin, &x, 1); break; }
      case 5122: { int16_t x = int16_t(v); Append(Bin, &x, 2); break; }
      case 5123: { uint16_t x = uint16_t(v); Append(Bin, &x, 2); break; }
      case 5125: { uint32_t x = uint32_t(v); Append(Bin, &x, 4); break; }
      default: { float x = float(v); Append(Bin, &x, 4); break; }
    }
  }
  auto& views = Json["bufferViews"];
  views.push_back({{"buffer", 0}, {"byteOffset", start}, {"byteLength", Bin.size() - start}});
  // The count is elements, not values: 12 values as VEC3 give a count of 4.
  nlohmann::json accessor = {{"bufferView", views.size() - 1},
                             {"componentType", componentType},
                             {"count", values.size() / size_t(Components(type))},
                             {"type", type}};
  if (normalized) accessor["normalized"] = true;
  Json["accessors"].push_back(accessor);
  return int(Json["accessors"].size()) - 1;
}

int TGltfBuilder::Mesh(const std::vector<nlohmann::json>& primitives) {
  Json["meshes"].push_back({{"primitives", primitives}});
  return int(Json["meshes"].size()) - 1;
}

int TGltfBuilder::Node(nlohmann::json node, bool root) {
  Json["nodes"].push_back(std::move(node));
  const int index = int(Json["nodes"].size()) - 1;
  // Only a root node is listed in scene 0; children must be reached through a parent's "children".
  if (root) Json["scenes"][0]["nodes"].push_back(index);
  return index;
}

std::string GlbBytes(const std::string& json, const std::string& bin) {
  std::string framed = bin;
  while (framed.size() % 4 != 0) framed += '\0';
  std::string error;
  // framed holds the padded binary when passed in, and what it holds after FrameGlb is returned.
  gltf::FrameGlb(json, framed, error);  // a test's file is far below 4 GB
  return framed;
}

std::string TGltfBuilder::Glb() const {
  nlohmann::json json = Json;
  // A file with no binary gets no buffers entry at all.
  if (!Bin.empty()) json["buffers"] = {{{"byteLength", Bin.size()}}};
  return GlbBytes(json.dump(), Bin);
}

std::string TGltfBuilder::Text(const std::string& binName) const {
  nlohmann::json json = Json;
  // Without binName, the whole binary is embedded as a base64 data URI, so the text stands alone;
  // with it, the .bin must be written beside the text by the caller.
  if (!Bin.empty())
    json["buffers"] = {{{"byteLength", Bin.size()},
                        {"uri", binName.empty()
                                    ? "data:application/octet-stream;base64," + Base64(Bin)
                                    : binName}}};
  return json.dump();
}

}  // namespace tessaly::test
