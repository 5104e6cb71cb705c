// The viewer's entry: reads the command line, binds OpenGL and GLU, runs the
// viewer, and reports an error nothing else caught. Without arguments it is
// the viewer of the six bundled names; with paths, the file mode.
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/utf8_arguments.h"
#include "gl_binding/gl_binding.h"
#include "viewer/bundled_models.h"
#include "viewer/command_line.h"
#include "viewer/file_mode.h"
#include "viewer/platform.h"
#include "viewer/viewer_state.h"

namespace {

using namespace tessaly;

// Stops with a clear report instead of calling through an empty pointer.
void RequireEntryPoints() {
  const std::vector<std::string> missing = MissingEntryPoints();
  if (missing.empty()) return;
  std::string names;
  for (const std::string& name : missing)
    names += (names.empty() ? "" : ", ") + name;
  throw std::runtime_error("OpenGL entry points not found: " + names);
}

// The file an unhandled error is reported against.
std::string ShownFileName(bool fileMode) {
  if (fileMode && !FileMode.Ring.empty()) return FileMode.Ring[FileMode.Current];
  return ModelFileName(Viewer.ModelNumber);
}

int Run(const TViewerProcedures& procedures, bool fileMode) {
  int exitCode = 0;
  try {
    MaskFloatingPointExceptions();
    BindOpenGLEntryPoints(kOpenGLLibraryName);
    BindGluEntryPoints(kGluLibraryName);
    RequireEntryPoints();
    exitCode = RunViewer(procedures);
  } catch (const std::exception& error) {
    ReportUnhandledError(error, ShownFileName(fileMode));
    exitCode = 1;
  }
  Viewer.CurrentDocument.reset();
  UnbindGluEntryPoints();
  UnbindOpenGLEntryPoints();
  return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
  ConnectStandardStreams();
  // File names are UTF-8 inside.
  const TCommandLine commandLine = ParseCommandLine(Utf8Arguments(argc, argv));
  switch (commandLine.Action) {
    case TCommandLine::TAction::Help:
      std::fputs(HelpText().c_str(), stdout);
      return 0;
    case TCommandLine::TAction::Version:
      std::printf("%s\n", VersionText().c_str());
      return 0;
    case TCommandLine::TAction::Fail:
      std::fprintf(stderr, "%s\n", commandLine.Error.c_str());
      return kExitUsage;
    case TCommandLine::TAction::Run:
      break;
  }
  if (!RequireWindowSystem()) return 1;
  if (commandLine.Files.empty()) return Run(kViewerProcedures, false);
  StartFileMode(commandLine.Files, commandLine.TextureRoots, commandLine.Spin);
  return Run(kFileModeProcedures, true);
}
