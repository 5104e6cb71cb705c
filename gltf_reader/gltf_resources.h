// The files a .gltf names beside it, reached through tinygltf's file
// callbacks: only paths that stay inside the model's folder are asked of the
// caller's resource reader, and why a file could not be had is kept for the
// error message.
#pragma once

#include <string>

#include "gltf_reader/gltf_reader.h"
#include "gltf_reader/tinygltf_config.h"

namespace tessaly::gltf_in {

// Whether a URI's path stays inside its folder: relative, not naming a
// drive, with no ".." part (either slash counts).
bool StaysInFolder(const std::string& path);

struct TResourceAccess {
  const TGltfResourceReader* Reader = nullptr;
  std::string Refusal;  // the first file refused or not found, and why
};

// tinygltf's callbacks over `access`, which must outlive the load.
tinygltf::FsCallbacks ResourceCallbacks(TResourceAccess& access);

}  // namespace tessaly::gltf_in
