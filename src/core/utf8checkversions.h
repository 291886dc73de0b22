#pragma once

#include <QByteArrayView>

// isValidUtf8 runs the version for the processor. Each is here so that tests run every one the
// processor has.
#if defined(__x86_64__) && defined(__GNUC__)
#define QUENVAR_UTF8_CHECK_AVX_VERSIONS 1
#else
#define QUENVAR_UTF8_CHECK_AVX_VERSIONS 0
#endif

namespace Quenvar::Detail {

// SSE2 on x86-64, portable code elsewhere.
bool isValidUtf8Plain(QByteArrayView bytes);

// The vector versions pass over ASCII a chunk of this many bytes at a time. Text that leaves
// ASCII every few dozen bytes, as a word list does, then takes the same road chunk after chunk:
// with steps of 64 bytes it took either by turns, and the wrong guesses cost more than the check
// (9 against 15 GB/s with AVX2 on the AMD EPYC).
constexpr qsizetype AsciiChunkBytes = 256;

#if QUENVAR_UTF8_CHECK_AVX_VERSIONS
bool avxAvailable();
bool avx2Available();
// 16 bytes at a step; only where avxAvailable().
bool isValidUtf8Avx(QByteArrayView bytes);
// 32 bytes at a step; only where avx2Available().
bool isValidUtf8Avx2(QByteArrayView bytes);
#endif

} // namespace Quenvar::Detail
