// What the parts of the reader share while they map one file: the model,
// the options and the warnings met so far.
#pragma once

#include <string>
#include <vector>

#include "gltf_reader/gltf_reader.h"
#include "gltf_reader/tinygltf_config.h"

namespace tessaly::gltf_in {

struct TContext {
  const tinygltf::Model& Model;
  const TGltfReadOptions& Options;
  std::vector<TGltfWarning>& Warnings;

  void Warn(std::string where, std::string message) const {
    Warnings.push_back({std::move(where), std::move(message)});
  }
};

}  // namespace tessaly::gltf_in
