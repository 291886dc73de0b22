#include "makeentry.h"

#include "avxtransitionclones.h"
#include "wordsource.h"

#include <QtCore/qsimd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace Quenvar {

namespace {

constexpr auto Href = QLatin1StringView("*href*");
constexpr auto LineEnd = QLatin1StringView("\r\n");
// The end of an anchor element, alone and followed by the rest of a list entry.
constexpr QStringView AnchorEnd = u"</a>";
constexpr QStringView ListEntryEnd = u"</a>\r\n<br>\r\n";

// The nine characters that cannot stand in file names.
constexpr std::array<char, 9> StrippedCharList = {'\\', '/', '<', '>', '?', '*', ':', '|', '"'};

constexpr std::array<bool, 128> strippedCharTable()
{
    std::array<bool, 128> table{};
    for (char c : StrippedCharList)
        table[static_cast<unsigned char>(c)] = true;
    return table;
}

constexpr std::array<bool, 128> StrippedChars = strippedCharTable();

QUENVAR_INLINE_IN_CLONES bool isStripped(QChar c)
{
    // No branch: the characters from DEL (127, which is kept) on all look up DEL.
    return StrippedChars[qMin(c.unicode(), char16_t(127))];
}

#if QT_COMPILER_USES(sse2)
// Where the eight characters of block are among the nine: one byte pair per character.
QUENVAR_INLINE_IN_CLONES __m128i strippedCharsIn(__m128i block)
{
    __m128i found = _mm_setzero_si128();
    for (char c : StrippedCharList)
        found = _mm_or_si128(found, _mm_cmpeq_epi16(block, _mm_set1_epi16(c)));
    return found;
}
#endif

// Copies item to to; returns whether it holds one of the nine characters.
QUENVAR_INLINE_IN_CLONES bool copyFindingStripped(QStringView item, QChar *to)
{
    const char16_t *from = item.utf16();
    const qsizetype size = item.size();
#if QT_COMPILER_USES(sse2)
    // Eight characters at a time, the last eight overlapping those before: a word of eight to
    // sixteen characters needs no loop whose end depends on its length, which costs more than
    // the copy where lengths vary.
    if (size >= 8) {
        auto *target = reinterpret_cast<__m128i *>(to);
        const auto *source = reinterpret_cast<const __m128i *>(from);
        __m128i found = _mm_setzero_si128();
        for (qsizetype i = 0; i + 8 < size; i += 8) {
            const __m128i block = _mm_loadu_si128(source + i / 8);
            _mm_storeu_si128(target + i / 8, block);
            found = _mm_or_si128(found, strippedCharsIn(block));
        }
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + size - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + size - 8), last);
        found = _mm_or_si128(found, strippedCharsIn(last));
        return _mm_movemask_epi8(found) != 0;
    }
    // A word of four to seven characters the same way, from two overlapping halves of four: the
    // processor mispredicts the end of the loop below at most words, which cost more than the check
    // (5 % of the run).
    if (size >= 4) {
        quint64 head;
        quint64 tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + size - 4, sizeof tail);
        std::memcpy(static_cast<void *>(to), &head, sizeof head);
        std::memcpy(static_cast<void *>(to + size - 4), &tail, sizeof tail);
        const __m128i block = _mm_set_epi64x(static_cast<qint64>(tail), static_cast<qint64>(head));
        return _mm_movemask_epi8(strippedCharsIn(block)) != 0;
    }
#endif
    bool found = false;
    for (qsizetype i = 0; i < size; ++i) {
        to[i] = from[i];
        found |= isStripped(from[i]);
    }
    return found;
}

// Copies item to to without the nine characters and returns the end of the copy. Most words hold
// none of them: the copy is made whole while looking for them, and filtered only when one is found.
QUENVAR_INLINE_IN_CLONES QChar *copyFileNameChars(QStringView item, QChar *to)
{
    if (!copyFindingStripped(item, to))
        return to + item.size();
    // A lambda, not the function's address: a call through the address is not inlined, and the
    // clone would run the plain build of isStripped.
    return std::remove_if(to, to + item.size(), [](QChar c) { return isStripped(c); });
}

// Copies text to to, which does not overlap it, and returns the end of the copy. The parts of an
// entry are a few characters long: moves of a fixed size, which the compiler makes single loads
// and stores, cost less than a call to the C library's copy routine per part, and keep its vector
// registers out of the loop (see avxtransitionclones.h). The last move of each size overlaps the
// one before.
QUENVAR_INLINE_IN_CLONES QChar *copyText(QStringView text, QChar *to)
{
    const QChar *from = text.data();
    const qsizetype size = text.size();
    if (size >= 8) {
        for (qsizetype i = 0; i + 8 < size; i += 8)
            std::memcpy(to + i, from + i, 16);
        std::memcpy(to + size - 8, from + size - 8, 16);
    } else if (size >= 4) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 4, from + size - 4, 8);
    } else if (size >= 2) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 2, from + size - 2, 4);
    } else if (size == 1) {
        *to = *from;
    }
    return to + size;
}

