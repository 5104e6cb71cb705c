/*
 * Turns tessaly-convert's arguments into options, then into a plan of jobs. ParseConvertArguments
 * walks the arguments once and fills TConvertOptions, settling the output kind after the loop.
 * PlanConversion runs after it. It expands folders into files of the other kind and gives each
 * input one job, keyed by its PathIdentity. It then checks every output against the inputs and
 * against the other outputs. KindOfExtension decides both which files a folder yields and each
 * job's input kind, so one case-insensitive extension rule governs both.
 */
#include "convert/command_line.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <system_error>

#include "ase_model/ase_numbers.h"
#include "base/file_path.h"

namespace tessaly {

namespace fs = std::filesystem;

// Printed for --help. It lists -o only in its short form, though the parser also takes --output
// and --output=OUT.
const char* const kConvertUsage =
    "usage: tessaly-convert [--help] [--version] [-o OUT] [--to glb|gltf|ase] [--gltf]\n"
    "                       [--textures DIR]... [--strict] [--scale S] [--z-up] [--jobs N]\n"
    "                       PATH...\n"
    "Converts ASE files to glTF 2.0, writes them back as clean ASE files, and reads\n"
    "glTF files (.glb, .gltf) into ASE. A file gives NAME.glb beside it; a folder\n"
    "stands for its files of the other kinds than the output's (*.ase for glTF\n"
    "output, *.glb and *.gltf for ASE), at any depth.\n"
    "  -o OUT          with one file, the output file (or folder); otherwise a folder\n"
    "                  under which the outputs mirror the input folders\n"
    "  --to KIND       write glb (the default), gltf or ase; without it, -o's\n"
    "                  extension (.glb, .gltf, .ase) decides\n"
    "  --gltf          the same as --to gltf: NAME.gltf with NAME.bin and image files\n"
    "  --textures DIR  look for textures below DIR too (may be repeated)\n"
    "  --strict        refuse a file the strict reading does not load (default: the\n"
    "                  recovering reading, as the viewer's)\n"
    "  --scale S       scale the model by S (default 1; glTF output, or glTF read\n"
    "                  into ASE)\n"
    "  --z-up          keep ASE's Z axis up instead of turning it to glTF's Y-up\n"
    "  --jobs N        convert N files at a time (default: one per core)\n"
    "Warnings and errors go to stderr as FILE:LINE: MESSAGE, then a summary line.\n"
    "Exit code 0 when every file was written, 1 when some could not be converted,\n"
    "2 on a bad command line.\n";

namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE".
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, size_t& at,
                                       const std::string& name) {
  const std::string& argument = arguments[at];
  if (argument == name) {
    // A bare name with nothing after it has no value; each caller turns that into its own error
    // message.
    if (at + 1 >= arguments.size()) return std::nullopt;
    // Advances `at` past the value so that the loop's ++at skips it: with {"--jobs", "4"}, at goes
    // from 0 to 1 here and to 2 in the loop.
    return arguments[++at];
  }
  // Reached only when IsOption matched the name followed by '=', so dropping name.size() + 1
  // characters removes the '=': "--scale=2" gives "2".
  return argument.substr(name.size() + 1);
}

// The exact name or the name with '=' only, so "--tox" is not taken for --to and falls to the
// unknown-option error.
bool IsOption(const std::string& argument, const std::string& name) {
  return argument == name || argument.starts_with(name + "=");
}

std::optional<TFileKind> KindNamed(const std::string& name) {
  if (name == "glb") return TFileKind::Glb;
  if (name == "gltf") return TFileKind::Gltf;
  if (name == "ase") return TFileKind::Ase;
  return std::nullopt;
}

const char* ExtensionOf(TFileKind kind) {
  switch (kind) {
    case TFileKind::Gltf:
      return ".gltf";
    case TFileKind::Ase:
      return ".ase";
    default:
      // Glb, and any kind not listed above, maps to .glb.
      return ".glb";
  }
}

// Whether a folder's file is one to convert to `output`: one of the other
// kinds (ASE files give glTF, glTF files give ASE).
bool IsInputFor(const fs::path& path, TFileKind output) {
  const std::optional<TFileKind> kind = KindOfExtension(path);
  if (!kind) return false;
  // With ASE output every .glb or .gltf file qualifies; with glb or gltf output only .ase files
  // do, so a folder never yields files of the output's own kind.
  return output == TFileKind::Ase ? *kind != TFileKind::Ase : *kind == TFileKind::Ase;
}

bool EndsWithSeparator(const std::string& text) {
  return !text.empty() && (text.back() == '/' || text.back() == '\\');
}

}  // namespace

