/*
 * Reads a GLB file back into its JSON and binary chunk and answers questions about it: Parse
 * splits and checks the container, Values decodes an accessor's elements from Bin, and Attribute,
 * Indices and Problems build on Values. Node matrices come from LocalMatrix and are chained up the
 * hierarchy by WorldMatrix with operator*. The free functions treat a TMatrix as an affine map
 * whose fourth column is the translation. Problems gathers broken rules as messages instead of
 * throwing, though JSON members it expects still throw from at when absent.
 */
#include "glb_reader.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace tessaly::test {

using nlohmann::json;

namespace {

// Reads four bytes in the host's byte order; memcpy avoids an unaligned load. Callers ensure at +
// 4 fits in bytes.
uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, bytes.data() + at, 4);
  return value;
}

// Bytes per component for a componentType code; 0 for any code not listed, which Values turns into
// an out-of-buffer error.
size_t ComponentSize(int type) {
  switch (type) {
    case 5120:
    case 5121:
      return 1;
    case 5122:
    case 5123:
      return 2;
    case 5125:
    case 5126:
      return 4;
    default:
      return 0;
  }
}

// Components per element for an accessor type; other types give 0, so Values reads no elements for
// them.
size_t Width(const std::string& type) {
  if (type == "SCALAR") return 1;
  if (type == "VEC2") return 2;
  if (type == "VEC3") return 3;
  if (type == "VEC4") return 4;
  return 0;
}

}  // namespace

TMatrix Identity() {
  return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
}

// Composes affine maps, a after b: the linear parts multiply as 3x3 matrices, and the translation
// column is a's linear part times b's translation plus a's own, since b's implicit last row is (0,
// 0, 0, 1). A translation by (1, 0, 0) times a uniform scale by 2 sends (1, 0, 0) to (3, 0, 0).
TMatrix operator*(const TMatrix& a, const TMatrix& b) {
  TMatrix m{};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 4; ++k)
      m[i][k] = a[i][0] * b[0][k] + a[i][1] * b[1][k] + a[i][2] * b[2][k];
    m[i][3] += a[i][3];
  }
  return m;
}

// Maps a point, translation included; Apply(Identity(), p) returns p.
TPoint Apply(const TMatrix& m, const TPoint& p) {
  TPoint out;
  for (int i = 0; i < 3; ++i)
    out[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2] + m[i][3];
  return out;
}

// Determinant of the 3x3 linear part, expanded along the first row; the translation column plays
// no part.
double Determinant(const TMatrix& m) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
         m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

TPoint NormalToWorld(const TMatrix& m, const TPoint& n) {
  // The cofactor matrix over the determinant.
  const double det = Determinant(m);
  TPoint out{0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) {
      // Cyclic indices give each signed cofactor directly: the 2x2 minor comes out with the sign
      // for (i, k) already applied, so no sign table is needed. Over det, the cofactor matrix is
      // the inverse-transpose. For a uniform scale by 2, each diagonal cofactor is 4 and det is 8,
      // so a normal is scaled by 0.5; m must be invertible.
      const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
      out[i] += (m[i1][k1] * m[i2][k2] - m[i1][k2] * m[i2][k1]) / det * n[k];
    }
  return out;
}

TGlb TGlb::Parse(const std::string& bytes) {
  // The 12-byte file header and the 8-byte header of the first chunk come to 20 bytes, all needed
  // before any other check.
  if (bytes.size() < 20) throw std::runtime_error("shorter than a GLB header");
  if (Word(bytes, 0) != 0x46546C67) throw std::runtime_error("no glTF magic");
  if (Word(bytes, 4) != 2) throw std::runtime_error("not version 2");
  // The total length in the header must equal the input's size, so a truncated or padded file
  // fails here.
  if (Word(bytes, 8) != bytes.size()) throw std::runtime_error("length differs from the file's");
  const uint32_t jsonLength = Word(bytes, 12);
  if (Word(bytes, 16) != 0x4E4F534A) throw std::runtime_error("first chunk not JSON");
  // Chunk lengths must be multiples of 4 and the JSON chunk must fit in the file. A malformed JSON
  // text throws nlohmann's parse error, not runtime_error.
  if (jsonLength % 4 != 0 || 20 + size_t(jsonLength) > bytes.size())
    throw std::runtime_error("JSON chunk unaligned or too long");
  TGlb glb;
  glb.Json = json::parse(bytes.substr(20, jsonLength));
  const size_t at = 20 + jsonLength;
  // Anything after the JSON chunk must be exactly one BIN chunk ending at the file's end; with
  // nothing after it, Bin stays empty. A 120-byte file with 100 bytes of JSON has no BIN chunk,
  // while a longer one needs at least 128 bytes.
  if (at < bytes.size()) {
    if (at + 8 > bytes.size()) throw std::runtime_error("cut BIN chunk header");
    const uint32_t binLength = Word(bytes, at);
    if (Word(bytes, at + 4) != 0x004E4942) throw std::runtime_error("second chunk not BIN");
    if (binLength % 4 != 0 || at + 8 + binLength != bytes.size())
      throw std::runtime_error("BIN chunk unaligned or not at the end");
    glb.Bin = bytes.substr(at + 8, binLength);
  }
  return glb;
}

