// Libraries through LoadLibraryA, GetProcAddress and FreeLibrary; the x87
// control word and MXCSR set directly.
#include <windows.h>

#include <cstdint>

#include "gl_binding/gl_binding.h"
#include "gl_binding/system_library.h"

namespace tessaly {

void* LoadSystemLibrary(const char* name) {
  return reinterpret_cast<void*>(LoadLibraryA(name));
}

void* SystemLibrarySymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void FreeSystemLibrary(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}

TChoosePixelFormat GdiChoosePixelFormat() {
  return &::ChoosePixelFormat;
}

void MaskFloatingPointExceptions() {
  // x87: all six exceptions masked, 64-bit significand, round to nearest,
  // infinity-control bit set.
  const uint16_t controlWord = 0x133F;
  asm volatile("fldcw %0" : : "m"(controlWord));
#if defined(__x86_64__) || defined(__SSE__)
  // SSE, which does the float and double arithmetic on x86-64: the six mask
  // bits (7 to 12) set, rounding and flush modes left alone.
  uint32_t mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr |= 0x1F80u;
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
#endif
}

}  // namespace tessaly
