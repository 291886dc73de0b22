#include "utf8check.h"

#include "utf8checkversions.h"

#include <QtCore/qsimd.h>

#include <bit>
#include <cstring>

#if QUENVAR_UTF8_CHECK_AVX_VERSIONS
#include <immintrin.h>
#endif

namespace Quenvar {

namespace {

// A sequence's length and the range its second byte must lie in, by its first byte (RFC 3629):
// the range keeps out overlong forms, surrogates and what lies above U+10FFFF. Length 0: no first
// byte (a continuation byte, C0, C1, F5 to FF).
struct LeadByte
{
    int length;
    uchar secondLeast;
    uchar secondMost;
};

LeadByte leadByte(uchar b)
{
    if (b < 0xC2)
        return {0, 0, 0};
    if (b < 0xE0)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b < 0xF0)
        return {3, 0x80, 0xBF};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b < 0xF4)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

// How many bytes from p on, up to end, are ASCII. A word list leaves ASCII every few bytes: a
// block's first byte outside it is found at once, not by going on byte by byte.
qsizetype asciiBytesAt(const uchar *p, const uchar *end)
{
    const uchar *const start = p;
#if QT_COMPILER_USES(sse2)
    for (; end - p >= 16; p += 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
        if (high != 0)
            return p - start + std::countr_zero(unsigned(high));
    }
#else
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080)
            break;
    }
#endif
    while (p < end && *p < 0x80)
        ++p;
    return p - start;
}

} // namespace

bool Detail::isValidUtf8Plain(QByteArrayView bytes)
{
    const uchar *p = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = p + bytes.size();
    for (;;) {
        p += asciiBytesAt(p, end);
        if (p == end)
            return true;
        const LeadByte lead = leadByte(*p);
        if (lead.length == 0 || end - p < lead.length || p[1] < lead.secondLeast
            || p[1] > lead.secondMost)
            return false;
        for (int i = 2; i < lead.length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
        }
        p += lead.length;
    }
}

#if QUENVAR_UTF8_CHECK_AVX_VERSIONS

// The helpers of a vector version carry its target, so that its instructions compile in them, and
// are always compiled into it: tests/core/check-avx-clones.sh fails on a call that slips out.
#define QUENVAR_AVX_HELPER __attribute__((target("avx"), always_inline)) inline
#define QUENVAR_AVX2_HELPER __attribute__((target("avx2"), always_inline)) inline

namespace {

// The vector versions look at every byte together with the one before it. Each bit names pairs of
// bytes that never occur in UTF-8. Three tables, looked up by the high and the low half of the
// earlier byte and the high half of the later one, give the bits each half may belong to: a pair
// is wrong where all three give the same bit.
constexpr uchar TooShort = 0x01;            // a first byte, then no continuation byte
constexpr uchar TooLong = 0x02;             // ASCII, then a continuation byte
constexpr uchar Overlong3 = 0x04;           // E0, then 80 to 9F
constexpr uchar TooLarge = 0x08;            // F4 to FF, then 90 to BF
constexpr uchar Surrogate = 0x10;           // ED, then A0 to BF
constexpr uchar Overlong2 = 0x20;           // C0 or C1, then a continuation byte
constexpr uchar Overlong4OrTooLarge = 0x40; // F0 or F5 to FF, then 80 to 8F
// Two continuation bytes are wrong except as the second and third or the third and fourth of a
// sequence, which mustContinue below tells.
constexpr uchar TwoContinuations = 0x80;

constexpr uchar AnyLowHalf = TooShort | TooLong | TwoContinuations;
constexpr uchar LargeLowHalf = AnyLowHalf | TooLarge | Overlong4OrTooLarge;
constexpr uchar Continuation = TooLong | TwoContinuations | Overlong2;

alignas(16) constexpr uchar FirstHighHalf[16] = {
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TooLong,
    TwoContinuations,
    TwoContinuations,
    TwoContinuations,
    TwoContinuations,
    TooShort | Overlong2,
    TooShort,
    TooShort | Overlong3 | Surrogate,
    TooShort | TooLarge | Overlong4OrTooLarge,
};

alignas(16) constexpr uchar FirstLowHalf[16] = {
    AnyLowHalf | Overlong3 | Overlong2 | Overlong4OrTooLarge,
    AnyLowHalf | Overlong2,
    AnyLowHalf,
    AnyLowHalf,
    AnyLowHalf | TooLarge,
    LargeLowHalf,
    LargeLowHalf,
    LargeLowHalf,
    LargeLowHalf,
    LargeLowHalf,
    LargeLowHalf,
    LargeLowHalf,
    LargeLowHalf,
    LargeLowHalf | Surrogate,
    LargeLowHalf,
    LargeLowHalf,
};

alignas(16) constexpr uchar SecondHighHalf[16] = {
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
    Continuation | Overlong3 | Overlong4OrTooLarge,
    Continuation | Overlong3 | TooLarge,
    Continuation | Surrogate | TooLarge,
    Continuation | Surrogate | TooLarge,
    TooShort,
    TooShort,
    TooShort,
    TooShort,
};

QUENVAR_AVX_HELPER __m128i table128(const uchar *table)
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(table));
}

