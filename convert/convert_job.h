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

// Reads `input` as tessaly-convert does with `options`: the recovering
// reading (its warnings returned), or with Strict the strict one (the
// document's AnimationWarnings returned). Throws what TASEFile::LoadFromFile
// throws.
std::vector<TASEWarning> ReadInput(TASEFile& document, const std::filesystem::path& input,
                                   const TConvertOptions& options);

// The document of `job` written as glTF in memory, as tessaly-convert writes
// it with `options` on `threads` threads: the same options, the textures
// found from the input's folder (and the options' roots). Throws what
// WriteGltf throws. A browser build that puts the files in its own file
// system gets the same bytes through this as the program.
TGltfResult WriteJobGltf(const TASEFile& document, const TConvertJob& job,
                         const TConvertOptions& options, unsigned threads);

// Converts one job's file on `threads` threads; `writer` is the calling
// thread's number for WriteFileWhole. Every file written is checked against `inputs` (the
// identities of all the inputs) first, so that no input is overwritten.
TJobResult ConvertFile(const TConvertJob& job, const TConvertOptions& options,
                       const std::set<std::filesystem::path>& inputs, unsigned writer,
                       unsigned threads);

}  // namespace tessaly
