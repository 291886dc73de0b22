#include "systemtext.h"

#include <QStringDecoder>

namespace Quenvar {

bool decodeSystemText(QByteArrayView bytes, QString &text)
{
    // Stateless: without it a sequence cut off at the very end is dropped without an error.
    QStringDecoder decoder(QStringConverter::System, QStringConverter::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    text = std::move(decoded);
    return true;
}

namespace {

bool hasOnlyCrLfBreaks(QStringView text)
{
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 1)) {
        if (at == 0 || text[at - 1] != u'\r')
            return false;
    }
    for (qsizetype at = text.indexOf(u'\r'); at >= 0; at = text.indexOf(u'\r', at + 1)) {
        if (at + 1 == text.size() || text[at + 1] != u'\n')
            return false;
    }
    return true;
}

} // namespace

QString withTextBoxLineBreaks(QString text)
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
