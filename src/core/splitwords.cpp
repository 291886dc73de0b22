#include "splitwords.h"

#include "avxtransitionclones.h"
#include "systemtext.h"

#include <QtCore/qsimd.h>

#include <algorithm>
#include <bit>

namespace Quenvar {

QString dividerFor(DividerChoice choice, QStringView customText)
{
    switch (choice) {
    case DividerChoice::Enter:
        return QStringLiteral("\r\n");
    case DividerChoice::Space:
        return QStringLiteral(" ");
    case DividerChoice::Another:
        break;
    }
    // The text's line breaks are all CR LF: a divider's must be too, or they never match.
    return withCrLfLineBreaks(customText.toString());
}

QStringList SplitWords(QStringView text, QStringView divider)
{
    QStringList words;
    scanWords(text, divider, [&words](QStringView word) {
        words.append(word.toString());
        return true;
    });
    return words;
}

WordScanner::WordScanner(QStringView divider)
    : m_divider(divider.toString())
{}

QStringView WordScanner::join(QStringView text, qsizetype &searchFrom)
{
    const qsizetype skipped = qMin(m_toSkip, text.size());
    m_toSkip -= skipped;
    text = text.sliced(skipped);
    if (m_rest.isEmpty())
        return text;
    // Matches that lay wholly inside the unfinished word were looked for already.
    searchFrom = qMax(0, m_rest.size() - m_divider.size() + 1);
    m_rest.append(text);
    return m_rest;
}

void WordScanner::keep(QStringView window, qsizetype pos)
{
    if (pos > window.size()) {
        m_toSkip = pos - window.size();
        m_rest.truncate(0);
    } else if (!m_rest.isEmpty()) {
        m_rest.remove(0, pos); // window is m_rest
    } else {
        m_rest.append(window.sliced(pos));
    }
}

namespace {

// The first position of c in text at or after from, or -1. Most words are short, so the search
// must be cheap to start, which Qt's own search is not. Sixteen characters are compared at a time:
// most words end within the first sixteen, which keeps the branch that ends the search predictable.
QUENVAR_INLINE_IN_CLONES qsizetype indexOfChar(QStringView text, char16_t c, qsizetype from)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
#if QT_COMPILER_USES(sse2)
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; from + 16 <= size; from += 16) {
        const auto *block = reinterpret_cast<const __m128i *>(data + from);
        const __m128i low = _mm_cmpeq_epi16(_mm_loadu_si128(block), wanted);
        const __m128i high = _mm_cmpeq_epi16(_mm_loadu_si128(block + 1), wanted);
        // One bit per character.
        const unsigned matches = _mm_movemask_epi8(_mm_packs_epi16(low, high));
        if (matches != 0)
            return from + std::countr_zero(matches);
    }
#endif
    for (; from < size; ++from) {
        if (data[from] == c)
            return from;
    }
    return -1;
}

} // namespace

namespace Detail {

QUENVAR_VEX_CLONES qsizetype indexOfDivider(QStringView text, QStringView divider, qsizetype from)
{
    // Looking for the first character alone is quick; the rest of the divider is compared only
    // where it is found, in a plain loop: the rest is mostly one character, too few for a call
    // to the C library's comparison.
    const char16_t *data = text.utf16();
    const char16_t *wanted = divider.utf16();
    const qsizetype size = divider.size();
    const qsizetype last = text.size() - size;
    while (from <= last) {
        const qsizetype hit = indexOfChar(text, wanted[0], from);
        if (hit < 0 || hit > last)
            return -1;
        qsizetype i = 1;
        while (i < size && data[hit + i] == wanted[i])
            ++i;
        if (i == size)
            return hit;
        from = hit + 1;
    }
    return -1;
}

} // namespace Detail

} // namespace Quenvar
