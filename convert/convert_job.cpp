#include "convert/convert_job.h"

#include <exception>
#include <system_error>

#include "ase_model/ase_document.h"
#include "base/file_path.h"
#include "convert/output_files.h"
#include "gltf/gltf_writer.h"
#include "texture/texture_image.h"
#include "texture/texture_search.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

std::string Line(const std::string& file, int line, const std::string& message) {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

}  // namespace

TTextureProvider FileTextureProvider(TTextureFinder& finder, const fs::path& modelFolder) {
  return [&finder, modelFolder](const std::string& written) {
    TTextureFile file;
    const TTextureLookup lookup = finder.Find(written, modelFolder);
    if (lookup.Found.empty()) {
      file.Error = TTextureFinder::DescribeNotFound(written, lookup);
      return file;
    }
    std::string why;
    if (!ReadFileBytes(lookup.Found, kTextureMemoryBudget, file.Bytes, why)) {
      file.Error =
          "texture \"" + written + "\" (" + Utf8FromPath(lookup.Found) + ") not loaded: " + why;
      return file;
    }
    std::error_code code;
    const fs::path identity = fs::weakly_canonical(lookup.Found, code);
    file.Key = Utf8FromPath(code ? lookup.Found : identity);
    file.Name = Utf8FromPath(lookup.Found.filename());
    return file;
  };
}

std::vector<TASEWarning> ReadInput(TASEFile& document, const fs::path& input,
                                   const TConvertOptions& options) {
  if (options.Strict) {
    // What the strict reading left out of animations, without ending the
    // load, is still said.
    document.LoadFromFile(Utf8FromPath(input));
    return document.AnimationWarnings();
  }
  return document.LoadFromFile(Utf8FromPath(input), TASELoadOptions{.Recover = true});
}

TGltfResult WriteJobGltf(const TASEFile& document, const TConvertJob& job,
                         const TConvertOptions& options, unsigned threads) {
  std::vector<fs::path> roots;
  for (const std::string& root : options.TextureRoots)
    roots.push_back(PathFromUtf8(root));
  TTextureFinder finder(std::move(roots));
  const TTextureProvider textures = FileTextureProvider(finder, job.Input.parent_path());

  TGltfOptions gltf;
  gltf.Binary = !options.Gltf;
  gltf.Scale = options.Scale;
  gltf.ZUp = options.ZUp;
  gltf.SourceName = Utf8FromPath(job.Input.filename());
  gltf.FileStem = Utf8FromPath(job.Output.stem());
  gltf.Threads = threads;
  return WriteGltf(document, gltf, textures);
}

TJobResult ConvertFile(const TConvertJob& job, const TConvertOptions& options,
                       const std::set<fs::path>& inputs, unsigned writer, unsigned threads) {
  TJobResult result;
  auto fail = [&](int line, const std::string& message) {
    result.Lines.push_back(Line(job.Shown, line, message));
    return result;
  };

  TASEFile document;
  std::vector<TASEWarning> warnings;
  try {
    warnings = ReadInput(document, job.Input, options);
  } catch (const EParseError& e) {
    return fail(e.Line(), e.what());
  } catch (const std::exception& e) {
    return fail(0, e.what());
  }

  TGltfResult written;
  try {
    written = WriteJobGltf(document, job, options, threads);
  } catch (const std::exception& e) {
    for (const TASEWarning& w : warnings)
      result.Lines.push_back(Line(job.Shown, w.Line, w.Message));
    result.Warnings = warnings.size();
    return fail(0, std::string("cannot convert: ") + e.what());
  }
  document = {};  // its memory goes back before the files are written

  for (const TASEWarning& w : warnings)
    result.Lines.push_back(Line(job.Shown, w.Line, w.Message));
  for (const TASEWarning& w : written.Warnings)
    result.Lines.push_back(Line(job.Shown, w.Line, w.Message));
  result.Warnings = warnings.size() + written.Warnings.size();
  if (!written.Error.empty()) return fail(0, "cannot convert: " + written.Error);

  // The side files first: a .gltf appears last, with everything it names
  // already in place.
  std::vector<std::pair<fs::path, const std::string*>> files;
  for (const TGltfFile& file : written.Files)
    files.emplace_back(job.Output.parent_path() / PathFromUtf8(file.Name), &file.Bytes);
  files.emplace_back(job.Output, options.Gltf ? &written.Json : &written.Glb);
  for (const auto& [path, bytes] : files)
    if (inputs.count(PathIdentity(path)) != 0)
      return fail(0, Utf8FromPath(path) + " is one of the inputs; it is not overwritten");
  std::string error;
  for (const auto& [path, bytes] : files)
    if (!WriteFileWhole(writer, path, *bytes, error)) return fail(0, error);
  result.Converted = true;
  return result;
}

}  // namespace tessaly
