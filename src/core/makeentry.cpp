#include "makeentry.h"

#include "avxtransitionclones.h"
#include "systemtext.h"
#include "wordsource.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <QtCore/qsimd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>

namespace Quenvar {

// The case mapping of 64 characters in a row, in UTF-8: the mapping of character k is bytes from
// offsets[k] up to offsets[k + 1].
struct CaseBlock
{
    static constexpr int Bits = 6;
    static constexpr int Size = 1 << Bits;
    // A character's full case mapping is at most three characters of three bytes.
    static constexpr int MaxMappedBytes = 9;

    quint64 fallback = 0; // characters whose entries go through the locale word by word
    std::array<quint16, Size + 1> offsets{};
    std::array<char, Size * MaxMappedBytes> bytes{};
};

// The locale's case mapping of the characters of the Basic Multilingual Plane outside ASCII, one at
// a time, in blocks of 64 filled as words need them, with one call to the locale each: words
// outside ASCII are mapped from their bytes without a locale call, to the same bytes. Threads
// read the blocks while others fill them: a block is published whole, once.
class CaseMemo
{
public:
    using Table = std::array<std::atomic<const CaseBlock *>, 0x10000 / CaseBlock::Size>;

    explicit CaseMemo(const QLocale &locale);
    ~CaseMemo();
    CaseMemo(const CaseMemo &) = delete;
    CaseMemo &operator=(const CaseMemo &) = delete;

    // The blocks of the case choice; null for Keep.
    const Table *table(CaseChoice choice) const;
    // Maps the blocks of the word's characters (UTF-8) that the two choices need and are not
    // mapped yet; returns whether there were any.
    bool fill(QByteArrayView word, CaseChoice linkCase, CaseChoice wordCase);

private:
    // The block of characters from block * 64 on, mapped by the locale.
    const CaseBlock *mapBlock(int block, CaseChoice choice) const;

    QLocale m_locale;
    Table m_upper;
    Table m_lower;
};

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

// value, read from memory where it is used. The compiler would otherwise build vector constants
// from immediates on every call (three instructions apiece, a call per word): the empty asm hides
// what value holds.
template<typename T>
QUENVAR_INLINE_IN_CLONES const T &inMemory(const T &value)
{
    const T *address = &value;
#if defined(__GNUC__)
    asm("" : "+r"(address));
#endif
    return *address;
}

#if QT_COMPILER_USES(sse2)
// The nine characters pair up where one bit tells them apart ('*' ':', '/' '?', '<' '>', '\\'
// '|'): with that bit set, five comparisons find all nine. Their operands, eight equal characters
// each.
struct alignas(16) StrippedCharCheck
{
    char16_t bit4[8], bit1[8], bit5[8];
    char16_t starColon[8], slashQuestion[8], lessGreater[8], backslashBar[8], quote[8];
};

constexpr StrippedCharCheck StrippedCharOperands = {
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},
    {0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02, 0x02},
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {u':', u':', u':', u':', u':', u':', u':', u':'},
    {u'?', u'?', u'?', u'?', u'?', u'?', u'?', u'?'},
    {u'>', u'>', u'>', u'>', u'>', u'>', u'>', u'>'},
    {u'|', u'|', u'|', u'|', u'|', u'|', u'|', u'|'},
    {u'"', u'"', u'"', u'"', u'"', u'"', u'"', u'"'},
};

QUENVAR_INLINE_IN_CLONES __m128i load(const char16_t (&chars)[8])
{
    return _mm_load_si128(reinterpret_cast<const __m128i *>(chars));
}

// Where the eight characters of block are among the nine: one byte pair per character.
QUENVAR_INLINE_IN_CLONES __m128i strippedCharsIn(__m128i block, const StrippedCharCheck &c)
{
    const __m128i bit4 = _mm_or_si128(block, load(c.bit4));
    const __m128i starColonSlashQuestion = _mm_or_si128(
        _mm_cmpeq_epi16(bit4, load(c.starColon)), _mm_cmpeq_epi16(bit4, load(c.slashQuestion)));
    const __m128i lessGreater =
        _mm_cmpeq_epi16(_mm_or_si128(block, load(c.bit1)), load(c.lessGreater));
    const __m128i backslashBar =
        _mm_cmpeq_epi16(_mm_or_si128(block, load(c.bit5)), load(c.backslashBar));
    const __m128i quote = _mm_cmpeq_epi16(block, load(c.quote));
    return _mm_or_si128(_mm_or_si128(starColonSlashQuestion, lessGreater),
                        _mm_or_si128(backslashBar, quote));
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
    const StrippedCharCheck &operands = inMemory(StrippedCharOperands);
    if (size >= 8) {
        auto *target = reinterpret_cast<__m128i *>(to);
        const auto *source = reinterpret_cast<const __m128i *>(from);
        __m128i found = _mm_setzero_si128();
        for (qsizetype i = 0; i + 8 < size; i += 8) {
            const __m128i block = _mm_loadu_si128(source + i / 8);
            _mm_storeu_si128(target + i / 8, block);
            found = _mm_or_si128(found, strippedCharsIn(block, operands));
        }
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + size - 8));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + size - 8), last);
        found = _mm_or_si128(found, strippedCharsIn(last, operands));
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
        return _mm_movemask_epi8(strippedCharsIn(block, operands)) != 0;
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

