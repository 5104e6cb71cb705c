// Module GLu: the GLU entry points of the table, resolved from the GLU
// library.
#include <stdexcept>

#include "gl_binding/gl_binding.h"
#include "gl_binding/gl_resolve.h"

namespace tessaly {

namespace {
void* gluLibrary = nullptr;
}

void BindGluEntryPoints(const std::string& libraryName) {
  UnbindGluEntryPoints();
  gluLibrary = LoadSystemLibrary(libraryName.c_str());
  if (gluLibrary == nullptr) throw std::runtime_error("Could not load GLu from " + libraryName);
  ForEachGluEntryPoint(GL,
                       [](const char* name, auto& pointer) { Resolve(gluLibrary, name, pointer); });
}

void UnbindGluEntryPoints() {
  ForEachGluEntryPoint(GL, [](const char*, auto& pointer) { pointer = nullptr; });
  if (gluLibrary != nullptr) {
    FreeSystemLibrary(gluLibrary);
    gluLibrary = nullptr;
  }
}

}  // namespace tessaly
