#pragma once
// The one place that says which vector instructions a build may use. Code with a vector path
// tests these macros, never the compiler's own: the portable build (GFXKIT_PORTABLE) turns
// every one of them off, and its tests then run the plain paths.
//   GFXKIT_SSE2: SSE2, which every x86-64 processor runs (compiled in, no check at run time).
//   GFXKIT_X86_DISPATCH: the x86 paths chosen at run time by what the processor reports.
#if !defined(GFXKIT_PORTABLE) && defined(__SSE2__)
#define GFXKIT_SSE2 1
#include <emmintrin.h>
#endif
#if !defined(GFXKIT_PORTABLE) && (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__)
#define GFXKIT_X86_DISPATCH 1
#include <immintrin.h>
#endif