// Whether item holds ASCII characters only.
QUENVAR_INLINE_IN_CLONES bool isAsciiItem(QStringView item)
{
    const char16_t *from = item.utf16();
    const qsizetype size = item.size();
#if QT_COMPILER_USES(sse2)
    if (size >= 8) {
        const auto *source = reinterpret_cast<const __m128i *>(from);
        __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + size - 8));
        for (qsizetype i = 0; i + 8 < size; i += 8)
            all = _mm_or_si128(all, _mm_loadu_si128(source + i / 8));
        // No character has a bit set from bit 7 up.
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(all, 7), _mm_setzero_si128()))
               == 0xffff;
    }
    if (size >= 4) {
        quint64 head;
        quint64 tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + size - 4, sizeof tail);
        return ((head | tail) & 0xff80ff80ff80ff80) == 0;
    }
#endif
    char16_t all = 0;
    for (qsizetype i = 0; i < size; ++i)
        all |= from[i];
    return all < 128;
}

// The letters one case choice changes: ASCII letters from first to first + 25.
struct alignas(16) AsciiLetters
{
    char16_t before[8]; // first - 1
    char16_t after[8];  // first + 26
    char16_t bit5[8];   // the bit that tells the two cases apart
};

constexpr AsciiLetters SmallLetters = {
    {u'a' - 1, u'a' - 1, u'a' - 1, u'a' - 1, u'a' - 1, u'a' - 1, u'a' - 1, u'a' - 1},
    {u'z' + 1, u'z' + 1, u'z' + 1, u'z' + 1, u'z' + 1, u'z' + 1, u'z' + 1, u'z' + 1},
    {32, 32, 32, 32, 32, 32, 32, 32}};
constexpr AsciiLetters CapitalLetters = {
    {u'A' - 1, u'A' - 1, u'A' - 1, u'A' - 1, u'A' - 1, u'A' - 1, u'A' - 1, u'A' - 1},
    {u'Z' + 1, u'Z' + 1, u'Z' + 1, u'Z' + 1, u'Z' + 1, u'Z' + 1, u'Z' + 1, u'Z' + 1},
    {32, 32, 32, 32, 32, 32, 32, 32}};

// Copies size characters from from to to (the same place, or one that does not overlap it) with
// the ASCII letters among them in the other case; letters says which.
QUENVAR_INLINE_IN_CLONES void copySwitchingCase(const QChar *from, QChar *to, qsizetype size,
                                                const AsciiLetters &letters)
{
#if QT_COMPILER_USES(sse2)
    const __m128i before = load(letters.before);
    const __m128i after = load(letters.after);
    const __m128i bit5 = load(letters.bit5);
    const auto switched = [&](__m128i block) {
        const __m128i letter =
            _mm_and_si128(_mm_cmpgt_epi16(block, before), _mm_cmplt_epi16(block, after));
        return _mm_xor_si128(block, _mm_and_si128(letter, bit5));
    };
    // Blocks of eight, or two halves of four, the last overlapping those before; a character
    // switched twice in place is switched once, for it is no longer a letter of that case.
    if (size >= 8) {
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + size - 8));
        for (qsizetype i = 0; i + 8 < size; i += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), switched(block));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + size - 8), switched(last));
        return;
    }
    if (size >= 4) {
        quint64 head;
        quint64 tail;
        std::memcpy(&head, from, sizeof head);
        std::memcpy(&tail, from + size - 4, sizeof tail);
        const __m128i block =
            switched(_mm_set_epi64x(static_cast<qint64>(tail), static_cast<qint64>(head)));
        head = static_cast<quint64>(_mm_cvtsi128_si64(block));
        tail = static_cast<quint64>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(block, block)));
        std::memcpy(static_cast<void *>(to), &head, sizeof head);
        std::memcpy(static_cast<void *>(to + size - 4), &tail, sizeof tail);
        return;
    }
#endif
    const char16_t first = letters.before[0] + 1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = from[i].unicode();
        to[i] = char16_t(c - first) < 26 ? char16_t(c ^ 32) : c;
    }
}

// Copies size characters from from to to, as copySwitchingCase does, in the case choice's case.
QUENVAR_INLINE_IN_CLONES void copyInAsciiCase(const QChar *from, QChar *to, qsizetype size,
                                              CaseChoice choice)
{
    switch (choice) {
    case CaseChoice::Upper:
        copySwitchingCase(from, to, size, inMemory(SmallLetters));
        return;
    case CaseChoice::Lower:
        copySwitchingCase(from, to, size, inMemory(CapitalLetters));
        return;
    case CaseChoice::Keep:
        break;
    }
    if (from != to)
        copyText(QStringView(from, size), to);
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

// writeKeptAnchor for an item of ASCII characters whose link or word changes case: the link's word
// in linkCase, the visible word in wordCase. Returns null when the item holds another character.
QUENVAR_VEX_CLONES QChar *writeAsciiCaseAnchor(QChar *to, QStringView start, QStringView item,
                                               bool strip, QStringView middle, QStringView end,
                                               CaseChoice linkCase, CaseChoice wordCase,
                                               qsizetype &wordSize)
{
    if (!isAsciiItem(item))
        return nullptr;
    QChar *const linkWord = copyText(start, to);
    QChar *const linkWordEnd = strip ? copyFileNameChars(item, linkWord) : copyText(item, linkWord);
    wordSize = linkWordEnd - linkWord;
    QChar *const word = copyText(middle, linkWordEnd);
    copyInAsciiCase(linkWord, word, wordSize, wordCase);
    copyInAsciiCase(linkWord, linkWord, wordSize, linkCase);
    return copyText(end, word + wordSize);
}

// The same work on UTF-8 bytes, for the page written straight from a file's bytes.

// Copies size bytes from from to to, which does not overlap it, with moves of a fixed size as
// copyText does; returns the end of the copy.
QUENVAR_INLINE_IN_CLONES char *copyBytes(const char *from, qsizetype size, char *to)
{
    if (size >= 16) {
        for (qsizetype i = 0; i + 16 < size; i += 16)
            std::memcpy(to + i, from + i, 16);
        std::memcpy(to + size - 16, from + size - 16, 16);
    } else if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + size - 2, from + size - 2, 2);
    } else if (size == 1) {
        *to = *from;
    }
    return to + size;
}