QUENVAR_AVX_HELPER __m128i load128(const uchar *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// The bytes N places before those of block, the first ones from the end of before.
template<int N>
QUENVAR_AVX_HELPER __m128i bytesBefore128(__m128i block, __m128i before)
{
    return _mm_alignr_epi8(block, before, 16 - N);
}

// Nonzero where block, after before, holds a pair of bytes that never occurs in UTF-8 or lacks a
// continuation byte of a sequence of three or four.
QUENVAR_AVX_HELPER __m128i errorsIn128(__m128i block, __m128i before)
{
    const __m128i lowHalf = _mm_set1_epi8(0x0F);
    const __m128i previous = bytesBefore128<1>(block, before);
    const __m128i pairs = _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(table128(FirstHighHalf),
                                       _mm_and_si128(_mm_srli_epi16(previous, 4), lowHalf)),
                      _mm_shuffle_epi8(table128(FirstLowHalf), _mm_and_si128(previous, lowHalf))),
        _mm_shuffle_epi8(table128(SecondHighHalf),
                         _mm_and_si128(_mm_srli_epi16(block, 4), lowHalf)));
    // Two bytes after E0 to FF and three after F0 to FF, a continuation byte follows another: the
    // pair TwoContinuations is wrong exactly where it is not expected there, and the other way.
    const __m128i third = _mm_subs_epu8(bytesBefore128<2>(block, before), _mm_set1_epi8(0x60));
    const __m128i fourth = _mm_subs_epu8(bytesBefore128<3>(block, before), _mm_set1_epi8(0x70));
    const __m128i mustContinue =
        _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(static_cast<char>(0x80)));
    return _mm_xor_si128(pairs, mustContinue);
}

QUENVAR_AVX_HELPER bool isZero128(__m128i v)
{
    return _mm_testz_si128(v, v);
}

QUENVAR_AVX2_HELPER __m256i table256(const uchar *table)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(table)));
}

QUENVAR_AVX2_HELPER __m256i load256(const uchar *p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

template<int N>
QUENVAR_AVX2_HELPER __m256i bytesBefore256(__m256i block, __m256i before)
{
    // Within each 128-bit lane: the high lane of before and the low one of block come first.
    return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(before, block, 0x21), 16 - N);
}

// As errorsIn128, for 32 bytes.
QUENVAR_AVX2_HELPER __m256i errorsIn256(__m256i block, __m256i before)
{
    const __m256i lowHalf = _mm256_set1_epi8(0x0F);
    const __m256i previous = bytesBefore256<1>(block, before);
    const __m256i pairs = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(table256(FirstHighHalf),
                                _mm256_and_si256(_mm256_srli_epi16(previous, 4), lowHalf)),
            _mm256_shuffle_epi8(table256(FirstLowHalf), _mm256_and_si256(previous, lowHalf))),
        _mm256_shuffle_epi8(table256(SecondHighHalf),
                            _mm256_and_si256(_mm256_srli_epi16(block, 4), lowHalf)));
    const __m256i third =
        _mm256_subs_epu8(bytesBefore256<2>(block, before), _mm256_set1_epi8(0x60));
    const __m256i fourth =
        _mm256_subs_epu8(bytesBefore256<3>(block, before), _mm256_set1_epi8(0x70));
    const __m256i mustContinue =
        _mm256_and_si256(_mm256_or_si256(third, fourth), _mm256_set1_epi8(static_cast<char>(0x80)));
    return _mm256_xor_si256(pairs, mustContinue);
}