std::optional<TFileKind> KindOfExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  // Lowercases ASCII letters only, so ".GLB" and ".Glb" both give glb.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  // extension() keeps the dot, which substr(1) drops. A file without an extension, or one like
  // "model.txt", yields nothing.
  return extension.empty() ? std::nullopt : KindNamed(extension.substr(1));
}

fs::path PathIdentity(const fs::path& path) {
  std::error_code error;
  // weakly_canonical resolves the existing part of the path, so two spellings of one file compare
  // equal, and an output not yet written still gets a normal form.
  fs::path canonical = fs::weakly_canonical(path, error);
  // On failure the fallback is the absolute, lexically normal path, which resolves no links.
  if (error) canonical = fs::absolute(path, error).lexically_normal();
  return canonical;
}

bool ParseConvertArguments(const std::vector<std::string>& arguments, TConvertOptions& options,
                           std::string& error) {
  bool paths = false;  // after "--"
  std::optional<TFileKind> to;
  for (size_t at = 0; at < arguments.size(); ++at) {
    const std::string& argument = arguments[at];
    // An empty argument, a lone "-", anything not starting with '-', and everything after "--"
    // (even "-x") is a path.
    if (paths || argument.empty() || argument[0] != '-' || argument == "-") {
      options.Paths.push_back(argument);
      continue;
    }
    if (argument == "--") {
      paths = true;
    } else if (argument == "--help" || argument == "-h") {
      options.Help = true;
    } else if (argument == "--version") {
      options.Version = true;
    } else if (argument == "--gltf") {
      options.Gltf = true;
    } else if (IsOption(argument, "--to")) {
      const auto value = OptionValue(arguments, at, "--to");
      // A missing value and an unknown kind both fail here; for a missing value the message quotes
      // an empty string.
      to = value ? KindNamed(*value) : std::nullopt;
      if (!to) {
        error = "--to takes glb, gltf or ase, not \"" + value.value_or("") + "\"";
        return false;
      }
    } else if (argument == "--strict") {
      options.Strict = true;
    } else if (argument == "--z-up") {
      options.ZUp = true;
    } else if (argument == "-o" || IsOption(argument, "--output")) {
      // -o takes only the separate form "-o OUT", so "-o=OUT" is an unknown option; --output also
      // takes "--output=OUT".
      const auto value = argument == "-o" ? OptionValue(arguments, at, "-o")
                                          : OptionValue(arguments, at, "--output");
      if (!value || value->empty()) {
        error = "-o needs an output path";
        return false;
      }
      if (!options.Output.empty()) {
        error = "-o is given twice";
        return false;
      }
      options.Output = *value;
    } else if (IsOption(argument, "--textures")) {
      const auto value = OptionValue(arguments, at, "--textures");
      if (!value || value->empty()) {
        error = "--textures needs a folder";
        return false;
      }
      options.TextureRoots.push_back(*value);
    } else if (IsOption(argument, "--scale")) {
      const auto value = OptionValue(arguments, at, "--scale");
      const std::optional<float> scale = value ? ParseReal(*value, '.') : std::nullopt;
      // ParseReal reads with '.' as the decimal point. The negated comparison also rejects NaN,
      // and isfinite rejects infinity, so only a finite positive scale passes.
      if (!scale || !(*scale > 0) || !std::isfinite(*scale)) {
        error = "--scale takes a positive number, not \"" + value.value_or("") + "\"";
        return false;
      }
      options.Scale = *scale;
    } else if (IsOption(argument, "--jobs")) {
      const auto value = OptionValue(arguments, at, "--jobs");
      const std::optional<int32_t> jobs = value ? ParseWholeNumber(*value) : std::nullopt;
      if (!jobs || *jobs < 1 || *jobs > 256) {
        error = "--jobs takes a number from 1 to 256, not \"" + value.value_or("") + "\"";
        return false;
      }
      options.Jobs = unsigned(*jobs);
    } else {
      error = "unknown option " + argument;
      return false;
    }
  }
  // --gltf conflicts only with a --to that names another kind. ExtensionOf without its dot names
  // that kind in the message: "--to ase" gives "ase".
  if (to && options.Gltf && *to != TFileKind::Gltf) {
    error = "--gltf and --to " + std::string(ExtensionOf(*to) + 1) + " ask for different outputs";
    return false;
  }
  // Precedence: --to first, then --gltf, then -o's extension.
  if (to) {
    options.To = *to;
  } else if (options.Gltf) {
    options.To = TFileKind::Gltf;
  } else if (!options.Output.empty() && !EndsWithSeparator(options.Output)) {
    options.To = KindOfExtension(PathFromUtf8(options.Output)).value_or(TFileKind::Glb);
  }
  // Gltf is rewritten to agree with To, since --to gltf sets To without setting it.
  options.Gltf = options.To == TFileKind::Gltf;
  // With --help or --version an empty path list is accepted, since nothing is converted.
  if (options.Paths.empty() && !options.Help && !options.Version) {
    error = "no file or folder to convert";
    return false;
  }
  return true;
}