// Takes the text and bytes as they are, without the container checks Parse makes.
TGlb TGlb::FromText(const std::string& text, const std::string& bin) {
  TGlb glb;
  glb.Json = json::parse(text);
  glb.Bin = bin;
  return glb;
}

std::vector<double> TGlb::Values(size_t index) const {
  const json& accessor = Json.at("accessors").at(index);
  const json& view = Json.at("bufferViews").at(accessor.at("bufferView").get<size_t>());
  const int type = accessor.at("componentType");
  const size_t size = ComponentSize(type);
  // Counts components, not elements: a VEC3 accessor of count 4 yields 12 values.
  const size_t count = accessor.at("count").get<size_t>() * Width(accessor.at("type"));
  // Elements are taken as tightly packed from the sum of the two offsets; no byteStride is read.
  const size_t offset =
      view.value("byteOffset", size_t{0}) + accessor.value("byteOffset", size_t{0});
  // Checked against the whole of Bin, not the view's byteLength, which Problems compares
  // separately. With 12 floats at offset 8, Bin must hold at least 56 bytes.
  if (size == 0 || offset + count * size > Bin.size())
    throw std::runtime_error("accessor " + std::to_string(index) + " outside the buffer");
  std::vector<double> values(count);
  for (size_t i = 0; i < count; ++i) {
    const char* at = Bin.data() + offset + i * size;
    // Each component is widened to double: 5126 as a float, 5125 and 5123 as unsigned integers of
    // 4 and 2 bytes, and any other type from its first byte taken as unsigned.
    if (type == 5126) {
      float f;
      std::memcpy(&f, at, 4);
      values[i] = f;
    } else if (type == 5125) {
      uint32_t u;
      std::memcpy(&u, at, 4);
      values[i] = u;
    } else if (type == 5123) {
      uint16_t u;
      std::memcpy(&u, at, 2);
      values[i] = u;
    } else {
      values[i] = static_cast<unsigned char>(*at);
    }
  }
  return values;
}

std::vector<std::vector<double>> TGlb::Attribute(size_t mesh, size_t primitive,
                                                 const std::string& name) const {
  const size_t accessor =
      Json.at("meshes").at(mesh).at("primitives").at(primitive).at("attributes").at(name);
  const size_t width = Width(Json.at("accessors").at(accessor).at("type"));
  const std::vector<double> values = Values(accessor);
  std::vector<std::vector<double>> points;
  // Splits the flat values into points of width values each; with width 3 and 12 values, four
  // points.
  for (size_t i = 0; i + width <= values.size(); i += width)
    points.emplace_back(values.begin() + std::ptrdiff_t(i),
                        values.begin() + std::ptrdiff_t(i + width));
  return points;
}

std::vector<uint32_t> TGlb::Indices(size_t mesh, size_t primitive) const {
  const std::vector<double> values =
      Values(Json.at("meshes").at(mesh).at("primitives").at(primitive).at("indices"));
  // Each double is converted back to uint32_t, exact for values read from unsigned index types.
  return {values.begin(), values.end()};
}

std::string TGlb::ImageBytes(size_t image) const {
  const json& view =
      Json.at("bufferViews").at(Json.at("images").at(image).at("bufferView").get<size_t>());
  // Copies byteLength bytes from the view's offset; std::string::substr shortens the copy at Bin's
  // end and throws std::out_of_range when the offset lies beyond it.
  return Bin.substr(view.value("byteOffset", size_t{0}), view.at("byteLength").get<size_t>());
}

