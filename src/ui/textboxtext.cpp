#include "textboxtext.h"

#include <QPlainTextEdit>
#include <QTextDocument>

namespace Quenvar {

QString textBoxText(const QPlainTextEdit &box)
{
    // toPlainText() would turn no-break spaces into blanks, which the "Space" divider cuts at.
    QString text = box.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    return text;
}

} // namespace Quenvar
