// The code address where an exception was raised, for the report of an
// error nothing caught.
#pragma once

#include <cstdint>
#include <exception>

namespace tessaly {

// The address of the code that threw `error` (the latest exception thrown,
// seen in a handler), or 0 when it is not known.
uintptr_t ThrowAddressOf(const std::exception& error);

}  // namespace tessaly