QUENVAR_AVX2_HELPER bool isZero256(__m256i v)
{
    return _mm256_testz_si256(v, v);
}

} // namespace

bool Detail::avxAvailable()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

bool Detail::avx2Available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

__attribute__((target("avx"))) bool Detail::isValidUtf8Avx(QByteArrayView bytes)
{
    const uchar *const data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    __m128i before = _mm_setzero_si128(); // the start is as after ASCII
    qsizetype at = 0;
    for (; size - at >= AsciiChunkBytes; at += AsciiChunkBytes) {
        const uchar *const chunk = data + at;
        __m128i any = load128(chunk);
        for (qsizetype i = 16; i < AsciiChunkBytes; i += 16)
            any = _mm_or_si128(any, load128(chunk + i));
        if (_mm_movemask_epi8(any) == 0) {
            // ASCII: wrong only where the chunk before cuts a sequence off, which shows at the
            // first block.
            if (!isZero128(errorsIn128(load128(chunk), before)))
                return false;
            before = _mm_setzero_si128();
            continue;
        }
        __m128i errors = _mm_setzero_si128();
        for (qsizetype i = 0; i < AsciiChunkBytes; i += 16) {
            const __m128i block = load128(chunk + i);
            errors = _mm_or_si128(errors, errorsIn128(block, before));
            before = block;
        }
        if (!isZero128(errors))
            return false;
    }
    for (; size - at >= 16; at += 16) {
        const __m128i block = load128(data + at);
        if (!isZero128(errorsIn128(block, before)))
            return false;
        before = block;
    }
    // The zeros after the last bytes are ASCII: a sequence they cut off is wrong, as at the end.
    alignas(16) uchar last[16] = {};
    if (size > at)
        std::memcpy(last, data + at, size_t(size - at));
    return isZero128(errorsIn128(table128(last), before));
}

__attribute__((target("avx2"))) bool Detail::isValidUtf8Avx2(QByteArrayView bytes)
{
    const uchar *const data = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype size = bytes.size();
    __m256i before = _mm256_setzero_si256();
    qsizetype at = 0;
    for (; size - at >= AsciiChunkBytes; at += AsciiChunkBytes) {
        const uchar *const chunk = data + at;
        __m256i any = load256(chunk);
        for (qsizetype i = 32; i < AsciiChunkBytes; i += 32)
            any = _mm256_or_si256(any, load256(chunk + i));
        if (_mm256_movemask_epi8(any) == 0) {
            // As in isValidUtf8Avx.
            if (!isZero256(errorsIn256(load256(chunk), before)))
                return false;
            before = _mm256_setzero_si256();
            continue;
        }
        __m256i errors = _mm256_setzero_si256();
        for (qsizetype i = 0; i < AsciiChunkBytes; i += 32) {
            const __m256i block = load256(chunk + i);
            errors = _mm256_or_si256(errors, errorsIn256(block, before));
            before = block;
        }
        if (!isZero256(errors))
            return false;
    }
    for (; size - at >= 32; at += 32) {
        const __m256i block = load256(data + at);
        if (!isZero256(errorsIn256(block, before)))
            return false;
        before = block;
    }
    // As in isValidUtf8Avx.
    alignas(32) uchar last[32] = {};
    if (size > at)
        std::memcpy(last, data + at, size_t(size - at));
    return isZero256(
        errorsIn256(_mm256_load_si256(reinterpret_cast<const __m256i *>(last)), before));
}

#endif

bool isValidUtf8(QByteArrayView bytes)
{
#if QUENVAR_UTF8_CHECK_AVX_VERSIONS
    // Chosen once, for the processor: the plain version only without AVX (avxtransitionclones.h).
    static const auto check = Detail::avx2Available()  ? &Detail::isValidUtf8Avx2
                              : Detail::avxAvailable() ? &Detail::isValidUtf8Avx
                                                       : &Detail::isValidUtf8Plain;
    return check(bytes);
#else
    return Detail::isValidUtf8Plain(bytes);
#endif
}

} // namespace Quenvar
