#pragma once

// Where the C library copies with AVX-512 registers (its choice on recent Intel processors), it
// returns with the upper halves of the vector registers still in use. Every legacy-encoded SSE
// instruction after that, the compiler's or our own, then waits on a merge with the old register
// value: the per-word code measured four to five times slower. VEX-encoded instructions do not
// merge, so the functions that handle every word are compiled again for AVX and AVX2, and the
// loader picks the clone for the processor. A processor without AVX runs the plain version, and
// has no such registers to leave in use.
#if defined(__x86_64__) && defined(__ELF__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define QUENVAR_VEX_CLONES __attribute__((target_clones("avx2", "avx", "default")))
#endif
#endif
#ifndef QUENVAR_VEX_CLONES
#define QUENVAR_VEX_CLONES
#endif

// A helper of a cloned function must be compiled into each clone: called, it would run its one
// plain version. So is anything called through a function's address, which is never inlined: pass
// a lambda instead. tests/core/check-avx-clones.sh fails the build's tests on a call that slips
// out.
#if defined(__GNUC__)
#define QUENVAR_INLINE_IN_CLONES inline __attribute__((always_inline))
#else
#define QUENVAR_INLINE_IN_CLONES inline
#endif
