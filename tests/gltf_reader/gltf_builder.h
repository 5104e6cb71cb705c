// Small glTF files built in a test: accessors appended to one buffer, the
// JSON as nlohmann's object, and the whole written as a GLB or as a .gltf
// text with its buffer in a data URI or a .bin beside it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tessaly::test {

class TGltfBuilder {
 public:
  TGltfBuilder();

  nlohmann::json Json;
  std::string Bin;

  // Appends the values as an accessor of `type` ("VEC3"...) stored as
  // `componentType` (5120 to 5126), in a buffer view of their own; returns
  // the accessor's index.
  int Accessor(const std::vector<double>& values, const std::string& type,
               int componentType = 5126, bool normalized = false);
  // A mesh of one primitive per entry; returns its index.
  int Mesh(const std::vector<nlohmann::json>& primitives);
  // A node, listed in scene 0 when `root`; returns its index.
  int Node(nlohmann::json node, bool root = true);

  // A GLB file of Json and Bin.
  std::string Glb() const;
  // A .gltf text whose buffer is a data URI, or named `binName` when given.
  std::string Text(const std::string& binName = "") const;
};

// Every value of a GLB's JSON chunk and binary chunk, for a file built by
// hand: header, JSON chunk (padded with spaces), BIN chunk (padded with
// zeros) when `bin` is not empty.
std::string GlbBytes(const std::string& json, const std::string& bin);

}  // namespace tessaly::test
