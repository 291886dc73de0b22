/*
 * Turns command-line bytes into text and back without loss. On Unix each argument is decoded as
 * UTF-8 by hand. A byte that does not begin a whole, valid sequence becomes a lone surrogate from
 * U+DC80 to U+DCFF that holds it. argumentBytes undoes this: it encodes runs of plain text locally
 * and gives each kept byte back as itself. answerCommandLine prints through argumentBytes, so
 * those bytes reach the terminal unchanged.
 */
#include "programarguments.h"
#include "quenvarversion.h"

#include <QCoreApplication>

#include <cstdio>

namespace Quenvar {

namespace {

// Only bytes 0x80 to 0xFF are ever kept, since every byte below 0x80 decodes as itself: 0x80 maps
// to FirstKeptByte and 0xFF to LastKeptByte.
constexpr char16_t FirstKeptByte = 0xDC80;
constexpr char16_t LastKeptByte = 0xDCFF;

// Where the text at bytes[at] is a whole UTF-8 sequence, its length and code point.
int utf8Sequence(QByteArrayView bytes, qsizetype at, char32_t &codePoint)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes[i]); };
    const uchar lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // A continuation byte (0x80 to 0xBF) or a lead of 0xF8 or above gives length 0, so that byte
    // is kept.
    const int length = (lead & 0xE0) == 0xC0   ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
    if (length == 0 || at + length > bytes.size())
        return 0;
    // Keeps the lead's payload bits: for length 2, 0x7F >> 2 is 0x1F, the five bits of 110xxxxx.
    char32_t value = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(at + i) & 0x3F);
    }
    constexpr char32_t shortest[5] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values beyond U+10FFFF and encoded
    // surrogates, so valid input never yields a kept-byte unit.
    if (value < shortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    codePoint = value;
    return length;
}

QString decodedArgument(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        const int length = utf8Sequence(bytes, at, codePoint);
        if (length == 0) {
            // Only the failing byte is kept and decoding resumes at the next one. For example,
            // 0xFF gives 0xDC80 - 0x80 + 0xFF = 0xDCFF.
            text.append(QChar(char16_t(FirstKeptByte - 0x80 + uchar(bytes[at]))));
            ++at;
            continue;
        }
        // Appended by hand: Qt's decoders drop a byte-order mark.
        if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        at += length;
    }
    return text;
}

bool isKeptByte(QStringView text, qsizetype at)
{
    const char16_t unit = text[at].unicode();
    // A unit right after a high surrogate is the second half of a pair, not a kept byte.
    return unit >= FirstKeptByte && unit <= LastKeptByte
           && (at == 0 || !text[at - 1].isHighSurrogate());
}

} // namespace

QStringList programArguments(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    // Qt reads the wide command line there, which holds every name as given.
    Q_UNUSED(argv);
    if (QCoreApplication::instance())
        return QCoreApplication::arguments();
    int count = argc;
    // Builds a temporary application so that arguments() can be read; count is a copy because the
    // constructor takes the count by reference.
    const QCoreApplication early(count, argv);
    return QCoreApplication::arguments();
#else
    // Where the system encoding is UTF-8, as it always is on Unix. Qt's own decoding drops a
    // leading byte-order mark and turns other bytes into U+FFFD, naming another file.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(decodedArgument(QByteArrayView(argv[i])));
    return arguments;
#endif
}

bool isArgumentText(QStringView argument)
{
    for (qsizetype at = 0; at < argument.size(); ++at) {
        if (isKeptByte(argument, at))
            return false;
    }
    return true;
}

QByteArray argumentBytes(QStringView argument)
{
    QByteArray bytes;
    qsizetype textStart = 0;
    for (qsizetype at = 0; at <= argument.size(); ++at) {
        if (at < argument.size() && !isKeptByte(argument, at))
            continue;
        // The extra pass at at == size flushes the last run of plain text.
        bytes += argument.sliced(textStart, at - textStart).toLocal8Bit();
        if (at < argument.size())
            bytes += char(argument[at].unicode() - FirstKeptByte + 0x80);
        textStart = at + 1;
    }
    return bytes;
}

std::optional<int> answerCommandLine(const char *program, CommandLineAction action,
                                     const QString &helpText, const QString &error)
{
    switch (action) {
    case CommandLineAction::Run:
        return std::nullopt;
    case CommandLineAction::Help:
        std::fputs(argumentBytes(helpText).constData(), stdout);
        return ExitOk;
    case CommandLineAction::Version:
        std::printf("%s %s\n", program, QuenvarVersion);
        return ExitOk;
    case CommandLineAction::UsageError:
        std::fprintf(stderr, "%s: %s\n\n%s", program, argumentBytes(error).constData(),
                     argumentBytes(helpText).constData());
        return ExitUsage;
    }
    // Reached only for a value outside the enumeration.
    return std::nullopt;
}

} // namespace Quenvar