QUENVAR_INLINE_IN_CLONES char *copyBytes(QByteArrayView text, char *to)
{
    return copyBytes(text.data(), text.size(), to);
}

// What a word's bytes hold, as found while they are copied.
enum : unsigned
{
    HoldsStripped = 1,  // one of the nine characters
    HoldsLineBreak = 2, // CR or LF
    HoldsNonAscii = 4,
};

#if QT_COMPILER_USES(sse2)
// What the sixteen bytes of block hold, as bits of HoldsStripped and the like.
struct ByteFinds
{
    __m128i stripped = _mm_setzero_si128();
    __m128i lineBreaks = _mm_setzero_si128();
    __m128i all = _mm_setzero_si128();

    QUENVAR_INLINE_IN_CLONES void add(__m128i block)
    {
        // The nine characters pair up as they do for UTF-16 (see strippedCharsIn).
        const __m128i bit4 = _mm_or_si128(block, _mm_set1_epi8(0x10));
        const __m128i starColonSlashQuestion = _mm_or_si128(
            _mm_cmpeq_epi8(bit4, _mm_set1_epi8(':')), _mm_cmpeq_epi8(bit4, _mm_set1_epi8('?')));
        const __m128i lessGreater =
            _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(0x02)), _mm_set1_epi8('>'));
        const __m128i backslashBar =
            _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(0x20)), _mm_set1_epi8('|'));
        const __m128i quote = _mm_cmpeq_epi8(block, _mm_set1_epi8('"'));
        stripped =
            _mm_or_si128(stripped, _mm_or_si128(_mm_or_si128(starColonSlashQuestion, lessGreater),
                                                _mm_or_si128(backslashBar, quote)));
        lineBreaks =
            _mm_or_si128(lineBreaks, _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')),
                                                  _mm_cmpeq_epi8(block, _mm_set1_epi8('\n'))));
        all = _mm_or_si128(all, block);
    }
    QUENVAR_INLINE_IN_CLONES unsigned bits() const
    {
        return (_mm_movemask_epi8(stripped) != 0 ? HoldsStripped : 0u)
               | (_mm_movemask_epi8(lineBreaks) != 0 ? HoldsLineBreak : 0u)
               | (_mm_movemask_epi8(all) != 0 ? HoldsNonAscii : 0u);
    }
};
#endif

// Copies a word's size bytes to to; returns what they hold.
QUENVAR_INLINE_IN_CLONES unsigned copyFindingBytes(const char *from, qsizetype size, char *to)
{
#if QT_COMPILER_USES(sse2)
    // Sixteen bytes at a time, the last block overlapping those before; a shorter word from two
    // overlapping halves, as copyFindingStripped does.
    ByteFinds finds;
    if (size >= 16) {
        for (qsizetype i = 0; i + 16 < size; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), block);
            finds.add(block);
        }
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + size - 16));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + size - 16), last);
        finds.add(last);
        return finds.bits();
    }
    if (size >= 8) {
        quint64 head;
        quint64 tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
        finds.add(_mm_set_epi64x(static_cast<qint64>(tail), static_cast<qint64>(head)));
        return finds.bits();
    }
    if (size >= 4) {
        quint32 head;
        quint32 tail;
        std::memcpy(&head, from, 4);
        std::memcpy(&tail, from + size - 4, 4);
        std::memcpy(to, &head, 4);
        std::memcpy(to + size - 4, &tail, 4);
        // The zero bytes above are none of the characters looked for.
        finds.add(_mm_cvtsi64_si128(static_cast<qint64>(quint64(tail) << 32 | head)));
        return finds.bits();
    }
#endif
    unsigned found = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const uchar c = static_cast<uchar>(from[i]);
        to[i] = from[i];
        found |= (c >= 0x80 ? HoldsNonAscii : 0u) | (c == '\r' || c == '\n' ? HoldsLineBreak : 0u)
                 | (c < 0x80 && StrippedChars[c] ? HoldsStripped : 0u);
    }
    return found;
}

// Whether the word holds a CR or LF that is not part of CR LF; the bytes around a word are
// never CR LF's other half (words of a divider holding line breaks are not read from bytes).
QUENVAR_INLINE_IN_CLONES bool holdsLoneLineBreak(const char *word, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (word[i] == '\r' && (i + 1 == size || word[i + 1] != '\n'))
            return true;
        if (word[i] == '\n' && (i == 0 || word[i - 1] != '\r'))
            return true;
    }
    return false;
}

#if QT_COMPILER_USES(sse2)
// block with its ASCII letters from first on (the 26 of one case, or none from 0x80) switched.
QUENVAR_INLINE_IN_CLONES __m128i inAsciiCase(__m128i block, uchar first)
{
    const __m128i before = _mm_set1_epi8(static_cast<char>(first - 1));
    const __m128i after = _mm_set1_epi8(static_cast<char>(first + 26));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(block, before), _mm_cmplt_epi8(block, after));
    return _mm_xor_si128(block, _mm_and_si128(letter, _mm_set1_epi8(32)));
}
#endif

