/*
 * Carries one planned job from its input file to its written outputs. ConvertFile reads through
 * ReadJobInput, which uses ReadInput for ASE and the glTF reader otherwise. It builds the file
 * list with WriteJobOutput: WriteJobGltf for glTF, or a WriteAse producer that streams ASE text.
 * Images a glTF reading extracted are put in front of that list. Each file is checked against the
 * inputs, then written through WriteFileWhole. Every warning and error becomes a line in
 * TJobResult, and a failure returns early with Converted still false.
 */
#include "convert/convert_job.h"

#include <cstdint>
#include <exception>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "ase_model/ase_document.h"
#include "ase_writer/ase_writer.h"
#include "base/file_path.h"
#include "convert/output_files.h"
#include "gltf/gltf_writer.h"
#include "gltf_reader/gltf_reader.h"
#include "texture/texture_image.h"
#include "texture/texture_search.h"

namespace tessaly {

namespace fs = std::filesystem;

namespace {

std::string Line(const std::string& file, int line, const std::string& message) {
  // A line of 0 or less means the message has no place, and the LINE part is dropped: "a.ase: msg"
  // rather than "a.ase:0: msg".
  return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

}  // namespace

TTextureProvider FileTextureProvider(TTextureFinder& finder, const fs::path& modelFolder) {
  // modelFolder is copied, but the finder is held by reference, so the finder must outlive every
  // call of the provider.
  return [&finder, modelFolder](const std::string& written) {
    TTextureFile file;
    const TTextureLookup lookup = finder.Find(written, modelFolder);
    if (lookup.Found.empty()) {
      file.Error = TTextureFinder::DescribeNotFound(written, lookup);
      return file;
    }
    std::string why;
    // A file ReadFileBytes refuses under the budget it is given becomes this texture's Error, not
    // a failure of the job.
    if (!ReadFileBytes(lookup.Found, kTextureMemoryBudget, file.Bytes, why)) {
      file.Error =
          "texture \"" + written + "\" (" + Utf8FromPath(lookup.Found) + ") not loaded: " + why;
      return file;
    }
    std::error_code code;
    const fs::path identity = fs::weakly_canonical(lookup.Found, code);
    // The canonical path when one can be made, else the path as found, so one image reached
    // through two written names can share a Key.
    file.Key = Utf8FromPath(code ? lookup.Found : identity);
    file.Name = Utf8FromPath(lookup.Found.filename());
    return file;
  };
}

std::vector<TASEWarning> ReadInput(TASEFile& document, const fs::path& input, TFileKind kind,
                                   const TConvertOptions& options) {
  // A glTF file goes through ReadJobInput with a job made up here, whose output is NAME.ase beside
  // the input; only the warnings come back, and the extracted images are dropped.
  if (kind != TFileKind::Ase) {
    TConvertJob job;
    job.Input = input;
    job.InputKind = kind;
    job.Shown = Utf8FromPath(input);
    job.Output = fs::path(input).replace_extension(".ase");
    return ReadJobInput(document, job, options).Warnings;
  }
  if (options.Strict) {
    // What the strict reading left out of animations, without ending the
    // load, is still said.
    document.LoadFromFile(Utf8FromPath(input));
    return document.AnimationWarnings();
  }
  return document.LoadFromFile(Utf8FromPath(input), TASELoadOptions{.Recover = true});
}

TJobInput ReadJobInput(TASEFile& document, const TConvertJob& job, const TConvertOptions& options) {
  TJobInput input;
  // ReadInput handles the ASE kind itself, so this call does not come back here.
  if (job.InputKind == TFileKind::Ase) {
    input.Warnings = ReadInput(document, job.Input, job.InputKind, options);
    return input;
  }
  const bool toAse = options.To == TFileKind::Ase;
  TGltfReadOptions read;
  read.SourceName = job.Shown;
  // For ASE output the reader applies --scale and --z-up; for glTF output WriteJobGltf applies
  // them instead, so they are never applied twice.
  if (toAse) {
    read.Scale = options.Scale;
    read.ZUp = options.ZUp;
  }
  const fs::path outputFolder = job.Output.parent_path();
  // An output "out/car.ase" gives the image folder "car_images".
  const std::string imageFolder = Utf8FromPath(job.Output.stem()) + "_images";
  read.ImageFolder = imageFolder;
  // The input's folder as the output's sees it; an absolute path where there
  // is no relative one (another drive).
  std::error_code code;
  // An empty folder part means the current folder, so both paths can be made absolute.
  const fs::path from = fs::absolute(outputFolder.empty() ? fs::path(".") : outputFolder, code);
  const fs::path to = fs::absolute(job.Input.parent_path().empty() ? fs::path(".")
                                                                  : job.Input.parent_path(),
                                   code);
  // The route from the output's folder to the input's: output folder /o and input folder /i/m give
  // "../i/m". The same folder gives ".", which becomes an empty prefix.
  fs::path base = to.lexically_normal().lexically_relative(from.lexically_normal());
  // No relative route, as across drives, gives an empty path; the absolute input folder is used
  // instead.
  if (base.empty()) base = to.lexically_normal();
  // generic_string writes forward slashes, and the trailing slash lets ImageBase be put directly
  // before a file name.
  std::string prefix = base == "." ? "" : Utf8FromPath(base.generic_string());
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  read.ImageBase = prefix;
  read.Resources = FolderResourceReader(Utf8FromPath(job.Input.parent_path().empty()
                                                         ? fs::path(".")
                                                         : job.Input.parent_path()));
  std::string bytes, why;
  // A file that cannot be read throws, and ConvertFile reports that as the job's error with no
  // line.
  if (!ReadFileBytes(job.Input, std::numeric_limits<uint32_t>::max(), bytes, why))
    throw std::runtime_error(why);
  TGltfReadResult result = ReadGltf(bytes, read);
  if (!result.Error.empty()) {
    // A reader message that already starts with "SHOWN: " loses that prefix, since ConvertFile's
    // Line adds the file's name again.
    const std::string prefixed = job.Shown + ": ";
    throw std::runtime_error(result.Error.starts_with(prefixed)
                                 ? result.Error.substr(prefixed.size())
                                 : result.Error);
  }
  document = std::move(*result.Document);
  for (const TGltfWarning& w : result.Warnings)
    input.Warnings.push_back({0, w.Where.empty() ? w.Message : w.Where + ": " + w.Message});
  for (TGltfImageFile& image : result.Images) {
    // For a glTF output the embedded images are not kept; each one gets a warning instead.
    if (!toAse) {
      input.Warnings.push_back(
          {0, "the embedded image " + image.Name + " is not carried into a glTF output"});
      continue;
    }
    // Each image is written at the output's folder joined with the image's Name.
    input.Files.push_back({outputFolder / PathFromUtf8(image.Name), std::move(image.Bytes), {}});
  }
  return input;
}

TGltfResult WriteJobGltf(const TASEFile& document, const TConvertJob& job,
                         const TConvertOptions& options, unsigned threads) {
  std::vector<fs::path> roots;
  for (const std::string& root : options.TextureRoots)
    roots.push_back(PathFromUtf8(root));
  // The finder lives only in this call; WriteGltf uses the provider before it returns, so the
  // reference stays valid.
  TTextureFinder finder(std::move(roots));
  const TTextureProvider textures = FileTextureProvider(finder, job.Input.parent_path());

  TGltfOptions gltf;
  // GLB unless --gltf, which after parsing agrees with To being Gltf.
  gltf.Binary = !options.Gltf;
  gltf.Scale = options.Scale;
  gltf.ZUp = options.ZUp;
  gltf.SourceName = Utf8FromPath(job.Input.filename());
  gltf.FileStem = Utf8FromPath(job.Output.stem());
  gltf.Threads = threads;
  return WriteGltf(document, gltf, textures);
}

TJobOutput WriteJobOutput(const TASEFile& document, const TConvertJob& job,
                          const TConvertOptions& options, unsigned threads) {
  TJobOutput output;
  if (options.To == TFileKind::Ase) {
    // A glTF input took them in its reading.
    if (job.InputKind == TFileKind::Ase && (options.Scale != 1 || options.ZUp)) {
      output.Warnings.push_back(
          {0, "--scale and --z-up are for glTF; the ASE file is written as the document was read"});
    }
    output.Files.push_back(
        {job.Output, {}, [&document, threads](const std::function<void(std::string_view)>& sink) {
           return WriteAse(document, sink, threads).Warnings;
         }});
    return output;
  }
  TGltfResult written = WriteJobGltf(document, job, options, threads);
  output.Warnings = std::move(written.Warnings);
  output.Error = std::move(written.Error);
  // Side files (buffers, images) are placed in the output's folder and come before the main file.
  for (TGltfFile& file : written.Files)
    output.Files.push_back(
        {job.Output.parent_path() / PathFromUtf8(file.Name), std::move(file.Bytes), {}});
  output.Files.push_back(
      {job.Output, std::move(options.To == TFileKind::Gltf ? written.Json : written.Glb), {}});
  return output;
}

TJobResult ConvertFile(const TConvertJob& job, const TConvertOptions& options,
                       const std::set<fs::path>& inputs, unsigned writer, unsigned threads) {
  TJobResult result;
  // Appends the message and returns a copy of the result, with Converted still false.
  auto fail = [&](int line, const std::string& message) {
    result.Lines.push_back(Line(job.Shown, line, message));
    return result;
  };

  TASEFile document;
  std::vector<TASEWarning> warnings;
  std::vector<TJobFile> inputFiles;
  try {
    TJobInput input = ReadJobInput(document, job, options);
    warnings = std::move(input.Warnings);
    inputFiles = std::move(input.Files);
  } catch (const EParseError& e) {
    // EParseError carries its source line; other exceptions give a message without one.
    return fail(e.Line(), e.what());
  } catch (const std::exception& e) {
    return fail(0, e.what());
  }

  TJobOutput written;
  try {
    written = WriteJobOutput(document, job, options, threads);
  } catch (const std::exception& e) {
    // When writing throws, the reading's warnings are still reported before the error.
    for (const TASEWarning& w : warnings)
      result.Lines.push_back(Line(job.Shown, w.Line, w.Message));
    result.Warnings = warnings.size();
    return fail(0, std::string("cannot convert: ") + e.what());
  }
  // What the reading brought (a glTF's images) before the output's own.
  written.Files.insert(written.Files.begin(), std::make_move_iterator(inputFiles.begin()),
                       std::make_move_iterator(inputFiles.end()));
  bool produced = false;
  for (const TJobFile& file : written.Files)
    produced = produced || file.Produce;
  // Emptying the document is possible only when no file is produced while it is written, since a
  // Produce callback still reads it.
  if (!produced) document = {};  // its memory goes back before the files are written

  for (const TASEWarning& w : warnings)
    result.Lines.push_back(Line(job.Shown, w.Line, w.Message));
  for (const TASEWarning& w : written.Warnings)
    result.Lines.push_back(Line(job.Shown, w.Line, w.Message));
  result.Warnings = warnings.size() + written.Warnings.size();
  // The writer's error comes after all warnings, and nothing is written.
  if (!written.Error.empty()) return fail(0, "cannot convert: " + written.Error);

  // The side files first: a .gltf appears last, with everything it names
  // already in place.
  for (const TJobFile& file : written.Files)
    if (inputs.count(PathIdentity(file.Path)) != 0)
      return fail(0, Utf8FromPath(file.Path) + " is one of the inputs; it is not overwritten");
  std::string error;
  for (const TJobFile& file : written.Files) {
    if (!file.Produce) {
      // A file with plain bytes is written whole, and the first failure stops the remaining files.
      if (!WriteFileWhole(writer, file.Path, file.Bytes, error)) return fail(0, error);
      continue;
    }
    std::vector<TASEWarning> produceWarnings;
    std::string thrown;
    const bool done = WriteFileWhole(
        writer, file.Path,
        [&](std::FILE* out) {
          bool ok = true;
          try {
            produceWarnings = file.Produce([&](std::string_view piece) {
              // Once one fwrite falls short, ok stays false and later pieces are skipped, so
              // WriteFileWhole gets false.
              ok = ok && std::fwrite(piece.data(), 1, piece.size(), out) == piece.size();
            });
          } catch (const std::exception& e) {
            // The exception is caught here so it does not escape WriteFileWhole; it is reported
            // after the warnings.
            thrown = e.what();
            return false;
          }
          return ok;
        },
        error);
    for (const TASEWarning& w : produceWarnings)
      result.Lines.push_back(Line(job.Shown, w.Line, w.Message));
    result.Warnings += produceWarnings.size();
    // A thrown message is reported in place of WriteFileWhole's own error.
    if (!thrown.empty()) return fail(0, "cannot convert: " + thrown);
    if (!done) return fail(0, error);
  }
  result.Converted = true;
  return result;
}

}  // namespace tessaly
