// What the binding needs of the system: loading a shared library, looking a
// name up in it, releasing it, and the floating-point exception masks. One
// implementation per system (system_library_posix.cpp, _win32.cpp).
#pragma once

namespace tessaly {

// The loaded library, or nullptr when it cannot be loaded.
void* LoadSystemLibrary(const char* name);
// The address of the exported name, or nullptr when the library has none.
void* SystemLibrarySymbol(void* library, const char* name);
void FreeSystemLibrary(void* library);

}  // namespace tessaly