// Builds T * R * S: the rotation comes from the quaternion (x, y, z, w), taken as unit length,
// each column k is scaled by s[k], and the translation fills the fourth column. Absent properties
// default to no translation, no rotation and unit scale; a node's matrix property is not read.
TMatrix TGlb::LocalMatrix(size_t index) const {
  const json& node = Json.at("nodes").at(index);
  const auto t = node.value("translation", std::vector<double>{0, 0, 0});
  const auto q = node.value("rotation", std::vector<double>{0, 0, 0, 1});
  const auto s = node.value("scale", std::vector<double>{1, 1, 1});
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  TMatrix m{};
  for (int i = 0; i < 3; ++i) {
    for (int k = 0; k < 3; ++k)
      m[i][k] = r[i][k] * s[size_t(k)];
    m[i][3] = t[size_t(i)];
  }
  return m;
}

TMatrix TGlb::WorldMatrix(size_t index) const {
  TMatrix m = LocalMatrix(index);
  // Climbs to the root: each pass scans every node's children for the current index, premultiplies
  // that parent's local matrix and moves up, and stops after a pass finds no parent. The cost is
  // the node count times the depth.
  for (bool climbed = true; climbed;) {
    climbed = false;
    for (size_t parent = 0; parent < Json.at("nodes").size(); ++parent)
      for (const json& child : Json["nodes"][parent].value("children", json::array()))
        if (child.get<size_t>() == index) {
          m = LocalMatrix(parent) * m;
          index = parent;
          climbed = true;
        }
  }
  return m;
}

size_t TGlb::Node(const std::string& name) const {
  // Returns the first match, so among duplicate names the lowest index wins; a node without a name
  // compares as an empty string.
  for (size_t i = 0; i < Json.at("nodes").size(); ++i)
    if (Json["nodes"][i].value("name", "") == name) return i;
  throw std::runtime_error("no node named " + name);
}

