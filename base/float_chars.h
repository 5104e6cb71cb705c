// Reading a float from its decimal text, as std::from_chars does: the
// standard library's where it has one. The browser build's standard library
// (emscripten's libc++) has none for floats; there Debian's fast_float
// (libfast-float-dev, header-only), which rounds every decimal to the same
// nearest float, stands in. It reports a value past the float range as
// infinity or zero rather than as result_out_of_range, which is what the
// callers make of that error anyway.
#pragma once

#include <charconv>

#ifdef __EMSCRIPTEN__
#include <fast_float/fast_float.h>
#endif

namespace tessaly {

inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
#ifdef __EMSCRIPTEN__
  const fast_float::from_chars_result result = fast_float::from_chars(first, last, value);
  return {result.ptr, result.ec};
#else
  return std::from_chars(first, last, value);
#endif
}

}  // namespace tessaly
