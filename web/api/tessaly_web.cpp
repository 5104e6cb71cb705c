// The page's WebAssembly entry: one ASE file of the emscripten file system
// (where the page puts the dropped files, each at its relative folder path)
// read as file mode reads it, written as tessaly-convert writes it with its
// default options, and the view file mode starts with. The page draws the
// GLB; nothing here draws.
//
// From JavaScript (embind): Module.convertFile(path, width, height) returns
//   { lines: [{ line, message, error }],  what `tessaly-dump --recover`
//                                         reports: each warning, then the
//                                         error that stopped the reading
//     notes: [{ line, message }],         what the writer left out or changed
//     problem: { message, line } | null,  what file mode's title names
//     nothingToDraw: bool,
//     glb: Uint8Array | null,             a view of the module's memory,
//                                         valid until the next call: copy it
//     view: { eye, target, up, fov, near, far } | null }
// with the view in glTF's Y-up world, as the GLB is.

#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <exception>
#include <string>
#include <vector>

#include "ase_model/ase_document.h"
#include "camera/camera.h"
#include "camera/framing.h"
#include "convert/command_line.h"
#include "convert/convert_job.h"

namespace tessaly {

namespace {

using emscripten::val;

// The last GLB written, which the returned view shows.
std::string LastGlb;

// The file's Z-up world in glTF's Y-up one, as the writer's root node turns
// it: (x, y, z) -> (x, z, -y).
val YUp(const TVector3d& v) {
  val array = val::array();
  array.call<void>("push", v.X);
  array.call<void>("push", v.Z);
  array.call<void>("push", -v.Y);
  return array;
}

val Line(int line, const std::string& message, bool error) {
  val entry = val::object();
  entry.set("line", line);
  entry.set("message", message);
  entry.set("error", error);
  return entry;
}

// A note of the writer's, at its line (0: none applies).
val Note(int line, const std::string& message) {
  val entry = val::object();
  entry.set("line", line);
  entry.set("message", message);
  return entry;
}

val ConvertFileForPage(const std::string& path, int width, int height) {
  val result = val::object();
  val lines = val::array();
  val notes = val::array();
  result.set("lines", lines);
  result.set("notes", notes);
  result.set("problem", val::null());
  result.set("nothingToDraw", false);
  result.set("glb", val::null());
  result.set("view", val::null());
  LastGlb.clear();
  LastGlb.shrink_to_fit();

  auto setProblem = [&](const std::string& message, int line) {
    val problem = val::object();
    problem.set("message", message);
    problem.set("line", line);
    result.set("problem", problem);
  };

  // tessaly-convert's default options, for the one file.
  const TConvertOptions options;
  TConvertJob job;
  job.Input = path;
  job.Shown = path;
  job.Output = std::filesystem::path(path).replace_extension(".glb");

  TASEFile document;
  std::vector<TASEWarning> warnings;
  try {
    warnings = ReadInput(document, job.Input, job.InputKind, options);
  } catch (const EParseError& error) {
    lines.call<void>("push", Line(error.Line(), error.what(), true));
    setProblem(error.what(), error.Line());
    return result;
  } catch (const std::exception& error) {
    lines.call<void>("push", Line(0, error.what(), true));
    setProblem(error.what(), 0);
    return result;
  }
  for (const TASEWarning& warning : warnings)
    lines.call<void>("push", Line(warning.Line, warning.Message, false));

  // File mode's starting view, and whether there is anything to draw.
  const TFraming framing = FrameDocument(document);
  const TCameraView camera = StartingView(framing, width, height);
  val view = val::object();
  view.set("eye", YUp(camera.Eye));
  view.set("target", YUp(camera.Target));
  view.set("up", YUp(camera.Up));
  view.set("fov", camera.FovY);
  view.set("near", camera.Near);
  view.set("far", camera.Far);
  result.set("view", view);
  if (framing.Empty) {
    result.set("nothingToDraw", true);
    // The reading stopped before anything drawable: its last warning says
    // where and why, as file mode's title does.
    if (!warnings.empty()) setProblem(warnings.back().Message, warnings.back().Line);
  }

  TGltfResult written;
  try {
    written = WriteJobGltf(document, job, options, 1);
  } catch (const std::exception& error) {
    notes.call<void>("push", Note(0, std::string("cannot convert: ") + error.what()));
    return result;
  }
  document = {};
  for (const TASEWarning& warning : written.Warnings)
    notes.call<void>("push", Note(warning.Line, warning.Message));
  if (!written.Error.empty()) {
    notes.call<void>("push", Note(0, "cannot convert: " + written.Error));
    return result;
  }
  LastGlb = std::move(written.Glb);
  result.set("glb", val(emscripten::typed_memory_view(
                        LastGlb.size(), reinterpret_cast<const uint8_t*>(LastGlb.data()))));
  return result;
}

}  // namespace

}  // namespace tessaly

EMSCRIPTEN_BINDINGS(tessaly_web) {
  emscripten::function("convertFile", &tessaly::ConvertFileForPage);
}
