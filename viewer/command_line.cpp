#include "viewer/command_line.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "base/file_path.h"

#ifndef TESSALY_VERSION
#error "TESSALY_VERSION must be defined by the build"
#endif

namespace tessaly {

namespace {

namespace fs = std::filesystem;

constexpr const char* kTryHelp = "Try 'tessaly --help' for more information.";

// ASCII letters only: names are bytes, in no particular character set.
std::string FoldCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool HasAseExtension(const fs::path& name) {
  return FoldCase(Utf8FromPath(name.extension())) == ".ase";
}

std::string Quoted(const std::string& path) {
  std::string text;
  text.reserve(path.size() + 2);
  text += '\'';
  text += path;
  text += '\'';
  return text;
}

std::vector<std::string> FolderFiles(const std::string& folder) {
  std::vector<fs::path> names;
  std::error_code error;
  fs::directory_iterator it(PathFromUtf8(folder), error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::path& entry = it->path();
    if (!HasAseExtension(entry.filename())) continue;
    std::error_code statusError;
    // Follows links; devices, pipes and sockets are left out, since reading
    // a pipe would wait for a writer.
    if (fs::is_regular_file(fs::status(entry, statusError))) names.push_back(entry.filename());
  }
  if (error)
    throw std::runtime_error("cannot read folder " + Quoted(folder) + ": " + error.message());
  // By name as people read it, letter case aside; names that differ only in
  // case keep the byte order, so the order never depends on the listing.
  std::sort(names.begin(), names.end(), [](const fs::path& a, const fs::path& b) {
    const std::string foldedA = FoldCase(Utf8FromPath(a)), foldedB = FoldCase(Utf8FromPath(b));
    return foldedA != foldedB ? foldedA < foldedB : a.native() < b.native();
  });
  std::vector<std::string> files;
  files.reserve(names.size());
  for (const fs::path& name : names)
    files.push_back(Utf8FromPath(PathFromUtf8(folder) / name));
  return files;
}

}  // namespace

std::vector<std::string> ExpandPath(const std::string& path) {
  std::error_code error;
  const fs::file_status status = fs::status(PathFromUtf8(path), error);
  if (path.empty() || !fs::exists(status)) {
    const std::string reason = error && error != std::errc::no_such_file_or_directory
                                   ? error.message()
                                   : "no such file or folder";
    throw std::runtime_error("cannot open " + Quoted(path) + ": " + reason);
  }
  if (fs::is_directory(status)) return FolderFiles(path);
  if (fs::is_regular_file(status)) return {path};
  throw std::runtime_error(Quoted(path) + " is neither a file nor a folder");
}

TCommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  TCommandLine result;
  std::vector<std::string> paths;
  bool options = true;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument == "--help" || argument == "-h")) {
      result.Action = TCommandLine::TAction::Help;
      return result;
    } else if (options && argument == "--version") {
      result.Action = TCommandLine::TAction::Version;
      return result;
    } else if (options && (argument == "--textures" || argument.rfind("--textures=", 0) == 0)) {
      if (argument == "--textures" && i + 1 == arguments.size()) {
        result.Action = TCommandLine::TAction::Fail;
        result.Error = "tessaly: option '--textures' needs a folder\n" + std::string(kTryHelp);
        return result;
      }
      result.TextureRoots.push_back(argument == "--textures" ? arguments[++i]
                                                             : argument.substr(11));
    } else if (options && argument == "--no-spin") {
      result.Spin = false;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      result.Action = TCommandLine::TAction::Fail;
      result.Error = "tessaly: unknown option " + Quoted(argument) + "\n" + kTryHelp;
      return result;
    } else {
      paths.push_back(argument);
    }
  }

  for (const std::string& root : result.TextureRoots) {
    std::error_code error;
    if (root.empty() || !fs::is_directory(root, error)) {
      result.Action = TCommandLine::TAction::Fail;
      result.Error = "tessaly: --textures " + Quoted(root) + ": no such folder";
      result.TextureRoots.clear();
      return result;
    }
  }
  if ((!result.TextureRoots.empty() || !result.Spin) && paths.empty()) {
    result.Action = TCommandLine::TAction::Fail;
    result.Error = std::string("tessaly: ") +
                   (result.TextureRoots.empty() ? "--no-spin" : "--textures") +
                   " needs a PATH to show\n" + kTryHelp;
    result.TextureRoots.clear();
    return result;
  }

  std::vector<std::string> emptyFolders;
  for (const std::string& path : paths) {
    std::vector<std::string> files;
    try {
      files = ExpandPath(path);
    } catch (const std::runtime_error& error) {
      result.Action = TCommandLine::TAction::Fail;
      result.Error = std::string("tessaly: ") + error.what();
      result.Files.clear();
      return result;
    }
    if (files.empty()) emptyFolders.push_back(path);
    result.Files.insert(result.Files.end(), files.begin(), files.end());
  }
  if (!paths.empty() && result.Files.empty()) {
    result.Action = TCommandLine::TAction::Fail;
    result.Error = "tessaly: no ASE file (*.ase) in";
    for (const std::string& folder : emptyFolders)
      result.Error += ' ' + Quoted(folder);
  }
  return result;
}

