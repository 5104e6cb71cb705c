// tessaly-convert's command line: its options, and the plan they make of the
// paths given (which files to convert, and where each output goes).
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tessaly {

// What a file is read or written as.
enum class TFileKind {
  Glb,   // binary glTF
  Gltf,  // .gltf with its .bin and images beside it
  Ase,   // ASE text
};

// The kind a file's extension names (.ase, .glb, .gltf, in any letter
// case); nothing for another extension.
std::optional<TFileKind> KindOfExtension(const std::filesystem::path& path);

struct TConvertOptions {
  std::vector<std::string> Paths;  // files and folders, UTF-8
  std::string Output;              // -o; empty: beside each input
  // --to, else --gltf, else -o's extension when it names a file of a kind,
  // else GLB.
  TFileKind To = TFileKind::Glb;
  bool Gltf = false;  // To is Gltf
  std::vector<std::string> TextureRoots;
  bool Strict = false;
  float Scale = 1;
  bool ZUp = false;
  unsigned Jobs = 0;  // 0: one per core
  bool Help = false;
  bool Version = false;
};

extern const char* const kConvertUsage;

// Reads the arguments after the program's name. False, saying why in
// `error`, for a command line that cannot be run: an unknown option, an
// option without its value, a scale that is not a positive number, a job
// count outside 1 to 256, an output kind other than glb, gltf and ase (or
// one that --gltf contradicts), or no path (unless --help or --version).
bool ParseConvertArguments(const std::vector<std::string>& arguments, TConvertOptions& options,
                           std::string& error);

// One file to convert.
struct TConvertJob {
  std::filesystem::path Input;
  // By the input's extension; a file given by name with another extension
  // is read as ASE.
  TFileKind InputKind = TFileKind::Ase;
  std::string Shown;  // the input's path as messages name it
  std::filesystem::path Output;
};

struct TConvertPlan {
  std::vector<TConvertJob> Jobs;
  // Paths that name nothing to convert (missing, or a folder without ASE
  // files), one message each: they count as failed.
  std::vector<std::string> Missing;
  // A plan that must not run (two inputs onto one output, an output that is
  // an input); the program then exits with 2.
  std::string Error;
  // Every input's identity (see PathIdentity).
  std::set<std::filesystem::path> Inputs;
};

// A path made absolute and normal for comparing: the canonical path where
// the file exists.
std::filesystem::path PathIdentity(const std::filesystem::path& path);

// Each path's files: a file stands for itself, a folder for its files of the
// input kinds other than the output's (any letter case: *.ase for glTF
// output, *.glb and *.gltf for ASE output) at any depth, in name order; a
// file met twice is converted once. A file's output is NAME.glb (.gltf,
// .ase) beside it; with -o
// and a single file given, OUT itself unless OUT is a folder (an existing
// one, or one written with a trailing separator); otherwise -o names a
// folder under which each folder's files keep their place relative to it and
// each file given alone lands at the top.
TConvertPlan PlanConversion(const TConvertOptions& options);

}  // namespace tessaly