// Each broken rule adds a message and the checks go on, so one call reports several; a message can
// repeat, since each non-finite value adds one.
std::vector<std::string> TGlb::Problems() const {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& what) { problems.push_back(what); };
  const json& buffers = Json.value("buffers", json::array());
  // Only the first buffer's byteLength is compared, against Bin's size; with no buffers the length
  // is 0 and any view with bytes lies past it.
  const size_t bufferLength = buffers.empty() ? 0 : buffers[0].at("byteLength").get<size_t>();
  if (buffers.size() > 1) problem("more than one buffer");
  if (bufferLength > Bin.size()) problem("buffer longer than its data");
  for (const json& view : Json.value("bufferViews", json::array())) {
    const size_t offset = view.value("byteOffset", size_t{0});
    if (offset % 4 != 0) problem("buffer view at an unaligned offset");
    if (offset + view.at("byteLength").get<size_t>() > bufferLength)
      problem("buffer view past the buffer");
  }
  const json& accessors = Json.value("accessors", json::array());
  for (size_t a = 0; a < accessors.size(); ++a) {
    const json& accessor = accessors[a];
    const std::string name = "accessor " + std::to_string(a);
    const size_t width = Width(accessor.at("type"));
    const size_t size = ComponentSize(accessor.at("componentType"));
    const json& view = Json.at("bufferViews").at(accessor.at("bufferView").get<size_t>());
    // Element bytes against the view's length: a VEC3 float accessor of count 4 needs 48 bytes of
    // view.
    if (accessor.at("count").get<size_t>() * width * size > view.at("byteLength").get<size_t>())
      problem(name + " longer than its view");
    std::vector<double> values;
    try {
      values = Values(a);
    } catch (const std::exception& e) {
      problem(e.what());
      // An accessor whose values cannot be read skips its bound checks.
      continue;
    }
    if (!accessor.contains("min") || !accessor.contains("max")) {
      problem(name + " without min and max");
      continue;
    }
    // Each component k has its own bounds, taken over every width-th value from k.
    for (size_t k = 0; k < width; ++k) {
      double lo = INFINITY, hi = -INFINITY;
      for (size_t i = k; i < values.size(); i += width) {
        if (!std::isfinite(values[i])) problem(name + " holds a value that is not finite");
        lo = std::min(lo, values[i]);
        hi = std::max(hi, values[i]);
      }
      // Written as floats: the bounds read back as the same float.
      if (float(accessor["min"][k].get<double>()) != float(lo) ||
          float(accessor["max"][k].get<double>()) != float(hi))
        problem(name + " has bounds other than its values'");
    }
  }
  const json& meshes = Json.value("meshes", json::array());
  for (size_t m = 0; m < meshes.size(); ++m)
    for (size_t p = 0; p < meshes[m].at("primitives").size(); ++p) {
      const json& primitive = meshes[m]["primitives"][p];
      // count keeps the last attribute's count, 0 marking none yet, so each count is compared with
      // the one before.
      size_t count = 0;
      for (const auto& [semantic, accessor] : primitive.at("attributes").items()) {
        const size_t n = Json.at("accessors").at(accessor.get<size_t>()).at("count");
        if (count != 0 && n != count) problem("attributes of unequal counts");
        count = n;
        // Normals pass when their length is within 1e-5 of 1; each bad one adds a message.
        if (semantic == "NORMAL")
          for (const auto& normal : Attribute(m, p, "NORMAL"))
            if (std::fabs(std::hypot(normal[0], normal[1], normal[2]) - 1) > 1e-5)
              problem("a normal that is not unit length");
      }
      const std::vector<uint32_t> indices = Indices(m, p);
      if (indices.size() % 3 != 0) problem("indices that are no whole triangles");
      // Indices are checked against the last attribute's count, and the first index past it ends
      // the search.
      for (uint32_t index : indices)
        if (index >= count) {
          problem("an index past the attributes");
          break;
        }
    }
  const json& nodes = Json.at("nodes");
  // Counts how often each node is listed as a child: node 0 must be listed by none and every other
  // node by exactly one, so node 0 is the single root. A child index past the nodes throws from
  // at.
  std::vector<int> parents(nodes.size(), 0);
  for (const json& node : nodes)
    for (const json& child : node.value("children", json::array()))
      ++parents.at(child.get<size_t>());
  for (size_t n = 0; n < nodes.size(); ++n)
    if (parents[n] != (n == 0 ? 0 : 1))
      problem("node " + std::to_string(n) + " has " + std::to_string(parents[n]) + " parents");
  for (const json& animation : Json.value("animations", json::array())) {
    const json& samplers = animation.at("samplers");
    for (const json& channel : animation.at("channels")) {
      const json& sampler = samplers.at(channel.at("sampler").get<size_t>());
      const std::string path = channel.at("target").at("path");
      if (channel.at("target").at("node").get<size_t>() >= nodes.size())
        problem("an animation channel of no node");
      const std::vector<double> times = Values(sampler.at("input"));
      const json& output = accessors.at(sampler.at("output").get<size_t>());
      // A CUBICSPLINE sampler holds three outputs per time (in-tangent, value, out-tangent),
      // others one; rotations must be VEC4 and every other path VEC3.
      const size_t keys = sampler.at("interpolation") == "CUBICSPLINE" ? 3 : 1;
      if (times.empty() || output.at("count").get<size_t>() != times.size() * keys ||
          output.at("type") != (path == "rotation" ? "VEC4" : "VEC3"))
        problem("an animation sampler whose output does not fit its times");
      for (size_t i = 0; i < times.size(); ++i)
        if (!(times[i] >= 0) || (i > 0 && !(times[i] > times[i - 1]))) {
          problem("animation times that are negative or do not increase");
          break;
        }
      if (path == "rotation") {
        const std::vector<double> q = Values(sampler.at("output"));
        // Each whole group of four output values is checked as a quaternion, stopping at the first
        // whose length is more than 1e-5 from 1.
        for (size_t i = 0; i + 3 < q.size(); i += 4)
          if (std::fabs(std::sqrt(q[i] * q[i] + q[i + 1] * q[i + 1] + q[i + 2] * q[i + 2] +
                                  q[i + 3] * q[i + 3]) -
                        1) > 1e-5) {
            problem("an animated rotation that is not unit length");
            break;
          }
      }
    }
  }
  return problems;
}

}  // namespace tessaly::test
