#include "utf8words.h"

#include "avxtransitionclones.h"

#include <QtCore/qsimd.h>

#include <bit>
#include <cstring>

namespace Quenvar {

namespace {

constexpr QByteArrayView CrLf = "\r\n";
constexpr QByteArrayView ByteOrderMark = "\xEF\xBB\xBF";

// Where the 64 bytes at block are c, one bit a byte.
QUENVAR_INLINE_IN_CLONES quint64 bytesEqualTo(const uchar *block, uchar c)
{
    quint64 mask = 0;
#if QT_COMPILER_USES(sse2)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * i));
        mask |= quint64(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i)
        mask |= quint64(block[i] == c) << i;
#endif
    return mask;
}

struct ScanState
{
    const uchar *data;
    qsizetype size;
    qsizetype textStart;
    const uchar *divider;
    qsizetype dividerSize;
    qsizetype at;
    qsizetype wordStart;
};

// The words that end in the bytes from s.at on, up to max of them; the candidates for a word's
// end are found 64 bytes at a time. With Lines every CR, LF and CR LF ends a word; otherwise each
// occurrence of the divider from the unfinished word's start on.
template<bool Lines>
QUENVAR_INLINE_IN_CLONES qsizetype scanBlocks(ScanState &s, ByteRange *out, qsizetype max)
{
    const uchar *const data = s.data;
    const qsizetype size = s.size;
    qsizetype n = 0;
    while (s.at < size) {
        const uchar *block = data + s.at;
        alignas(16) uchar tail[64];
        quint64 valid = ~quint64(0);
        if (size - s.at < 64) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, block, size_t(size - s.at));
            block = tail;
            valid = (quint64(1) << (size - s.at)) - 1;
        }
        quint64 found;
        if constexpr (Lines) {
            // The LF of CR LF ends no word: the CR did, and the next word starts after the LF.
            const quint64 cr = bytesEqualTo(block, '\r');
            const quint64 lf = bytesEqualTo(block, '\n');
            const quint64 crBefore = s.at > s.textStart && data[s.at - 1] == '\r';
            found = (cr | (lf & ~(cr << 1 | crBefore))) & valid;
        } else {
            found = bytesEqualTo(block, s.divider[0]) & valid;
        }
        while (found != 0) {
            const qsizetype p = s.at + std::countr_zero(found);
            found &= found - 1;
            qsizetype next;
            if constexpr (Lines) {
                next = p + 1 + (data[p] == '\r' && p + 1 < size && data[p + 1] == '\n');
            } else {
                if (p < s.wordStart || size - p < s.dividerSize)
                    continue;
                qsizetype i = 1;
                while (i < s.dividerSize && data[p + i] == s.divider[i])
                    ++i;
                if (i < s.dividerSize)
                    continue;
                next = p + s.dividerSize;
            }
            out[n++] = {s.wordStart, p};
            s.wordStart = next;
            if (n == max) {
                s.at = p + 1;
                return n;
            }
        }
        s.at = qMin(s.at + 64, size);
    }
    return n;
}

QUENVAR_VEX_CLONES qsizetype scanLines(ScanState &s, ByteRange *out, qsizetype max)
{
    return scanBlocks<true>(s, out, max);
}

QUENVAR_VEX_CLONES qsizetype scanDivided(ScanState &s, ByteRange *out, qsizetype max)
{
    return scanBlocks<false>(s, out, max);
}

QUENVAR_VEX_CLONES qsizetype firstNonAscii(const uchar *data, qsizetype size)
{
    // Or-ing so many bytes at a step lets the compiler vectorise; the byte is found in the step.
    constexpr qsizetype Step = 1024;
    for (qsizetype start = 0; start < size; start += Step) {
        const qsizetype end = qMin(size, start + Step);
        uchar bits = 0;
        for (qsizetype i = start; i < end; ++i)
            bits |= data[i];
        if (bits < 0x80)
            continue;
        for (qsizetype i = start; i < end; ++i) {
            if (data[i] >= 0x80)
                return i;
        }
    }
    return size;
}

} // namespace

qsizetype firstNonAsciiByte(QByteArrayView bytes)
{
    return firstNonAscii(reinterpret_cast<const uchar *>(bytes.data()), bytes.size());
}

qsizetype wordBoundaryBefore(const Utf8WordText &text, qsizetype at)
{
    const QByteArrayView divider = text.divider;
    if (at <= 0)
        return 0;
    if (divider == CrLf) {
        const qsizetype lineBreak =
            qMax(text.bytes.lastIndexOf('\n', at - 1), text.bytes.lastIndexOf('\r', at - 1));
        return lineBreak < 0 ? 0 : lineBreak + 1;
    }
    if (divider.isEmpty() || !cannotOverlapItself(divider) || at < divider.size())
        return 0;
    // Every occurrence of such a divider is a match of the scan.
    const qsizetype match = text.bytes.first(at).lastIndexOf(divider);
    // The byte-order mark that starts the text is not text, nor part of a match.
    if (match < 0 || (match == 0 && text.startsText && text.bytes.startsWith(ByteOrderMark)))
        return 0;
    return match + divider.size();
}

bool isUtf8ScanDivider(QByteArrayView divider)
{
    return !divider.isEmpty()
           && (divider == CrLf || (!divider.contains('\r') && !divider.contains('\n')));
}

bool cannotOverlapItself(QByteArrayView divider)
{
    for (qsizetype k = 1; k < divider.size(); ++k) {
        if (divider.first(k) == divider.last(k))
            return false;
    }
    return true;
}

Utf8WordScanner::Utf8WordScanner(const Utf8WordText &text)
    : Utf8WordScanner(text, 0)
{}

Utf8WordScanner::Utf8WordScanner(const Utf8WordText &text, qsizetype from)
    : m_text(text)
{
    if (m_text.startsText && m_text.bytes.startsWith(ByteOrderMark))
        m_textStart = ByteOrderMark.size();
    m_at = m_wordStart = qMax(from, m_textStart);
}

qsizetype Utf8WordScanner::next(ByteRange *ranges, qsizetype max)
{
    if (m_done || max <= 0)
        return 0;
    const QByteArrayView divider = m_text.divider;
    const bool lines = divider == CrLf;
    ScanState state{reinterpret_cast<const uchar *>(m_text.bytes.data()),
                    m_text.bytes.size(),
                    m_textStart,
                    reinterpret_cast<const uchar *>(divider.data()),
                    divider.size(),
                    m_at,
                    m_wordStart};
    qsizetype n = lines ? scanLines(state, ranges, max) : scanDivided(state, ranges, max);
    m_at = state.at;
    m_wordStart = state.wordStart;
    if (n == max)
        return n;
    m_done = true;
    if (!m_text.endsText)
        return n;
    // The rest is a word up to where it first meets the divider appended to the text; what
    // follows that match is dropped.
    const qsizetype size = m_text.bytes.size();
    qsizetype end = size;
    if (!lines) {
        const auto at = [&](qsizetype i) { return i < size ? m_text.bytes[i] : divider[i - size]; };
        for (qsizetype q = qMax(m_wordStart, size - divider.size() + 1); q < size; ++q) {
            qsizetype i = 0;
            while (i < divider.size() && at(q + i) == divider[i])
                ++i;
            if (i == divider.size()) {
                end = q;
                break;
            }
        }
    }
    ranges[n++] = {m_wordStart, end};
    return n;
}

} // namespace Quenvar