// Copies size ASCII bytes from from to to (the same place, or one that does not overlap it) in
// the case choice's case.
QUENVAR_INLINE_IN_CLONES void copyBytesInAsciiCase(const char *from, char *to, qsizetype size,
                                                   CaseChoice choice)
{
    if (choice == CaseChoice::Keep) {
        if (from != to)
            copyBytes(from, size, to);
        return;
    }
    const char first = choice == CaseChoice::Upper ? 'a' : 'A';
#if QT_COMPILER_USES(sse2)
    const auto switched = [first](__m128i block) { return inAsciiCase(block, first); };
    // A byte switched twice in place is switched once: it is no longer a letter of that case.
    if (size >= 16) {
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + size - 16));
        for (qsizetype i = 0; i + 16 < size; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), switched(block));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + size - 16), switched(last));
        return;
    }
    if (size >= 8) {
        quint64 head;
        quint64 tail;
        std::memcpy(&head, from, 8);
        std::memcpy(&tail, from + size - 8, 8);
        const __m128i block =
            switched(_mm_set_epi64x(static_cast<qint64>(tail), static_cast<qint64>(head)));
        head = static_cast<quint64>(_mm_cvtsi128_si64(block));
        tail = static_cast<quint64>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(block, block)));
        std::memcpy(to, &head, 8);
        std::memcpy(to + size - 8, &tail, 8);
        return;
    }
#endif
    for (qsizetype i = 0; i < size; ++i) {
        const char c = from[i];
        to[i] = static_cast<uchar>(c - first) < 26 ? static_cast<char>(c ^ 32) : c;
    }
}

// The fixed text of the anchors written from bytes, and how.
struct Utf8Anchor
{
    QByteArrayView start;
    QByteArrayView middle;
    QByteArrayView end;
    bool strip;
    bool skipEmpty;
    bool asciiCase;
    CaseChoice linkCase;
    CaseChoice wordCase;
    // For words outside ASCII under asciiCase: the blocks of each case (null for Keep), or no
    // memo, and the first ASCII letter each case changes.
    const CaseMemo *memo;
    const CaseMemo::Table *linkTable;
    const CaseMemo::Table *wordTable;
    uchar linkFirst;
    uchar wordFirst;
};

// The first ASCII letter the case choice changes ('a' to 'z' or 'A' to 'Z'); for Keep a byte that
// leaves every ASCII byte as it is.
constexpr uchar firstChangedLetter(CaseChoice choice)
{
    return choice == CaseChoice::Upper ? 'a' : choice == CaseChoice::Lower ? 'A' : 0x80;
}

// Writes the UTF-8 word at to in the case of table (as it is when null) and first, without the nine
// characters when strip, up to limit at most. Returns the end, or null when a character's mapping
// is not in the memo, must take its neighbours into account, or finds no room (a mapping may be
// longer than the character).
QUENVAR_INLINE_IN_CLONES char *writeInMemoCase(const char *from, qsizetype size, bool strip,
                                               const CaseMemo::Table *table, uchar first, char *to,
                                               const char *limit)
{
    const auto following = [from](qsizetype at) { return static_cast<uchar>(from[at]) & 0x3f; };
    const auto isFollowing = [from](qsizetype at) {
        return (static_cast<uchar>(from[at]) & 0xc0) == 0x80;
    };
    for (qsizetype i = 0; i < size;) {
        const uchar c = static_cast<uchar>(from[i]);
        if (c < 0x80) {
            ++i;
            if (strip && StrippedChars[c])
                continue;
            if (to == limit)
                return nullptr;
            *to++ = static_cast<char>(static_cast<uchar>(c - first) < 26 ? c ^ 32 : c);
            continue;
        }
        // Two or three bytes of well-formed UTF-8; anything else (four bytes, outside the Basic
        // Multilingual Plane) goes through the locale.
        char32_t code;
        qsizetype length;
        if (c >= 0xc2 && c < 0xe0 && i + 1 < size && isFollowing(i + 1)) {
            code = char32_t(c & 0x1f) << 6 | following(i + 1);
            length = 2;
        } else if (c >= 0xe0 && c < 0xf0 && i + 2 < size && isFollowing(i + 1)
                   && isFollowing(i + 2)) {
            code = char32_t(c & 0x0f) << 12 | char32_t(following(i + 1)) << 6 | following(i + 2);
            length = 3;
            if (code < 0x800 || (code >= 0xd800 && code < 0xe000))
                return nullptr;
        } else {
            return nullptr;
        }
        const char *mapped = from + i;
        qsizetype mappedSize = length;
        i += length;
        if (table) {
            const CaseBlock *block =
                (*table)[code >> CaseBlock::Bits].load(std::memory_order_acquire);
            const unsigned index = code & (CaseBlock::Size - 1);
            if (!block || (block->fallback >> index & 1))
                return nullptr;
            mapped = block->bytes.data() + block->offsets[index];
            mappedSize = block->offsets[index + 1] - block->offsets[index];
        }
        if (limit - to < mappedSize)
            return nullptr;
        to = copyBytes(mapped, mappedSize, to);
    }
    return to;
}

// Writes the entry of a word outside ASCII at linkWord, after the anchor's start, from its bytes
// through the case memo. The entry has the room of the word's bytes twice, as a word of ASCII
// case takes; returns its end, or null when the word needs the locale or more room.
QUENVAR_INLINE_IN_CLONES char *writeMemoCaseEntry(const Utf8Anchor &anchor, const char *word,
                                                  qsizetype size, char *linkWord)
{
    const char *const limit = linkWord + 2 * size;
    char *const linkEnd = writeInMemoCase(word, size, anchor.strip, anchor.linkTable,
                                          anchor.linkFirst, linkWord, limit);
    if (!linkEnd)
        return nullptr;
    char *const visible = copyBytes(anchor.middle, linkEnd);
    char *const visibleEnd =
        writeInMemoCase(word, size, anchor.strip, anchor.wordTable, anchor.wordFirst, visible,
                        limit + anchor.middle.size());
    if (!visibleEnd)
        return nullptr;
    return copyBytes(anchor.end, visibleEnd);
}

// The longest word whose lone line breaks writeUtf8Entries turns into CR LF itself.
constexpr qsizetype CrLfWordMax = 256;

