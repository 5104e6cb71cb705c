// Converting one file: reading it (recovering, or strictly), finding its
// textures, writing glTF in memory and then to disk.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "convert/command_line.h"
#include "gltf/gltf_writer.h"
#include "texture/texture_search.h"

namespace tessaly {

struct TJobResult {
  bool Converted = false;
  // Each warning and error as a line, FILE:LINE: MESSAGE or FILE: MESSAGE.
  std::vector<std::string> Lines;
  size_t Warnings = 0;
};

// Textures from disk: the viewer's search (see TTextureFinder) from the
// model's folder, each found file read whole and known by its canonical
// path. The finder is kept by reference.
TTextureProvider FileTextureProvider(TTextureFinder& finder,
                                     const std::filesystem::path& modelFolder);

// Converts one job's file on `threads` threads; `writer` is the calling
// thread's number for WriteFileWhole. Every file written is checked against `inputs` (the
// identities of all the inputs) first, so that no input is overwritten.
TJobResult ConvertFile(const TConvertJob& job, const TConvertOptions& options,
                       const std::set<std::filesystem::path>& inputs, unsigned writer,
                       unsigned threads);

}  // namespace tessaly
