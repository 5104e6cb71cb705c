// The viewer's command line: tessaly [--help] [--version] [PATH...]. Plain
// code over the arguments and the file system, so that it can be tested
// without a window.
#pragma once

#include <string>
#include <vector>

namespace tessaly {

struct TCommandLine {
  enum class TAction {
    Run,      // Files empty: the six bundled names; else the file mode
    Help,     // print HelpText() to stdout, exit 0
    Version,  // print VersionText() to stdout, exit 0
    Fail,     // print Error to stderr, exit 2
  };
  TAction Action = TAction::Run;
  std::vector<std::string> Files;  // the ring, in order
  // --textures DIR, in order: further folders textures are looked for in.
  std::vector<std::string> TextureRoots;
  bool Spin = true;   // false with --no-spin
  std::string Error;  // for Fail: what is wrong, one or more lines
};

inline constexpr int kExitUsage = 2;

// Reads the arguments after the program name, left to right: --help and
// --version act at once, "--textures DIR" (or "--textures=DIR", repeatable)
// adds a texture folder, "--no-spin" starts the file mode still, any other
// argument that starts with "-" (but "-" alone) is an unknown option, and
// "--" ends the options. Every path must exist; the ASE files they stand for
// (see ExpandPath) form the ring, and there must be at least one. Every
// texture folder must be a folder; texture folders and --no-spin need at
// least one path.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The ASE files a path stands for: a file stands for itself, whatever its
// name; a folder for the files in it whose names end in ".ase" in any
// letter case, sorted by name ignoring letter case, its subfolders left out. Throws
// std::runtime_error saying what is wrong with the path when it does not
// exist, cannot be read, or is neither a file nor a folder.
std::vector<std::string> ExpandPath(const std::string& path);

std::string HelpText();
std::string VersionText();  // "tessaly 0.2.0"

}  // namespace tessaly
