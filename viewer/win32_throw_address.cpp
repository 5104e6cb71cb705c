// Where the latest C++ exception was raised. The executable is linked with
// --wrap=__cxa_throw, so every throw passes through here first and leaves the
// address of the code that threw it.
#include "viewer/win32_throw_address.h"

#include <typeinfo>

namespace tessaly {

namespace {
const void* lastThrown = nullptr;
uintptr_t lastThrowAddress = 0;
}  // namespace

uintptr_t ThrowAddressOf(const std::exception& error) {
  return dynamic_cast<const void*>(&error) == lastThrown ? lastThrowAddress : 0;
}

}  // namespace tessaly

extern "C" {

[[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));

[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
  tessaly::lastThrown = object;
  // The return address: the instruction right after the throw's call.
  tessaly::lastThrowAddress = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  __real___cxa_throw(object, type, destroy);
}

}  // extern "C"
