#include "textbox.h"

#include "textboxtext.h"

#include <QKeyEvent>
#include <QMimeData>

namespace Quenvar {

TextBox::TextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{}

void TextBox::insertFromMimeData(const QMimeData *source)
{
    // Only the plain text: a box of one font has no use for the formats of rich text.
    if (source && source->hasText())
        insert(source->text());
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
        insert(event->text());
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (isReadOnly() || !needsStandIns(commit)) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent rest(event->preeditString(), event->attributes());
    rest.setCommitString(QString(), event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&rest);
    insert(commit);
    event->accept();
}

void TextBox::insert(const QString &text)
{
    QTextCursor cursor = textCursor();
    insertTextBoxText(cursor, text);
    setTextCursor(cursor);
    ensureCursorVisible();
}

} // namespace Quenvar
