#include "textbox.h"

#include "files/textloading.h"
#include "textboxtext.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>

namespace Quenvar {

TextBox::TextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{}

void TextBox::insertFromMimeData(const QMimeData *source)
{
    // Only the plain text: a box of one font has no use for the formats of rich text.
    if (source && source->hasText())
        insertWithinLimits(source->text());
}

QMimeData *TextBox::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    auto *mimeData = new QMimeData;
    mimeData->setText(
        textBoxText(*document(), cursor.selectionStart(), cursor.selectionEnd(), u"\n"));
    return mimeData;
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::InsertLineSeparator)) {
        // The box would put a line separator into the line, which divides no words: this key too
        // breaks the line as Enter does.
        QKeyEvent enter(event->type(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QPlainTextEdit::keyPressEvent(&enter);
        event->setAccepted(enter.isAccepted());
        return;
    }
    if (!isReadOnly() && needsStandIns(event->text())) {
        insertWithinLimits(event->text());
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    wrapLongLine();
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (isReadOnly() || !needsStandIns(commit)) {
        QPlainTextEdit::inputMethodEvent(event);
        wrapLongLine();
        return;
    }
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    rest.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&rest);
    insertWithinLimits(commit);
    event->accept();
}

bool TextBox::insertWithinLimits(const QString &text)
{
    QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextBlock first = document()->findBlock(start);
    const QTextBlock last = document()->findBlock(end);
    const TextBoxFit fit =
        textBoxFit(text, start - first.position(), last.position() + last.length() - 1 - end,
                   document()->characterCount() - 1 - (end - start));
    if (!fit.fits) {
        Q_EMIT textRefused();
        return false;
    }
    // Before the text is laid out: at word boundaries a long line takes the box minutes.
    if (fit.wrapAnywhere)
        setWordWrapMode(QTextOption::WrapAnywhere);
    insertTextBoxText(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
    return true;
}

void TextBox::wrapLongLine()
{
    if (wordWrapMode() != QTextOption::WrapAnywhere
        && textCursor().block().length() - 1 > WrapAnywhereLineLength) {
        setWordWrapMode(QTextOption::WrapAnywhere);
    }
}

} // namespace Quenvar
