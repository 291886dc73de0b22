#include "wordsource.h"

#include "avxtransitionclones.h"
#include "systemtext.h"

namespace Quenvar {

namespace {

constexpr QByteArrayView ByteOrderMark = "\xEF\xBB\xBF";

QUENVAR_VEX_CLONES bool isAsciiChars(const char16_t *data, qsizetype size)
{
    // Or-ing so many characters at a step lets the compiler vectorise; the early exit is per step.
    constexpr qsizetype Step = 4096;
    for (qsizetype start = 0; start < size; start += Step) {
        const qsizetype end = qMin(size, start + Step);
        char16_t bits = 0;
        for (qsizetype i = start; i < end; ++i)
            bits |= data[i];
        if (bits >= 0x80)
            return false;
    }
    return true;
}

// Whether the decoded text of valid bytes is all ASCII. ASCII bytes are ASCII text in every
// system encoding; other bytes are decoded until a piece shows a character outside ASCII (they
// may be only a byte-order mark, which is not text).
bool decodesToAscii(QByteArrayView bytes)
{
    // In UTF-8 only the leading byte-order mark is outside ASCII and not text: nothing to decode.
    if (systemEncodingIsUtf8() && bytes.startsWith(ByteOrderMark))
        bytes = bytes.sliced(ByteOrderMark.size());
    if (firstNonAsciiByte(bytes) == bytes.size())
        return true;
    if (systemEncodingIsUtf8())
        return false;
    bool ascii = true;
    decodeTextPieces(bytes, [&ascii](QStringView piece) {
        ascii = isAsciiText(piece);
        return ascii;
    });
    return ascii;
}

} // namespace

bool isAsciiText(QStringView text)
{
    return isAsciiChars(text.utf16(), text.size());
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

EncodedTextWordSource::EncodedTextWordSource(QByteArrayView bytes, QStringView divider)
    : m_bytes(bytes)
    , m_divider(divider.toString())
    , m_valid(isSystemText(bytes))
    // Items are pieces of the text and of the divider.
    , m_ascii(m_valid && isAsciiText(divider) && decodesToAscii(bytes))
{
    if (systemEncodingIsUtf8() && divider.isValidUtf16()) {
        const QByteArray utf8 = divider.toUtf8();
        if (isUtf8ScanDivider(utf8))
            m_utf8Divider = utf8;
    }
}

EncodedTextWordSource::EncodedTextWordSource(const EncodedTextWordSource &source, qsizetype from,
                                             qsizetype to)
    : m_bytes(source.m_bytes.sliced(from, to - from))
    , m_divider(source.m_divider)
    , m_utf8Divider(source.m_utf8Divider)
    , m_valid(source.m_valid)
    // A part of an ASCII text is ASCII; a part of another text need not be.
    , m_ascii(source.m_ascii || decodesToAscii(m_bytes))
    , m_endsText(to == source.m_bytes.size())
    , m_startsText(from == 0)
{}

std::optional<Utf8WordText> EncodedTextWordSource::utf8Text() const
{
    if (!m_valid || m_utf8Divider.isEmpty())
        return std::nullopt;
    return Utf8WordText{m_bytes, m_utf8Divider, m_startsText, m_endsText};
}

std::vector<EncodedTextWordSource> EncodedTextWordSource::parts(qsizetype size) const
{
    if (!m_valid || !m_endsText)
        return {*this};
    const qsizetype least = qMax<qsizetype>(1, size); // no empty part
    std::vector<EncodedTextWordSource> parts;
    qsizetype from = 0;
    const auto cutAt = [&](qsizetype to) {
        parts.push_back(EncodedTextWordSource(*this, from, to));
        from = to;
    };
    if (m_divider == u"\r\n") {
        // After a line break the scan has just matched the divider CR LF and holds nothing: the
        // words of a part end with it, and the next part starts afresh. Every line break is one
        // CR LF in the decoded text, so no match reaches from one part into the next.
        for (qsizetype to; (to = textBoundaryAfter(m_bytes, from + least)) < m_bytes.size();)
            cutAt(to);
    } else if (!m_utf8Divider.isEmpty() && cannotOverlapItself(m_utf8Divider)) {
        // Every occurrence of such a divider (without line breaks) in the UTF-8 bytes is a match
        // of the scan, which holds nothing after it. The next part must not start with what its
        // decoder would take for a byte-order mark; the one that starts the text is no match.
        const QByteArrayView divider = m_utf8Divider;
        const qsizetype textStart = m_bytes.startsWith(ByteOrderMark) ? ByteOrderMark.size() : 0;
        qsizetype searchFrom = qMax(textStart, least - divider.size());
        for (;;) {
            const qsizetype match = m_bytes.indexOf(divider, searchFrom);
            const qsizetype to = match + divider.size();
            if (match < 0 || to >= m_bytes.size())
                break;
            if (m_bytes.sliced(to).startsWith(ByteOrderMark)) {
                searchFrom = match + 1;
                continue;
            }
            cutAt(to);
            searchFrom = qMax(to, to + least - divider.size());
        }
    }
    if (parts.empty())
        return {*this};
    cutAt(m_bytes.size());
    return parts;
}

void EncodedTextWordSource::forEachWord(const Visitor &visit) const
{
    if (!m_valid)
        return;
    WordScanner scanner(m_divider);
    bool going = true;
    decodeTextPieces(m_bytes, [&](QStringView piece) {
        going = scanner.feed(piece, visit);
        return going;
    });
    if (going && m_endsText)
        scanner.finish({}, visit);
}

} // namespace Quenvar