// Writes the anchor of a link and a word of kept case at to: start, the item (without the nine
// characters when strip), middle, the same word again and end. Returns the end of the anchor and
// the word's length in wordSize.
QUENVAR_VEX_CLONES QChar *writeKeptAnchor(QChar *to, QStringView start, QStringView item,
                                          bool strip, QStringView middle, QStringView end,
                                          qsizetype &wordSize)
{
    QChar *const wordStart = copyText(start, to);
    QChar *const wordEnd = strip ? copyFileNameChars(item, wordStart) : copyText(item, wordStart);
    wordSize = wordEnd - wordStart;
    QChar *last = copyText(middle, wordEnd);
    last = copyText(QStringView(wordStart, wordSize), last);
    return copyText(end, last);
}

// Appends the parts to out with a single size check: entries are short and many.
template<std::size_t N>
void appendParts(QString &out, const QStringView (&parts)[N])
{
    qsizetype at = out.size();
    qsizetype size = at;
    for (QStringView part : parts)
        size += part.size();
    out.resize(size);
    QChar *data = out.data();
    for (QStringView part : parts) {
        std::copy(part.begin(), part.end(), data + at);
        at += part.size();
    }
}

} // namespace

QString stripFileNameChars(QStringView item)
{
    QString result(item.size(), Qt::Uninitialized);
    result.truncate(copyFileNameChars(item, result.data()) - result.constData());
    return result;
}

MakeEntry::MakeEntry(const PageSettings &settings)
    : m_settings(settings)
    , m_keptCase(settings.LinkCase == CaseChoice::Keep && settings.WordCase == CaseChoice::Keep)
    , m_locale(QLocale::system())
{
    if (m_settings.UsePattern)
        m_patternParts = m_settings.Pattern.split(Href);

    m_linkStart = u'"' + m_settings.LinkPath;
    m_linkEnd = u'.' + m_settings.FileType + u'"';
    if (!m_settings.Target.isEmpty())
        m_tagEnd = QStringLiteral(" target=\"") + m_settings.Target + u'"';
    m_tagEnd += u'>';
    m_keptAnchorStart = QStringLiteral("<a href=") + m_linkStart;
    m_keptAnchorMiddle = m_linkEnd + m_tagEnd;
}

QString MakeEntry::convertCase(const QString &text, CaseChoice choice) const
{
    switch (choice) {
    case CaseChoice::Upper:
        return m_locale.toUpper(text);
    case CaseChoice::Lower:
        return m_locale.toLower(text);
    case CaseChoice::Keep:
        break;
    }
    return text;
}

bool MakeEntry::appendAnchor(QStringView item, QString &out, QStringView end) const
{
    if (m_keptCase)
        return appendKeptAnchor(item, out, end);

    // Removing characters from the word or from the link gives the same text: filter once.
    const QString base = m_settings.StripChars ? stripFileNameChars(item) : item.toString();
    const QString word = convertCase(base, m_settings.WordCase);
    if (m_settings.SkipEmpty && word.isEmpty())
        return false;
    // The case of the link covers the path and the file type too, as one string.
    QString link;
    appendParts(link, {m_linkStart, base, m_linkEnd});
    appendParts(out, {u"<a href=", convertCase(link, m_settings.LinkCase), m_tagEnd, word, end});
    return true;
}

bool MakeEntry::appendKeptAnchor(QStringView item, QString &out, QStringView end) const
{
    // The link's word and the visible word are the same text: it is filtered straight into the
    // link and copied from there, with no string of its own. Room is made for the item as it is;
    // when characters were removed, the entry is cut to its length.
    const qsizetype start = out.size();
    out.resize(start + m_keptAnchorStart.size() + m_keptAnchorMiddle.size() + 2 * item.size()
               + end.size());
    qsizetype wordSize = 0;
    const QChar *last = writeKeptAnchor(out.data() + start, m_keptAnchorStart, item,
                                        m_settings.StripChars, m_keptAnchorMiddle, end, wordSize);
    if (m_settings.SkipEmpty && wordSize == 0) {
        out.truncate(start);
        return false;
    }
    if (wordSize < item.size())
        out.truncate(last - out.constData());
    return true;
}

void MakeEntry::appendPatternLine(QStringView anchor, QString &out) const
{
    out.append(m_patternParts.front());
    for (qsizetype i = 1; i < m_patternParts.size(); ++i) {
        out.append(anchor);
        out.append(m_patternParts[i]);
    }
}

bool MakeEntry::appendEntry(QStringView item, QString &out) const
{
    // The usual settings, once per word: straight to the code that writes the entry.
    if (m_keptCase && !m_settings.UsePattern)
        return appendKeptAnchor(item, out, ListEntryEnd);
    if (!m_settings.UsePattern)
        return appendAnchor(item, out, ListEntryEnd);
    QString anchor;
    if (!appendAnchor(item, anchor, AnchorEnd))
        return false;
    appendPatternLine(anchor, out);
    out.append(LineEnd);
    return true;
}

bool MakeEntry::keepsAscii() const
{
    QString settingsText = m_settings.LinkPath + m_settings.FileType + m_settings.Target;
    if (m_settings.UsePattern)
        settingsText += m_settings.Pattern;
    if (!isAsciiText(settingsText))
        return false;
    // Some locales map ASCII letters outside ASCII (the Turkish dotted capital I).
    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    for (CaseChoice choice : {m_settings.LinkCase, m_settings.WordCase}) {
        if (!isAsciiText(convertCase(letters, choice)))
            return false;
    }
    return true;
}

} // namespace Quenvar
