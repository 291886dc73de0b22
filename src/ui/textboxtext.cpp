#include "textboxtext.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace Quenvar {

QString textBoxText(const QPlainTextEdit &box)
{
    // toPlainText() would turn no-break spaces into blanks, which the "Space" divider cuts at.
    const QString raw = box.document()->toRawText();
    QString text;
    text.reserve(raw.size() + raw.size() / 16);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
            text.append(QStringView(raw).sliced(runStart, i - runStart));
            text.append(u"\r\n");
            runStart = i + 1;
        }
    }
    text.append(QStringView(raw).sliced(runStart));
    return text;
}

} // namespace Quenvar
