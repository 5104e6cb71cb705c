// glTF 2.0 read into an ASE document: a .glb or a .gltf with its .bin files,
// in memory. The files a .gltf names beside it come through the caller's
// resource reader, and embedded images come back as files for the caller to
// write, so the same code serves the command line and a browser build.
//
// What is read (see doc/convert.md, "glTF in"): the default scene's nodes,
// each with a mesh a *GEOMOBJECT named after the node (names made unique),
// each camera and KHR_lights_punctual light a camera or light object, every
// other node a *HELPEROBJECT; each node's *NODE_TM its world matrix turned
// from glTF's Y-up to ASE's Z-up, its vertices in world space and
// *NODE_PARENT its parent's name; triangles of every primitive mode that has
// them, with the material of their primitive (several in one mesh: a
// multi/sub-material and *MESH_MTLID); the file's normals, and smoothing
// groups worked out from them; texture coordinates of TEXCOORD_0 and
// TEXCOORD_1 and the colours of COLOR_0; one material per glTF material with
// its base colour texture as the diffuse map.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ase_model/ase_document.h"

namespace tessaly {

// A file that a .gltf names beside it, read for the reader.
struct TGltfResource {
  bool Found = false;
  std::string Bytes;
  std::string Error;  // without Found: why, in one line
};

// Reads a file named relative to the model's folder. The reader only asks
// for paths that stay inside that folder: relative, with no ".." part.
using TGltfResourceReader = std::function<TGltfResource(const std::string& relativePath)>;

struct TGltfReadOptions {
  // The name errors start with ("FILE: MESSAGE"); the model's file name.
  std::string SourceName = "model.gltf";
  // Every position is scaled by this; one that is not positive and finite
  // counts as 1.
  float Scale = 1;
  // Leave out the turn from glTF's Y-up to ASE's Z-up.
  bool ZUp = false;
  // Files a .gltf names; unset: none can be read.
  TGltfResourceReader Resources;
  // The folder, relative to the output file, that embedded images are
  // written in ("ship_images"); the bitmaps name them as FOLDER/NAME.
  std::string ImageFolder = "images";
  // Put before an external image's URI so that the bitmap names it relative
  // to the output: the model's folder as seen from the output's ("" when
  // they are the same folder, else ending with '/').
  std::string ImageBase;
};

// Something the document leaves out or holds otherwise than the file: where
// (a JSON pointer such as "/meshes/2/primitives/0", or a node's name) and
// what.
struct TGltfWarning {
  std::string Where;
  std::string Message;
  bool operator==(const TGltfWarning&) const = default;
};

// A file to write beside the output: an embedded image.
struct TGltfImageFile {
  std::string Name;  // relative to the output file, '/'-separated
  std::string Bytes;
};

struct TGltfReadResult {
  // Empty on success; else "FILE: MESSAGE" and no document.
  std::string Error;
  std::unique_ptr<TASEFile> Document;
  std::vector<TGltfWarning> Warnings;  // in the order they were met
  std::vector<TGltfImageFile> Images;
};

// Reads a .glb (by its magic) or a .gltf text.
TGltfReadResult ReadGltf(std::string_view bytes, const TGltfReadOptions& options);

// Reads the named file, with the files beside it read from its folder (see
// FolderResourceReader); SourceName becomes the path.
TGltfReadResult ReadGltfFile(const std::string& path, TGltfReadOptions options);

// A resource reader over a folder of the file system.
TGltfResourceReader FolderResourceReader(const std::string& folder);

// The shine (0 to 1) whose roughness is `roughness`: the inverse of the
// writer's roughness = (2 / (128 x shine + 2))^(1/4).
float ShineFromRoughness(float roughness);

// A linear colour channel as its display (sRGB) value.
float LinearToDisplay(float linear);

}  // namespace tessaly
