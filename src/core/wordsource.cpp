#include "wordsource.h"

#include "systemtext.h"

namespace Quenvar {

bool isAsciiText(QStringView text)
{
    // Or-ing whole blocks lets the compiler vectorise; the early exit is per block.
    constexpr qsizetype Block = 4096;
    const char16_t *data = text.utf16();
    for (qsizetype start = 0; start < text.size(); start += Block) {
        const qsizetype end = qMin(text.size(), start + Block);
        char16_t bits = 0;
        for (qsizetype i = start; i < end; ++i)
            bits |= data[i];
        if (bits >= 0x80)
            return false;
    }
    return true;
}

void WordListSource::forEachWord(const Visitor &visit) const
{
    for (const QString &word : m_words) {
        if (!visit(word))
            return;
    }
}

bool WordListSource::isAscii() const
{
    return std::all_of(m_words.begin(), m_words.end(),
                       [](const QString &word) { return isAsciiText(word); });
}

void TextWordSource::forEachWord(const Visitor &visit) const
{
    ScanWords(m_text, m_divider, m_choice, visit);
}

bool TextWordSource::isAscii() const
{
    // Items are pieces of the text and of the divider.
    return isAsciiText(m_text) && isAsciiText(m_divider);
}

EncodedTextWordSource::EncodedTextWordSource(QByteArrayView bytes, QStringView divider,
                                             DividerChoice choice)
    : m_bytes(bytes)
    , m_divider(divider)
    , m_choice(choice)
{
    // Items are pieces of the text and of the divider.
    bool ascii = isAsciiText(divider);
    m_valid = decodeTextBoxPieces(bytes, [&ascii](QStringView piece) {
        ascii = ascii && isAsciiText(piece);
        return true;
    });
    m_ascii = ascii;
}

void EncodedTextWordSource::forEachWord(const Visitor &visit) const
{
    if (!m_valid)
        return;
    WordScanner scanner(m_divider, m_choice);
    bool going = true;
    decodeTextBoxPieces(m_bytes, [&](QStringView piece) {
        going = scanner.feed(piece, visit);
        return going;
    });
    if (going)
        scanner.finish({}, visit);
}

} // namespace Quenvar
