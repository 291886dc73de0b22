#include "textbox.h"

#include "files/textloading.h"
#include "textboxtext.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace Quenvar {

namespace {

// A piece of a loaded text takes the box some 20 ms on a busy machine: about 5 microseconds a
// line, whatever its length.
constexpr qsizetype PieceLines = 4096;
constexpr qsizetype PieceLength = 256 * 1024;

// Where the piece of text from from ends: after a line break, so that neither a CR LF nor a
// character is cut in two.
qsizetype pieceEnd(QStringView text, qsizetype from)
{
    qsizetype lines = 0;
    qsizetype i = from;
    while (i < text.size()) {
        const char16_t c = text[i++].unicode();
        if (c != u'\n' && c != u'\r')
            continue;
        if (c == u'\r' && i < text.size() && text[i] == u'\n')
            ++i;
        if (++lines == PieceLines || i - from >= PieceLength)
            break;
    }
    return i;
}

} // namespace

TextBox::TextBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    m_pieceTimer.setSingleShot(true);
    m_pieceTimer.setInterval(0);
    connect(&m_pieceTimer, &QTimer::timeout, this, &TextBox::loadPiece);
    connect(document(), &QTextDocument::contentsChange, this, &TextBox::contentsChanged);
}

void TextBox::loadText(const QString &text)
{
    if (m_loading)
        endLoad();
    if (pieceEnd(text, 0) == text.size()) {
        setTextBoxText(*this, text);
        m_text = textWithCrLf(text);
        m_textKnown = true;
        return;
    }
    m_wasReadOnly = isReadOnly();
    m_wasUndoing = document()->isUndoRedoEnabled();
    setReadOnly(true);
    setPlainText(QString()); // as setPlainText: nothing to undo, the cursor at the start
    document()->setUndoRedoEnabled(false);
    m_loading = true;
    m_loadingText = text;
    m_loadedUpTo = 0;
    m_loadCursor = QTextCursor(document());
    m_text = textWithCrLf(text);
    m_textKnown = true;
    // The first piece at once: the box shows the start of the text while the rest goes in.
    loadPiece();
    moveCursor(QTextCursor::Start);
}

QString TextBox::text() const
{
    if (!m_textKnown) {
        m_text = textBoxText(*this);
        m_textKnown = true;
    }
    return m_text;
}

void TextBox::loadPiece()
{
    if (!m_loading)
        return;
    const qsizetype end = pieceEnd(m_loadingText, m_loadedUpTo);
    m_inserting = true;
    insertTextBoxText(m_loadCursor,
                      QStringView(m_loadingText).sliced(m_loadedUpTo, end - m_loadedUpTo));
    m_inserting = false;
    m_loadedUpTo = end;
    if (end < m_loadingText.size()) {
        // After the events waiting meanwhile: the window answers between pieces.
        m_pieceTimer.start();
        return;
    }
    endLoad();
    Q_EMIT loaded();
}

void TextBox::endLoad()
{
    m_pieceTimer.stop();
    m_loading = false;
    m_loadingText.clear();
    m_loadCursor = QTextCursor();
    document()->setUndoRedoEnabled(m_wasUndoing);
    setReadOnly(m_wasReadOnly);
}

void TextBox::contentsChanged()
{
    if (!m_inserting) {
        m_textKnown = false;
        m_text.clear();
    }
}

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

template<typename Type>
void TextBox::typeUnmarked(Type type)
{
    QTextCursor before = textCursor();
    // Typed with the format it is given, so that undo and redo keep it.
    if (unmarkTyping(before)) {
        setTextCursor(before);
        type();
        return;
    }
    const int start = before.selectionStart();
    const int count = document()->characterCount() - (before.selectionEnd() - start);
    m_insertedText = false;
    type();
    // A paste or drop brings its own stand-ins.
    if (m_insertedText || !before.hasSelection())
        return;
    // Only where the change was text put in at the cursor: nothing else is touched.
    const int end = textCursor().position();
    if (end > start && document()->characterCount() == count + (end - start))
        unmarkTypedText(*document(), start, end);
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
    // Undo and redo put back stand-ins with their marks.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        QPlainTextEdit::keyPressEvent(event);
    else
        typeUnmarked([&] { QPlainTextEdit::keyPressEvent(event); });
    wrapLongLine();
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    const QString commit = event->commitString();
    if (isReadOnly() || !needsStandIns(commit)) {
        typeUnmarked([&] { QPlainTextEdit::inputMethodEvent(event); });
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
    m_insertedText = true;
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