// Copies the word to to with each lone CR or LF as CR LF; returns the copy's size.
QUENVAR_INLINE_IN_CLONES qsizetype copyWithCrLf(const char *word, qsizetype size, char *to)
{
    char *out = to;
    for (qsizetype i = 0; i < size; ++i) {
        const char c = word[i];
        if ((c == '\n' && (i == 0 || word[i - 1] != '\r'))
            || (c == '\r' && (i + 1 == size || word[i + 1] != '\n'))) {
            *out++ = '\r';
            *out++ = '\n';
        } else {
            *out++ = c;
        }
    }
    return out - to;
}

// What writeUtf8Entries may write past the room of the entries it writes: texts and short words
// are moved in whole sixteens.
constexpr qsizetype EntrySlack = 64;

// Copies text, followed by bytes that may be read up to the next whole sixteen, in whole
// sixteens; returns the end of the copy. Up to 15 bytes after it are written over.
QUENVAR_INLINE_IN_CLONES char *copyPadded(QByteArrayView text, char *to)
{
#if QT_COMPILER_USES(sse2)
    for (qsizetype i = 0; i < text.size(); i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + i)));
    }
    return to + text.size();
#else
    return copyBytes(text, to);
#endif
}

#if QT_COMPILER_USES(sse2)
// The first size bytes of block (all of them from 16 on), the others zero: a zero byte is none of
// those ByteFinds looks for.
QUENVAR_INLINE_IN_CLONES __m128i firstBytes(__m128i block, qsizetype size)
{
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const char kept = static_cast<char>(qBound(qsizetype(0), size, qsizetype(16)));
    return _mm_and_si128(block, _mm_cmpgt_epi8(_mm_set1_epi8(kept), index));
}
#endif

#if QT_COMPILER_USES(sse2)
// holdsLoneLineBreak for a word of size bytes, at most 32, moved as head and tail.
QUENVAR_INLINE_IN_CLONES bool holdsLoneLineBreak(__m128i head, __m128i tail, qsizetype size)
{
    const auto where = [&](char c) {
        const __m128i wanted = _mm_set1_epi8(c);
        return quint32(quint16(_mm_movemask_epi8(_mm_cmpeq_epi8(head, wanted))))
               | quint32(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, wanted))) << 16;
    };
    const quint32 inWord = size == 32 ? ~quint32(0) : (quint32(1) << size) - 1;
    const quint32 cr = where('\r') & inWord;
    const quint32 lf = where('\n') & inWord;
    return ((lf & ~(cr << 1)) | (cr & ~(lf >> 1))) != 0;
}
#endif

// Writes the entries of the words at to and moves to past them. to has room for the anchor's fixed
// text and four times the bytes of each word (a word's line breaks may double as CR LF, and its
// entry holds it twice), and EntrySlack bytes more. The anchor's texts are padded as copyPadded
// reads them. Returns how many words were done: it stops before a word its bytes cannot give the
// entry of.
QUENVAR_VEX_CLONES qsizetype writeUtf8Entries(const Utf8Anchor &anchor, const char *text,
                                              const ByteRange *ranges, qsizetype count, char *&to)
{
    char *out = to;
    // The bytes up to the last word's end may be read: a short word before it is moved in two
    // sixteens, whatever its length, and costs no branch on it.
    const char *const readable = count > 0 ? text + ranges[count - 1].end : text;
    // Prose cut at blanks holds a line break in every line's last word: such words are written
    // here, not word by word through the caller.
    char crLfWord[2 * CrLfWordMax];
    for (qsizetype i = 0; i < count; ++i) {
        const char *word = text + ranges[i].start;
        qsizetype size = ranges[i].end - ranges[i].start;
        char *const linkWord = copyPadded(anchor.start, out);
        unsigned found;
#if QT_COMPILER_USES(sse2)
        __m128i head = _mm_setzero_si128();
        __m128i tail = _mm_setzero_si128();
        bool moved = size <= 32 && readable - word >= 32;
        if (moved) {
            head = _mm_loadu_si128(reinterpret_cast<const __m128i *>(word));
            tail = _mm_loadu_si128(reinterpret_cast<const __m128i *>(word + 16));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(linkWord), head);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(linkWord + 16), tail);
            ByteFinds finds;
            finds.add(firstBytes(head, size));
            finds.add(firstBytes(tail, size - 16));
            found = finds.bits();
        } else
#endif
        {
            found = copyFindingBytes(word, size, linkWord);
        }
        if ((found & HoldsLineBreak)
#if QT_COMPILER_USES(sse2)
            && (moved ? holdsLoneLineBreak(head, tail, size) : holdsLoneLineBreak(word, size))
#else
            && holdsLoneLineBreak(word, size)
#endif
        ) {
            if (size > CrLfWordMax) {
                to = out;
                return i;
            }
            size = copyWithCrLf(word, size, crLfWord);
            word = crLfWord;
            found = copyFindingBytes(word, size, linkWord);
#if QT_COMPILER_USES(sse2)
            moved = false;
#endif
        }
        if (anchor.asciiCase && (found & HoldsNonAscii)) {
            // Not empty without the nine characters: it holds a character outside ASCII.
            char *const last =
                anchor.memo ? writeMemoCaseEntry(anchor, word, size, linkWord) : nullptr;
            if (!last) {
                to = out;
                return i;
            }
            out = last;
            continue;
        }
        qsizetype wordSize = size;
        if (anchor.strip && (found & HoldsStripped)) {
            wordSize = std::remove_if(linkWord, linkWord + size,
                                      [](char c) {
                                          return static_cast<uchar>(c) < 0x80
                                                 && StrippedChars[static_cast<uchar>(c)];
                                      })
                       - linkWord;
        }
        if (anchor.skipEmpty && wordSize == 0)
            continue;
