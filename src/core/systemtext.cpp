#include "systemtext.h"

#include "avxtransitionclones.h"
#include "utf8check.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <thread>

namespace Quenvar {

bool systemEncodingIsUtf8()
{
    static const bool utf8 = [] {
        QStringEncoder encoder(QStringConverter::System);
        return QByteArray(encoder.encode(u"\u00e4")) == QByteArrayView("\xC3\xA4");
    }();
    return utf8;
}

QStringConverter::Encoding systemTextEncoding()
{
    return systemEncodingIsUtf8() ? QStringConverter::Utf8 : QStringConverter::System;
}

bool decodeSystemText(QByteArrayView bytes, QString &text)
{
    // Stateless: without it a sequence cut off at the very end is dropped without an error.
    QStringDecoder decoder(systemTextEncoding(), QStringConverter::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    text = std::move(decoded);
    return true;
}

namespace {

// From this size on, UTF-8 is checked on two threads: far larger than the cost of starting one.
constexpr qsizetype ParallelCheckBytes = 1024 * 1024;

// Bytes decoded at a time: small enough that the buffers are reused, not mapped afresh, per piece.
constexpr qsizetype PieceBytes = 32 * 1024;

// Whether the text may be divided before bytes[at]: after a line break, but not inside CR LF, and
// before an ASCII byte. In the system encodings (UTF-8 and the ANSI code pages) CR and LF bytes are
// never part of another character, so what follows decodes alone as it would in the whole text;
// and an ASCII character cannot be read as the byte-order mark that the decoder drops from the
// start.
bool isTextBoundary(QByteArrayView bytes, qsizetype at)
{
    const char before = bytes[at - 1];
    const char next = bytes[at];
    return (before == '\n' || (before == '\r' && next != '\n')) && static_cast<uchar>(next) < 0x80;
}

// Where the piece from start ends: at the last boundary within PieceBytes, else at the first one
// after (a longer line), else at the end.
qsizetype pieceEnd(QByteArrayView bytes, qsizetype start)
{
    const qsizetype limit = start + PieceBytes;
    if (limit >= bytes.size())
        return bytes.size();
    for (qsizetype at = limit; at > start; --at) {
        if (isTextBoundary(bytes, at))
            return at;
    }
    return textBoundaryAfter(bytes, limit + 1);
}

} // namespace

qsizetype textBoundaryAfter(QByteArrayView bytes, qsizetype at)
{
    for (at = qMax<qsizetype>(1, at); at < bytes.size(); ++at) {
        if (isTextBoundary(bytes, at))
            return at;
    }
    return bytes.size();
}

bool decodeTextPieces(QByteArrayView bytes, const std::function<bool(QStringView)> &visit)
{
    QStringDecoder decoder(systemTextEncoding(), QStringConverter::Flag::Stateless);
    QString piece;
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = pieceEnd(bytes, start);
        const QByteArrayView input = bytes.sliced(start, end - start);
        piece.resize(decoder.requiredSpace(input.size()));
        const QChar *last = decoder.appendToBuffer(piece.data(), input);
        if (decoder.hasError())
            return false;
        piece.truncate(last - piece.constData());
        piece = withCrLfLineBreaks(std::move(piece));
        if (!visit(piece))
            break;
        start = end;
    }
    return true;
}

bool isSystemText(QByteArrayView bytes)
{
    if (systemEncodingIsUtf8()) {
        // A large input is checked before any of its page is written, with nothing else to do
        // meanwhile: its halves are checked on two threads. A middle before an ASCII byte, which
        // is never inside a sequence, leaves each half valid exactly where the whole is.
        qsizetype middle = bytes.size() / 2;
        while (middle < bytes.size() && static_cast<uchar>(bytes[middle]) >= 0x80)
            ++middle;
        if (bytes.size() < ParallelCheckBytes || middle == bytes.size()
            || std::thread::hardware_concurrency() < 2)
            return isValidUtf8(bytes);
        bool secondValid = false;
        std::thread second([&] { secondValid = isValidUtf8(bytes.sliced(middle)); });
        const bool firstValid = isValidUtf8(bytes.first(middle));
        second.join();
        return firstValid && secondValid;
    }
    return decodeTextPieces(bytes, [](QStringView) { return true; });
}

QUENVAR_VEX_CLONES bool hasOnlyCrLfBreaks(QStringView text)
{
    const char16_t *data = text.utf16();
    const qsizetype size = text.size();
    if (size == 0)
        return true;
    if (data[0] == u'\n' || data[size - 1] == u'\r')
        return false;
    // Every CR is followed by an LF and every LF follows a CR. Comparing each pair of neighbours,
    // so many at a step, lets the compiler vectorise: lines are too short to search break by break.
    constexpr qsizetype Step = 4096;
    for (qsizetype start = 0; start + 1 < size; start += Step) {
        const qsizetype end = qMin(size - 1, start + Step);
        unsigned mismatch = 0; // not bool, which the compiler does not vectorise
        for (qsizetype i = start; i < end; ++i)
            mismatch |= unsigned(data[i] == u'\r') ^ unsigned(data[i + 1] == u'\n');
        if (mismatch)
            return false;
    }
    return true;
}

QString withCrLfLineBreaks(QString text)
{
    if (hasOnlyCrLfBreaks(text))
        return text;
    QString result;
    result.reserve(text.size() + text.size() / 8);
    const qsizetype size = text.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        result.append(QStringView(text).sliced(runStart, i - runStart));
        result.append(u"\r\n");
        if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
            ++i;
        runStart = i + 1;
    }
    result.append(QStringView(text).sliced(runStart));
    return result;
}

} // namespace Quenvar