std::string HelpText() {
  return "Usage: tessaly [--help] [--version] [--textures DIR]... [--no-spin] [PATH...]\n"
         "\n"
         "Shows 3D models stored as ASE text files.\n"
         "\n"
         "Without PATH, shows AH64.ASE, A10.ASE, MIG21.ASE, F16.ASE, F117A.ASE and\n"
         "F22.ASE from the working folder, and ends with an error box on a bad file.\n"
         "\n"
         "Each PATH is an ASE file or a folder, which stands for the *.ase files in it\n"
         "(any letter case, sorted by name, subfolders left out). The files form a ring\n"
         "that the keys step through; the first is shown at start, each framed where\n"
         "its geometry is and seen from a little above, turning slowly until the mouse\n"
         "turns or pans it. Both sides of every face are drawn, lit from the side seen.\n"
         "A file saved again is read again. Files that cannot be read are reported in\n"
         "the title and on stderr, and the viewer stays open. Files dropped onto the\n"
         "window join the ring. An animated file (*TM_ANIMATION) plays at its frame\n"
         "speed, looping from its first frame to its last, framed over the whole\n"
         "animation; the title ends with \" - frame N/M\", the N-th of its M frames\n"
         "(1 is the scene's first frame).\n"
         "\n"
         "Options:\n"
         "  --help, -h   show this text and exit\n"
         "  --version    show the version and exit\n"
         "  --textures DIR\n"
         "               also look for textures below DIR (repeatable); a texture is\n"
         "               looked for from the model's folder, then in the folders above\n"
         "               it, then in each DIR\n"
         "  --no-spin    start still, at the starting view (with PATH)\n"
         "  --           end of options: every later argument is a PATH\n"
         "\n"
         "Mouse and keys without PATH:\n"
         "  left drag    turn the model (sideways: spin, up and down: tilt)\n"
         "  right drag   move the model nearer (down) or farther (up)\n"
         "  ] and [      next and previous model, wrapping around\n"
         "\n"
         "Mouse and keys with PATH:\n"
         "  left drag    turn the model about its up axis (sideways) and tilt the view\n"
         "               (up and down); the horizon stays level\n"
         "  middle drag, Shift + left drag\n"
         "               move the model with the cursor\n"
         "  wheel        zoom toward the point under the cursor (away from you: nearer)\n"
         "  right drag   zoom toward the point where it started (down: nearer)\n"
         "               (a drag of any button stops the turning)\n"
         "  F            frame the object under the cursor\n"
         "  Home         back to the starting view, whole model, spinning (unless\n"
         "               --no-spin)\n"
         "  ] and [      next and previous file, wrapping around\n"
         "  T            textures on and off\n"
         "  S            smoothing groups on and off\n"
         "  W            wireframe overlay on and off\n"
         "  B            back faces hidden or shown (shown at start: single-sided\n"
         "               geometry is seen from both sides; hidden, a face wound the\n"
         "               wrong way disappears)\n"
         "  Space        pause and resume an animated file\n"
         "  , and .      one frame back and forward, while paused\n"
         "\n"
         "Exit status: 0 once the window is closed, 1 on an error that ends the\n"
         "viewer, 2 on a bad command line.\n";
}

std::string VersionText() {
  return std::string("tessaly ") + TESSALY_VERSION;
}

}  // namespace tessaly
