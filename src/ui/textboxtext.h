#pragma once

#include <QString>
#include <QStringView>

QT_BEGIN_NAMESPACE
class QPlainTextEdit;
class QTextCursor;
class QTextDocument;
QT_END_NAMESPACE

namespace Quenvar {

// A text document takes the paragraph separator and its frame markers (U+FDD0, U+FDD1) for
// boundaries of its own, and shows a line separator as a line break. In a text box each of them is
// a character of its line: the document holds a stand-in for it, marked with the character it
// stands for, and the functions below put them in and read them back.

// Whether text holds a character that the document would not keep as a character of its line.
bool needsStandIns(QStringView text);

// Inserts text at cursor, replacing its selection. CR LF, a lone LF and a lone CR each become a
// line break of the box.
void insertTextBoxText(QTextCursor &cursor, QStringView text);

// Replaces the whole text of box, as setPlainText does.
void setTextBoxText(QPlainTextEdit &box, QStringView text);

// The text of a box of several lines with every line break as CR LF. Every other character,
// a no-break space and a line or paragraph separator included, comes through unchanged.
QString textBoxText(const QPlainTextEdit &box);

// text with each CR LF, lone LF and lone CR as CR LF: what textBoxText reads back from a box
// given text.
QString textWithCrLf(QStringView text);

// Typed characters take the format of the one before them: behind a stand-in, a typed U+FFFD
// would read back as the character the stand-in holds. Where cursor has no selection and would
// type with a stand-in's mark, it is given the format without it; returns whether it was.
bool unmarkTyping(QTextCursor &cursor);

// Where typing replaced a selection: takes the mark of a stand-in off the characters from
// position from to position to of document, in the edit that put them there.
void unmarkTypedText(QTextDocument &document, int from, int to);

// The text from position from to position to of document, its line breaks as lineBreak.
QString textBoxText(const QTextDocument &document, int from, int to, QStringView lineBreak);

} // namespace Quenvar