#if QT_COMPILER_USES(sse2)
        if (moved && wordSize == size) {
            // The link and the visible word from the word's two sixteens, each in its case.
            if (anchor.asciiCase) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(linkWord),
                                 inAsciiCase(head, anchor.linkFirst));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(linkWord + 16),
                                 inAsciiCase(tail, anchor.linkFirst));
                head = inAsciiCase(head, anchor.wordFirst);
                tail = inAsciiCase(tail, anchor.wordFirst);
            }
            char *const visible = copyPadded(anchor.middle, linkWord + size);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(visible), head);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(visible + 16), tail);
            out = copyPadded(anchor.end, visible + size);
            continue;
        }
#endif
        char *const visible = copyPadded(anchor.middle, linkWord + wordSize);
        if (anchor.asciiCase) {
            copyBytesInAsciiCase(linkWord, visible, wordSize, anchor.wordCase);
            copyBytesInAsciiCase(linkWord, linkWord, wordSize, anchor.linkCase);
        } else {
            copyBytes(linkWord, wordSize, visible);
        }
        out = copyPadded(anchor.end, visible + wordSize);
    }
    to = out;
    return count;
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

namespace {

// text with its ASCII letters in the case choice's case, and nothing else changed.
QString inAsciiCase(QString text, CaseChoice choice)
{
    for (QChar &c : text) {
        if (choice == CaseChoice::Upper && c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
        else if (choice == CaseChoice::Lower && c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return text;
}

} // namespace

MakeEntry::MakeEntry(const PageSettings &settings, const QLocale &locale)
    : m_settings(settings)
    , m_locale(locale)
    , m_keptCase(settings.LinkCase == CaseChoice::Keep && settings.WordCase == CaseChoice::Keep)
    , m_onePlaceholder(true)
    , m_entryEnd(ListEntryEnd.toString())
{
    if (m_settings.UsePattern) {
        m_patternParts = m_settings.Pattern.split(Href);
        // The usual pattern holds the link once: its text goes around the anchor as it is written.
        m_onePlaceholder = m_patternParts.size() == 2;
        m_entryHead = m_onePlaceholder ? m_patternParts[0] : QString();
        m_entryEnd = AnchorEnd.toString();
        if (m_onePlaceholder)
            m_entryEnd += m_patternParts[1] + LineEnd;
    }

    m_linkStart = u'"' + m_settings.LinkPath;
    m_linkEnd = u'.' + m_settings.FileType + u'"';
    if (!m_settings.Target.isEmpty())
        m_tagEnd = QStringLiteral(" target=\"") + m_settings.Target + u'"';
    m_tagEnd += u'>';

    static const QString letters =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const auto mapsAsciiAsAscii = [this](CaseChoice choice) {
        return convertCase(letters, choice) == inAsciiCase(letters, choice);
    };
    m_asciiMapping =
        mapsAsciiAsAscii(m_settings.WordCase)
        && (m_settings.LinkCase == CaseChoice::Keep
            || (mapsAsciiAsAscii(m_settings.LinkCase) && isAsciiText(m_linkStart + m_linkEnd)));
    m_anchorStart =
        m_entryHead + QStringLiteral("<a href=") + inAsciiCase(m_linkStart, m_settings.LinkCase);
    m_anchorMiddle = inAsciiCase(m_linkEnd, m_settings.LinkCase) + m_tagEnd;

    // Words are written from bytes only with the text around them as one encoding gives it: a
    // lone surrogate in the settings is left to the page's encoder.
    const bool validSettings = QStringView(m_settings.LinkPath).isValidUtf16()
                               && QStringView(m_settings.FileType).isValidUtf16()
                               && QStringView(m_settings.Target).isValidUtf16()
                               && QStringView(m_settings.Pattern).isValidUtf16();
    m_utf8Way = !validSettings || !m_onePlaceholder ? Utf8Way::Decoded
                : m_keptCase                        ? Utf8Way::Kept
                : m_asciiMapping                    ? Utf8Way::AsciiCase
                                                    : Utf8Way::Decoded;
    m_utf8AnchorStart = m_anchorStart.toUtf8() + QByteArray(Padding, '\0');
    m_utf8AnchorMiddle = m_anchorMiddle.toUtf8() + QByteArray(Padding, '\0');
    m_utf8EntryEnd = m_entryEnd.toUtf8() + QByteArray(Padding, '\0');

    // These languages' case mappings look at a letter's neighbours (the dotted and dotless i,
    // the Lithuanian dot above, Greek accents in capitals): a character's mapping alone does not
    // give the word's. Elsewhere only the capital sigma does, which the memo leaves to the locale.
    const QLocale::Language language = m_locale.language();
    const bool contextual = language == QLocale::Turkish || language == QLocale::Azerbaijani
                            || language == QLocale::Lithuanian || language == QLocale::Greek;
    if (m_utf8Way == Utf8Way::AsciiCase && !contextual)
        m_caseMemo = std::make_shared<CaseMemo>(m_locale);
}

CaseMemo::CaseMemo(const QLocale &locale)
    : m_locale(locale)
{
    for (Table *table : {&m_upper, &m_lower}) {
        for (std::atomic<const CaseBlock *> &block : *table)
            block.store(nullptr, std::memory_order_relaxed);
    }
}

namespace {

// Stands in the memo for a block the locale's mapping cannot be split into characters of.
const CaseBlock UnusableBlock{~quint64(0), {}, {}};

} // namespace

CaseMemo::~CaseMemo()
{
    for (Table *table : {&m_upper, &m_lower}) {
        for (std::atomic<const CaseBlock *> &block : *table) {
            const CaseBlock *const filled = block.load(std::memory_order_relaxed);
            if (filled != &UnusableBlock)
                delete filled;
        }
    }
}

const CaseMemo::Table *CaseMemo::table(CaseChoice choice) const
{
    switch (choice) {
    case CaseChoice::Upper:
        return &m_upper;
    case CaseChoice::Lower:
        return &m_lower;
    case CaseChoice::Keep:
        break;
    }
    return nullptr;
}

const CaseBlock *CaseMemo::mapBlock(int block, CaseChoice choice) const
{
    const char32_t first = char32_t(block) << CaseBlock::Bits;
    // ASCII is mapped as ASCII, and surrogates are no characters.
    if (first < 0x80 || (first >= 0xd800 && first < 0xe000))
        return &UnusableBlock;
    // The block's characters apart, one call to the locale for all: no case mapping touches a
    // line feed, nor reaches across one but the sigma's.
    QString chars;
    chars.reserve(2 * CaseBlock::Size);
    for (int k = 0; k < CaseBlock::Size; ++k) {
        if (k > 0)
            chars += u'\n';
        chars += QChar(char16_t(first + k));
    }
    const QString mapped =
        choice == CaseChoice::Upper ? m_locale.toUpper(chars) : m_locale.toLower(chars);
    const QList<QStringView> pieces = QStringView(mapped).split(u'\n');
    if (pieces.size() != CaseBlock::Size)
        return &UnusableBlock;
    auto result = std::make_unique<CaseBlock>();
    quint16 at = 0;
    for (int k = 0; k < CaseBlock::Size; ++k) {
        result->offsets[k] = at;
        const QByteArray bytes = pieces[k].toUtf8();
        if (!pieces[k].isValidUtf16() || bytes.size() > CaseBlock::MaxMappedBytes) {
            result->fallback |= quint64(1) << k;
            continue;
        }
        std::memcpy(result->bytes.data() + at, bytes.constData(), bytes.size());
        at += quint16(bytes.size());
    }
    result->offsets[CaseBlock::Size] = at;
    // The capital sigma lowers to the final or the other small sigma by its neighbours.
    constexpr char32_t CapitalSigma = 0x3a3;
    if (choice == CaseChoice::Lower && CapitalSigma >> CaseBlock::Bits == char32_t(block))
        result->fallback |= quint64(1) << (CapitalSigma & (CaseBlock::Size - 1));
    return result.release();
}

bool CaseMemo::fill(QByteArrayView word, CaseChoice linkCase, CaseChoice wordCase)
{
    bool filled = false;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(word);
    for (QChar c : text) {
        if (c.unicode() < 0x80 || c.isSurrogate())
            continue;
        const int block = c.unicode() >> CaseBlock::Bits;
        for (CaseChoice choice : {linkCase, wordCase}) {
            const Table *const blocks = table(choice);
            if (!blocks || (*blocks)[block].load(std::memory_order_acquire))
                continue;
            // Another thread may map the same block meanwhile: the first one published stays.
            const CaseBlock *const mapped = mapBlock(block, choice);
            const CaseBlock *expected = nullptr;
            Table &target = choice == CaseChoice::Upper ? m_upper : m_lower;
            if (!target[block].compare_exchange_strong(expected, mapped, std::memory_order_acq_rel,
                                                       std::memory_order_acquire)
                && mapped != &UnusableBlock) {
                delete mapped;
            }
            filled = true;
        }
    }
    return filled;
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

bool MakeEntry::appendAnchor(QStringView item, QString &out) const
{
    if (!m_keptCase && !m_asciiMapping)
        return appendMappedAnchor(item, out);
    // The link's word and the visible word are the same text, or differ in ASCII case only: it is
    // filtered straight into the link and copied from there, with no string of its own. Room is
    // made for the item as it is; when characters were removed, the entry is cut to its length.
    const qsizetype start = out.size();
    out.resize(start + m_anchorStart.size() + m_anchorMiddle.size() + 2 * item.size()
               + m_entryEnd.size());
    QChar *const to = out.data() + start;
    const bool strip = m_settings.StripChars;
    qsizetype wordSize = 0;
    const QChar *const last =
        m_keptCase
            ? writeKeptAnchor(to, m_anchorStart, item, strip, m_anchorMiddle, m_entryEnd, wordSize)
            : writeAsciiCaseAnchor(to, m_anchorStart, item, strip, m_anchorMiddle, m_entryEnd,
                                   m_settings.LinkCase, m_settings.WordCase, wordSize);
    if (!last) {
        out.truncate(start);
        return appendMappedAnchor(item, out);
    }
    if (m_settings.SkipEmpty && wordSize == 0) {
        out.truncate(start);
        return false;
    }
    if (wordSize < item.size())
        out.truncate(last - out.constData());
    return true;
}

bool MakeEntry::appendMappedAnchor(QStringView item, QString &out) const
{
    // Removing characters from the word or from the link gives the same text: filter once.
    const QString base = m_settings.StripChars ? stripFileNameChars(item) : item.toString();
    const QString word = convertCase(base, m_settings.WordCase);
    if (m_settings.SkipEmpty && word.isEmpty())
        return false;
    // The case of the link covers the path and the file type too, as one string: a letter's case
    // may depend on its neighbours (the Greek final sigma).
    QString link;
    appendParts(link, {m_linkStart, base, m_linkEnd});
    appendParts(out, {m_entryHead, u"<a href=", convertCase(link, m_settings.LinkCase), m_tagEnd,
                      word, m_entryEnd});
    return true;
}

bool MakeEntry::appendPatternEntry(QStringView item, QString &out) const
{
    const qsizetype start = out.size();
    out.append(m_patternParts.front());
    const qsizetype anchorAt = out.size();
    if (!appendAnchor(item, out)) {
        out.truncate(start);
        return false;
    }
    if (m_patternParts.size() == 1) {
        out.truncate(anchorAt);
        out.append(LineEnd);
        return true;
    }
    // The anchor again for every further placeholder, copied from the first within out.
    const qsizetype anchorSize = out.size() - anchorAt;
    qsizetype at = out.size();
    qsizetype size = at + LineEnd.size() + (m_patternParts.size() - 2) * anchorSize;
    for (qsizetype i = 1; i < m_patternParts.size(); ++i)
        size += m_patternParts[i].size();
    out.resize(size);
    QChar *const data = out.data();
    for (qsizetype i = 1; i < m_patternParts.size(); ++i) {
        if (i > 1)
            at = std::copy_n(data + anchorAt, anchorSize, data + at) - data;
        at = std::copy(m_patternParts[i].begin(), m_patternParts[i].end(), data + at) - data;
    }
    data[at] = u'\r';
    data[at + 1] = u'\n';
    return true;
}

bool MakeEntry::appendEntry(QStringView item, QString &out) const
{
    if (!m_onePlaceholder)
        return appendPatternEntry(item, out);
    return appendAnchor(item, out);
}

void MakeEntry::appendDecodedEntry(QByteArrayView word, QByteArray &out, QString &scratch) const
{
    // A byte-order mark inside the text is a character of the word.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                       | QStringConverter::Flag::ConvertInitialBom);
    const QString item = withCrLfLineBreaks(decoder.decode(word));
    scratch.resize(0);
    if (!appendEntry(item, scratch))
        return;
    QStringEncoder encoder(QStringConverter::Utf8);
    const qsizetype at = out.size();
    out.resize(at + encoder.requiredSpace(scratch.size()));
    const char *const end = encoder.appendToBuffer(out.data() + at, scratch);
    out.truncate(end - out.constData());
}

namespace {

// Appends the entry of word with each of its line breaks as CR LF, written from bytes; false,
// appending nothing, where its bytes cannot give it.
bool appendCrLfWordEntry(const Utf8Anchor &anchor, CaseMemo *memo, QByteArrayView word,
                         QByteArray &out)
{
    // Kept by each composing thread, so that such words cost no allocation.
    thread_local QByteArray crLf;
    crLf.resize(2 * word.size());
    crLf.truncate(copyWithCrLf(word.data(), word.size(), crLf.data()));
    const ByteRange whole{0, crLf.size()};
    const qsizetype at = out.size();
    for (int attempt = 0; attempt < 2; ++attempt) {
        out.resize(at + anchor.start.size() + anchor.middle.size() + anchor.end.size()
                   + 4 * crLf.size() + EntrySlack);
        char *end = out.data() + at;
        const bool written = writeUtf8Entries(anchor, crLf.constData(), &whole, 1, end) == 1;
        out.truncate(end - out.constData());
        if (written)
            return true;
        // Its case may only need the memo's block.
        if (attempt > 0 || !memo || !memo->fill(crLf, anchor.linkCase, anchor.wordCase))
            break;
    }
    out.truncate(at);
    return false;
}

} // namespace

void MakeEntry::appendEntriesUtf8(const char *text, const ByteRange *ranges, qsizetype count,
                                  QByteArray &out, QString &scratch) const
{
    CaseMemo *const memo = m_caseMemo.get();
    const Utf8Anchor anchor{QByteArrayView(m_utf8AnchorStart).chopped(Padding),
                            QByteArrayView(m_utf8AnchorMiddle).chopped(Padding),
                            QByteArrayView(m_utf8EntryEnd).chopped(Padding),
                            m_settings.StripChars,
                            m_settings.SkipEmpty,
                            m_utf8Way == Utf8Way::AsciiCase,
                            m_settings.LinkCase,
                            m_settings.WordCase,
                            memo,
                            memo ? memo->table(m_settings.LinkCase) : nullptr,
                            memo ? memo->table(m_settings.WordCase) : nullptr,
                            firstChangedLetter(m_settings.LinkCase),
                            firstChangedLetter(m_settings.WordCase)};
    const qsizetype fixed = anchor.start.size() + anchor.middle.size() + anchor.end.size();
    const auto roomFor = [&](qsizetype i) { return fixed + 4 * (ranges[i].end - ranges[i].start); };
    qsizetype room = 0;
    if (m_utf8Way != Utf8Way::Decoded) {
        for (qsizetype i = 0; i < count; ++i)
            room += roomFor(i);
    }
    for (qsizetype i = 0; i < count;) {
        if (m_utf8Way != Utf8Way::Decoded) {
            // Room for every entry left; cut to what was written.
            const qsizetype at = out.size();
            out.resize(at + room + EntrySlack);
            char *to = out.data() + at;
            const qsizetype done = writeUtf8Entries(anchor, text, ranges + i, count - i, to);
            out.truncate(to - out.constData());
            if (done == count - i)
                return;
            for (const qsizetype end = i + done; i < end; ++i)
                room -= roomFor(i);
            // A character whose case is not in the memo yet: map its block, try the word again.
            const QByteArrayView stopped(text + ranges[i].start, ranges[i].end - ranges[i].start);
            if (memo && memo->fill(stopped, m_settings.LinkCase, m_settings.WordCase))
                continue;
            room -= roomFor(i);
            // A long word holding a line break: CR LF in its entry, as in the decoded text.
            if (holdsLoneLineBreak(stopped.data(), stopped.size())
                && appendCrLfWordEntry(anchor, memo, stopped, out)) {
                ++i;
                continue;
            }
            appendDecodedEntry(stopped, out, scratch);
        } else {
            appendDecodedEntry(
                QByteArrayView(text + ranges[i].start, ranges[i].end - ranges[i].start), out,
                scratch);
        }
        ++i;
    }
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
