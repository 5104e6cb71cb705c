// Converting one file: reading it (recovering, or strictly), finding its
// textures, writing glTF in memory and then to disk.
#pragma once

#include <filesystem>
#include <functional>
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

// Reads `input` as tessaly-convert does with `options`: an ASE file by the
// recovering reading (its warnings returned), or with Strict the strict one
// (the document's AnimationWarnings returned); a glTF file through the glTF
// reader (see ReadJobInput; its embedded images are not kept here). Throws
// what TASEFile::LoadFromFile throws, and for a glTF file that cannot be
// read a std::runtime_error saying why.
std::vector<TASEWarning> ReadInput(TASEFile& document, const std::filesystem::path& input,
                                   TFileKind kind, const TConvertOptions& options);

// A file a job writes: its bytes, or what writes them a piece at a time
// into the file as it is written (a large ASE text is never held whole),
// returning its warnings.
struct TJobFile {
  std::filesystem::path Path;
  std::string Bytes;
  std::function<std::vector<TASEWarning>(const std::function<void(std::string_view)>&)> Produce;
};

// What reading a job's input gives besides the document: its warnings, and
// the files to write beside the output before it (a glTF file's embedded
// images, in the folder NAME_images beside the output NAME.ase).
struct TJobInput {
  std::vector<TASEWarning> Warnings;
  std::vector<TJobFile> Files;
};

// Reads the job's input as ReadInput does. A glTF file is read with its
// .bin and images from its folder; for an ASE output --scale and --z-up
// apply to the reading (for a glTF output to the writing, as for any
// input), and the bitmaps of external images name them from the output's
// folder. Each warning is "WHERE: MESSAGE", WHERE a JSON pointer or a
// node's name. Throws as ReadInput does.
TJobInput ReadJobInput(TASEFile& document, const TConvertJob& job, const TConvertOptions& options);

// What a job writes: its files in the order they are written (the files an
// output names before the output), and the writer's warnings, or an error
// when nothing can be written. Files that are produced as they are written
// read the document, which must live until then.
struct TJobOutput {
  std::vector<TJobFile> Files;
  std::vector<TASEWarning> Warnings;
  std::string Error;
};

// The document of `job` as the output kind of `options` asks: glTF through
// WriteJobGltf, ASE text through WriteAse (produced as it is written).
// Throws what those throw.
TJobOutput WriteJobOutput(const TASEFile& document, const TConvertJob& job,
                          const TConvertOptions& options, unsigned threads);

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
