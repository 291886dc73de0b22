#include "textboxtext.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace Quenvar {

namespace {

// Shown in a held character's place: it says that a character is there that the box cannot show.
constexpr char16_t StandIn = u'\uFFFD';
// The character a stand-in holds; a stand-in without it (a replacement character of the text)
// is itself.
constexpr int HeldCharacter = QTextFormat::UserProperty + 1;

bool isHeld(char16_t c)
{
    return c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == 0xFDD0
           || c == 0xFDD1;
}

qsizetype indexOfHeld(QStringView text, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (isHeld(text[i].unicode()))
            return i;
    }
    return -1;
}

// raw with each paragraph separator as lineBreak, in one pass: replacing them in place moves
// the rest of a big text again and again.
QString withLineBreaks(QStringView raw, QStringView lineBreak)
{
    QString text;
    text.reserve(raw.size() + raw.count(QChar::ParagraphSeparator) * (lineBreak.size() - 1));
    qsizetype from = 0;
    for (qsizetype at = raw.indexOf(QChar::ParagraphSeparator); at >= 0;
         at = raw.indexOf(QChar::ParagraphSeparator, from)) {
        text.append(raw.sliced(from, at - from));
        text.append(lineBreak);
        from = at + 1;
    }
    text.append(raw.sliced(from));
    return text;
}

} // namespace

bool needsStandIns(QStringView text)
{
    return indexOfHeld(text, 0) >= 0;
}

void insertTextBoxText(QTextCursor &cursor, QStringView text)
{
    // Text typed behind a stand-in takes its format; what is inserted here never does.
    QTextCharFormat plain = cursor.charFormat();
    plain.clearProperty(HeldCharacter);
    qsizetype held = indexOfHeld(text, 0);
    if (held < 0) {
        cursor.insertText(text.toString(), plain);
        return;
    }
    cursor.beginEditBlock();
    qsizetype from = 0;
    while (held >= 0) {
        if (held > from)
            cursor.insertText(text.sliced(from, held - from).toString(), plain);
        qsizetype end = held + 1;
        while (end < text.size() && text[end] == text[held])
            ++end;
        QTextCharFormat marked = plain;
        marked.setProperty(HeldCharacter, int(text[held].unicode()));
        cursor.insertText(QString(end - held, QChar(StandIn)), marked);
        from = end;
        held = indexOfHeld(text, from);
    }
    if (from < text.size())
        cursor.insertText(text.sliced(from).toString(), plain);
    cursor.endEditBlock();
}

void setTextBoxText(QPlainTextEdit &box, QStringView text)
{
    if (!needsStandIns(text)) {
        box.setPlainText(text.toString());
        return;
    }
    // As setPlainText: nothing to undo, the cursor at the start.
    box.setPlainText(QString());
    QTextDocument *document = box.document();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    insertTextBoxText(cursor, text);
    document->setUndoRedoEnabled(undo);
    box.moveCursor(QTextCursor::Start);
}

QString textWithCrLf(QStringView text)
{
    QString result;
    result.reserve(text.size() + text.count(u'\n'));
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        result.append(text.sliced(from, i - from));
        result.append(u"\r\n");
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        from = i + 1;
    }
    result.append(text.sliced(from));
    return result;
}

QString textBoxText(const QPlainTextEdit &box)
{
    const QTextDocument &document = *box.document();
    return textBoxText(document, 0, document.characterCount() - 1, u"\r\n");
}

QString textBoxText(const QTextDocument &document, int from, int to, QStringView lineBreak)
{
    // The whole text straight from the document: a cursor's selection of a big text is slow.
    if (from == 0 && to == document.characterCount() - 1) {
        const QString raw = document.toRawText();
        if (!raw.contains(QChar(StandIn)))
            return withLineBreaks(raw, lineBreak);
    }
    // The cursor only reads.
    QTextCursor range(const_cast<QTextDocument *>(&document));
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    // The raw text, not toPlainText(), which would turn no-break spaces into blanks and every
    // separator into a line break.
    QString raw = range.selectedText();
    if (!raw.contains(QChar(StandIn)))
        return withLineBreaks(raw, lineBreak);

    QString text;
    text.reserve(raw.size());
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from)
            text.append(lineBreak);
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int start = qMax(from, fragment.position());
            const int end = qMin(to, fragment.position() + fragment.length());
            if (start >= end)
                continue;
            QString piece = fragment.text().sliced(start - fragment.position(), end - start);
            const QVariant held = fragment.charFormat().property(HeldCharacter);
            if (held.isValid())
                piece.replace(QChar(StandIn), QChar(char16_t(held.toInt())));
            text.append(piece);
        }
    }
    return text;
}

bool unmarkTyping(QTextCursor &cursor)
{
    QTextCharFormat format = cursor.charFormat();
    if (cursor.hasSelection() || !format.hasProperty(HeldCharacter))
        return false;
    format.clearProperty(HeldCharacter);
    cursor.setCharFormat(format);
    return true;
}

void unmarkTypedText(QTextDocument &document, int from, int to)
{
    QTextCursor cursor(&document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    // Typed text has the one format of the character before it.
    QTextCharFormat format = cursor.charFormat();
    if (!format.hasProperty(HeldCharacter))
        return;
    format.clearProperty(HeldCharacter);
    cursor.joinPreviousEditBlock();
    cursor.setCharFormat(format);
    cursor.endEditBlock();
}

} // namespace Quenvar
