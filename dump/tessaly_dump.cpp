// tessaly-dump: loads an ASE file and prints what the parser made of it, as
// JSON (default) or as a short summary.
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"
#include "base/utf8_arguments.h"
#include "dump/json_dump.h"

namespace {

using namespace tessaly;

constexpr const char* kUsage =
    "usage: tessaly-dump [--summary] [--recover] FILE\n"
    "       tessaly-dump --help | --version\n"
    "Loads an ASE file and prints the document as JSON (or, with --summary, a short\n"
    "summary). With --recover a file the strict reading cannot load is mended where\n"
    "it can be and read as far as it goes; each mend is a warning, listed in the\n"
    "output and on stderr as FILE:LINE: MESSAGE.\n"
    "Exit code 0 when the file loads (with --recover: when it can be read at all),\n"
    "1 on a load error, 2 on bad usage.\n";

// The vertex, face and key counts are long long so that totals over large files do not overflow.
struct Totals {
  long long vertices = 0;
  long long faces = 0;
  size_t helpers = 0, cameras = 0, lights = 0;
  size_t animations = 0;
  long long keys = 0;
  size_t meshAnimations = 0;
};

// Counts each animation block and the keys of whichever of its three tracks are present.
void AddAnimations(Totals& t, const std::vector<std::unique_ptr<TASEAnimation>>& animations) {
  for (const auto& a : animations) {
    ++t.animations;
    if (a->Position) t.keys += static_cast<long long>(a->Position->Keys.size());
    if (a->Rotation) t.keys += static_cast<long long>(a->Rotation->Keys.size());
    if (a->Scale) t.keys += static_cast<long long>(a->Scale->Keys.size());
  }
}

// A mesh animation is counted even when the object has no mesh. A missing mesh, vertex list or
// face list adds nothing.
void AddMesh(Totals& t, const TASEGeomObject& object) {
  AddAnimations(t, object.Animations);
  if (object.MeshAnimation) ++t.meshAnimations;
  if (!object.Mesh) return;
  if (object.Mesh->VertexList)
    t.vertices += static_cast<long long>(object.Mesh->VertexList->Vertices.size());
  if (object.Mesh->FaceList) t.faces += object.Mesh->FaceList->Count();
}

// The helpers, cameras and lights of the top level or of a group.
template <class Holder>
void AddOtherNodes(Totals& t, const Holder& holder) {
  // Works on any type that has the three node lists. It is used both for the document itself and
  // for each group.
  t.helpers += holder.HelperObjects.size();
  t.cameras += holder.CameraObjects.size();
  t.lights += holder.LightObjects.size();
  for (const auto& h : holder.HelperObjects)
    AddAnimations(t, h->Animations);
  for (const auto& c : holder.CameraObjects)
    AddAnimations(t, c->Animations);
  for (const auto& l : holder.LightObjects)
    AddAnimations(t, l->Animations);
}

// Walks the top-level objects, then the direct lists of each top-level group. `grouped` counts
// only the groups' geometry objects.
void PrintSummary(const TASEFile& d, const std::string& file) {
  Totals t;
  size_t grouped = 0;
  for (const auto& o : d.GeomObjects)
    AddMesh(t, *o);
  AddOtherNodes(t, d);
  for (const auto& g : d.Groups) {
    grouped += g->GeomObjects.size();
    for (const auto& o : g->GeomObjects)
      AddMesh(t, *o);
    AddOtherNodes(t, *g);
  }
  size_t materials = 0;
  if (d.MaterialList) {
    // Empty material entries are skipped, so `materials` can be lower than the list's size.
    for (const auto& m : d.MaterialList->Materials)
      materials += m ? 1 : 0;
  }
  std::printf("file:      %s\n", file.c_str());
  // A missing header or scene prints a placeholder instead of an empty field.
  std::printf("version:   %s\n", d.Header ? d.Header->Version.c_str() : "(no header)");
  std::printf("comments:  %zu\n", d.Comments.size());
  std::printf("scene:     %s\n", d.Scene ? d.Scene->FileName.c_str() : "(none)");
  std::printf("materials: %zu\n", materials);
  std::printf("objects:   %zu top-level, %zu in %zu groups\n", d.GeomObjects.size(), grouped,
              d.Groups.size());
  std::printf("vertices:  %lld\n", t.vertices);
  std::printf("faces:     %lld\n", t.faces);
  std::printf("nodes:     %zu helpers, %zu cameras, %zu lights\n", t.helpers, t.cameras, t.lights);
  std::printf("animation: %zu blocks, %lld keys, %zu mesh animations\n", t.animations, t.keys,
              t.meshAnimations);
}

// FILE:LINE: MESSAGE on stderr, or FILE: MESSAGE when no line applies.
void Report(const char* file, int line, const std::string& message) {
  if (line > 0) {
    std::fprintf(stderr, "%s:%d: %s\n", file, line, message.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", file, message.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  UseBinaryStandardStreams();
  // File names are UTF-8 inside.
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  bool summary = false;
  bool recover = false;
  const char* file = nullptr;
  for (const std::string& argument : arguments) {
    // Each flag is accepted once. A repeated flag, a second file name or an unknown option
    // starting with '-' ends the loop with file reset, which gives the usage error. A lone "-"
    // counts as a file name. --help and --version win only if reached before such an error.
    if (argument == "--summary" && !summary) {
      summary = true;
    } else if (argument == "--recover" && !recover) {
      recover = true;
    } else if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (argument == "--version") {
      std::puts("tessaly-dump " TESSALY_VERSION);
      return 0;
    } else if (!file && (argument[0] != '-' || argument.size() == 1)) {
      // Points into `arguments`, which lives until main returns.
      file = argument.c_str();
    } else {
      file = nullptr;
      break;
    }
  }
  if (!file) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  TASEFile document;
  std::optional<std::string> message;
  int line = 0;
  std::vector<TASEWarning> warnings;
  // The message of a file that cannot be opened quotes its path, which is the
  // user's text like FILE; other messages quote the document's own bytes.
  bool quotesPath = false;
  try {
    // Only recovery returns warnings. The strict load stops at the first error by throwing.
    if (recover) {
      warnings = document.LoadFromFile(file, TASELoadOptions{.Recover = true});
    } else {
      document.LoadFromFile(file);
    }
  } catch (const EParseError& e) {
    message = e.what();
    line = e.Line();
    // Only a line-0 message that starts with kCannotOpenFile counts as quoting the path. That
    // choice later decides how the JSON encodes the message.
    quotesPath = line == 0 && message->starts_with(kCannotOpenFile);
  } catch (const std::exception& e) {
    // Memory exhausted and the like: report it like a load error.
    message = e.what();
  }
  // Warnings go to stderr before the error, in the order the loader returned them.
  for (const TASEWarning& w : warnings)
    Report(file, w.Line, w.Message);
  if (message) Report(file, line, *message);

  // The summary is still printed after an error. It then describes whatever part of the document
  // was loaded.
  if (summary) {
    PrintSummary(document, file);
    if (recover) std::printf("warnings:  %zu\n", warnings.size());
    if (message) std::printf("error:     %s\n", message->c_str());
  } else {
    // The writer flushes when destroyed at the end of this block, before the fflush below.
    JsonWriter json(stdout);
    json.Raw("{\"file\": ");
    json.PathString(file);
    json.Raw(", \"error\": ");
    if (message) {
      json.Raw("{\"message\": ");
      if (quotesPath) {
        json.PathString(*message);
      } else {
        json.String(*message);
      }
      json.Raw(", \"line\": ");
      // A line of 0 means no line applies, and the JSON shows it as null.
      if (line > 0) {
        json.Int(line);
      } else {
        json.Null();
      }
      json.Raw("}");
    } else {
      json.Null();
    }
    // The warnings key appears only with --recover, even when the list is empty.
    if (recover) {
      json.Raw(",\n\"warnings\": [");
      for (size_t i = 0; i < warnings.size(); ++i) {
        if (i > 0) json.Raw(",\n  ");
        WriteWarning(json, warnings[i]);
      }
      json.Raw("]");
    }
    json.Raw(",\n\"document\": ");
    WriteDocument(json, document);
    json.Raw("}\n");
  }
  std::fflush(stdout);
  // Any error gives exit code 1, even when --recover produced a partial document.
  return message ? 1 : 0;
}
