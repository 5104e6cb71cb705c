// Libraries through dlopen and dlsym; exceptions masked through fenv.
#include <dlfcn.h>
#include <fenv.h>

#include "gl_binding/gl_binding.h"
#include "gl_binding/system_library.h"

namespace tessaly {

void* LoadSystemLibrary(const char* name) {
  return dlopen(name, RTLD_NOW | RTLD_GLOBAL);
}

void* SystemLibrarySymbol(void* library, const char* name) {
  return dlsym(library, name);
}

void FreeSystemLibrary(void* library) {
  dlclose(library);
}

void MaskFloatingPointExceptions() {
  fedisableexcept(FE_ALL_EXCEPT);
}

}  // namespace tessaly
