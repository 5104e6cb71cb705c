// TESSALY_ASE_API marks what the shared parser library exports: the document
// and its loading, the token stream and the parse error. Everything else in
// the library is built hidden, so programs cannot come to depend on it.
#pragma once

#if defined(_WIN32)
#if defined(TESSALY_ASE_BUILDING_SHARED)
#define TESSALY_ASE_API __declspec(dllexport)
#elif defined(TESSALY_ASE_USING_SHARED)
#define TESSALY_ASE_API __declspec(dllimport)
#else
#define TESSALY_ASE_API
#endif
#else
#define TESSALY_ASE_API __attribute__((visibility("default")))
#endif

// TESSALY_INLINE marks the few small functions that every token goes
// through, so that they are inlined wherever they are called: WebAssembly's
// compiler leaves them out of line (a third slower reading), and the native
// compilers inline them anyway.
#if defined(_MSC_VER) && !defined(__clang__)
#define TESSALY_INLINE __forceinline
#else
#define TESSALY_INLINE [[gnu::always_inline]] inline
#endif
