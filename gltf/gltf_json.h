// The JSON of a built glTF asset: the .gltf text, or a GLB's JSON chunk.
// Members come in one fixed order and numbers as TJsonText writes them, so
// the same asset gives the same bytes everywhere.
#pragma once

#include <string>

#include "gltf/gltf_asset.h"
#include "gltf/gltf_writer.h"

namespace tessaly::gltf {

// With options.Binary the images are the buffer views asset.ImageViews
// names; without, files beside the text, as are the buffer's bytes
// (options.FileStem + ".bin"). The root node (asset.Nodes[0]) carries the
// turn to Y-up and the scale the options ask for.
std::string GltfJson(const TGltfAsset& asset, const TGltfOptions& options);

}  // namespace tessaly::gltf
