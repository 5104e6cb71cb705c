// glTF 2.0 from an ASE document, in memory: a GLB file, or a .gltf text with
// its .bin and image files. No file is read or written here (the caller
// hands over the textures' bytes through a provider and writes what comes
// back), so the same code serves the command line and a browser build, and
// the same document, options and textures give the same bytes everywhere.
//
// What is written: a root node that turns ASE's Z-up into glTF's Y-up; one
// node per node of the scene (geometry objects, helpers, cameras and lights
// with their targets), under its *NODE_PARENT or its *GROUP's node, with
// its transform relative to its parent as translation, rotation and scale
// and its vertices in the node's frame; one mesh per object with a
// primitive per material (file mode's rule), smoothing-group normals,
// texture coordinates of every mapping channel and vertex colours;
// materials with their diffuse textures and the maps' offsets, tiling and
// angle; perspective cameras and KHR_lights_punctual lights; and one
// animation from the *TM_ANIMATION tracks as the evaluator plays them (see
// gltf_animation.h and doc/convert.md).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"

namespace tessaly {

struct TGltfOptions {
  // A GLB file; false: a .gltf text, a .bin and image files.
  bool Binary = true;
  // The root node's uniform scale; one that is not positive and finite
  // counts as 1.
  float Scale = 1;
  // Leave out the root node's turn from Z-up to Y-up.
  bool ZUp = false;
  // The ASE file's name without its folder: asset.extras.source and the
  // root node's name. Empty: neither.
  std::string SourceName;
  // With Binary false, the name (without extension) the .bin and image files
  // are given after: "ship" gives ship.bin, ship_wood.png...
  std::string FileStem = "model";
  // The objects' triangles are built on this many threads (see
  // TMeshOptions::Threads); the output is the same for any number.
  unsigned Threads = 1;
};

// A texture the provider found for a written *BITMAP path.
struct TTextureFile {
  // The same for every written path that names the same file, and only for
  // those; empty when nothing was found or read.
  std::string Key;
  std::string Name;   // the file's name without its folder
  std::string Bytes;  // the whole file
  std::string Error;  // with an empty Key: why, in one line
};

// Finds and reads the image a material's bitmap path stands for. Asked once
// per distinct path, in the order the document's batches need them.
using TTextureProvider = std::function<TTextureFile(const std::string& written)>;

// A file beside the .gltf text, named relative to it.
struct TGltfFile {
  std::string Name;
  std::string Bytes;
};

struct TGltfResult {
  // Why nothing was written (the output would pass glTF's 4 GB limit);
  // empty on success.
  std::string Error;
  std::string Glb;               // with TGltfOptions::Binary
  std::string Json;              // without: the .gltf text
  std::vector<TGltfFile> Files;  // without: the .bin and image files
  // What was left out or changed on the way, in the order it was met; no
  // line numbers (Line 0).
  std::vector<TASEWarning> Warnings;
};

TGltfResult WriteGltf(const TASEFile& document, const TGltfOptions& options,
                      const TTextureProvider& textures);

// The roughness a material's shine (0 to 1) stands for: the shine sets a
// Blinn-Phong exponent n = 128 x shine, as file mode lights it, and
// roughness = (2 / (n + 2))^(1/4), the square root of the alpha whose
// distribution's peak matches that exponent's.
float RoughnessFromShine(float shine);

}  // namespace tessaly