TConvertPlan PlanConversion(const TConvertOptions& options) {
  TConvertPlan plan;
  const std::string extension = ExtensionOf(options.To);
  const bool toOutput = !options.Output.empty();
  const fs::path output = PathFromUtf8(options.Output);
  std::error_code error;
  // Exactly one path that is not an existing folder; a missing path counts too, and is reported as
  // missing later.
  const bool singleFile =
      options.Paths.size() == 1 && !fs::is_directory(PathFromUtf8(options.Paths[0]), error);
  const bool outputIsFile = toOutput && singleFile && !EndsWithSeparator(options.Output) &&
                            !fs::is_directory(output, error);

  // Keyed by identity, so a file named twice, directly or through a folder, gets one job; the
  // value is that job's index.
  std::map<fs::path, size_t> inputs;  // by identity: the job converting it
  auto add = [&](const fs::path& input, const std::string& shown, const fs::path& relative) {
    // A duplicate returns before any job is made, so the first spelling's Shown is the one kept.
    if (!inputs.emplace(PathIdentity(input), plan.Jobs.size()).second) return;
    // A named file with an unknown extension is read as ASE.
    TConvertJob job{input, KindOfExtension(input).value_or(TFileKind::Ase), shown, {}};
    if (!toOutput) {
      // Beside the input: "a/b.ase" with glb output gives "a/b.glb".
      job.Output = fs::path(input).replace_extension(extension);
    } else if (outputIsFile) {
      job.Output = output;
    } else {
      // Under the -o folder at the relative path: with folder "in" holding "in/x/y.ase" and -o
      // out, the output is "out/x/y.glb". A file given alone has only its name as its relative
      // path, so it lands at the top.
      job.Output = (output / relative).replace_extension(extension);
    }
    plan.Jobs.push_back(std::move(job));
  };
  for (const std::string& text : options.Paths) {
    const fs::path path = PathFromUtf8(text);
    if (fs::is_directory(path, error)) {
      std::vector<fs::path> found;
      // The error code ends the walk at the first failure instead of throwing; files found until
      // then are kept.
      for (fs::recursive_directory_iterator it(path, error), end; !error && it != end;
           it.increment(error))
        if (IsInputFor(it->path(), options.To) && it->is_regular_file(error))
          found.push_back(it->path());
      // Sorting gives name order whatever order the directory walk returns, so jobs come in a
      // stable order.
      std::sort(found.begin(), found.end());
      // A folder with no matching file is reported but does not stop the plan.
      if (found.empty()) {
        plan.Missing.push_back(text + (options.To == TFileKind::Ase
                                           ? ": no .glb or .gltf file in this folder"
                                           : ": no .ase file in this folder"));
      }
      for (const fs::path& file : found)
        add(file, Utf8FromPath(file), file.lexically_relative(path));
    } else if (fs::exists(path, error)) {
      add(path, text, path.filename());
    } else {
      plan.Missing.push_back(text + ": no such file or folder");
    }
  }

  // ConvertFile checks each file it writes against these identities.
  for (const auto& [identity, job] : inputs)
    plan.Inputs.insert(identity);
  // Outputs that clash with each other or with an input.
  std::map<fs::path, size_t> outputs;
  for (size_t i = 0; i < plan.Jobs.size(); ++i) {
    const TConvertJob& job = plan.Jobs[i];
    const fs::path identity = PathIdentity(job.Output);
    // An output that resolves to an input ends the plan with Error at once; the jobs made so far
    // stay in plan.Jobs.
    if (inputs.count(identity) != 0) {
      plan.Error = Utf8FromPath(job.Output) + " is one of the inputs; it is not overwritten";
      return plan;
    }
    const auto [other, added] = outputs.emplace(identity, i);
    // With --to ase, a.glb and a.gltf given side by side both map to a.ase, and the plan fails
    // naming both.
    if (!added) {
      plan.Error = plan.Jobs[other->second].Shown + " and " + job.Shown +
                   " would both be written to " + Utf8FromPath(job.Output);
      return plan;
    }
  }
  return plan;
}

}  // namespace tessaly
