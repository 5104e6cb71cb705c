// Module GL: the OpenGL entry points of the table, resolved from the OpenGL
// library.
#include <stdexcept>

#include "gl_binding/gl_binding.h"
#include "gl_binding/gl_resolve.h"

namespace tessaly {

// Holds the global table of OpenGL entry points and fills it from a system library loaded at run
// time. Binding unbinds first, so each load starts from a table of null pointers and no open
// library. A failed load throws, leaving the table null. MissingEntryPoints then names every
// OpenGL and GLU entry still null.
TGLEntryPoints GL;

namespace {

// Handle shared by binding and unbinding; null whenever no library is loaded.
void* openGLLibrary = nullptr;

}  // namespace

void BindOpenGLEntryPoints(const std::string& libraryName) {
  UnbindOpenGLEntryPoints();
  openGLLibrary = LoadSystemLibrary(libraryName.c_str());
  if (openGLLibrary == nullptr)
    throw std::runtime_error("Could not load OpenGL from " + libraryName);
  ForEachOpenGLEntryPoint(
      GL, [](const char* name, auto& pointer) { Resolve(openGLLibrary, name, pointer); });
#ifdef _WIN32
  Resolve(openGLLibrary, "ChoosePixelFormat", GL.ChoosePixelFormat);
  // On Windows, when the library has no ChoosePixelFormat of its own, the pointer
  // GdiChoosePixelFormat gives is used instead.
  if (GL.ChoosePixelFormat == nullptr) GL.ChoosePixelFormat = GdiChoosePixelFormat();
#endif
}

void UnbindOpenGLEntryPoints() {
  ForEachOpenGLEntryPoint(GL, [](const char*, auto& pointer) { pointer = nullptr; });
#ifdef _WIN32
  GL.ChoosePixelFormat = nullptr;
#endif
  // The pointers are cleared before the library is freed, so the table never points into an
  // unloaded library.
  if (openGLLibrary != nullptr) {
    FreeSystemLibrary(openGLLibrary);
    openGLLibrary = nullptr;
  }
}

std::vector<std::string> MissingEntryPoints() {
  std::vector<std::string> missing;
  auto check = [&](const char* name, auto& pointer) {
    if (pointer == nullptr) missing.emplace_back(name);
  };
  ForEachOpenGLEntryPoint(GL, check);
  ForEachGluEntryPoint(GL, check);
  return missing;
}

}  // namespace tessaly
