#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTimer>

namespace Quenvar {

// A text box of several lines that takes every text, typed, pasted or dropped, as the text it
// is: only line breaks divide its lines (see textboxtext.h), and a text larger than a box can lay
// out is refused as "Load" refuses it.
class TextBox final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);

    // Replaces the whole text, as setTextBoxText does. A big text goes in piece by piece from the
    // event loop, so that the window goes on answering: the box is read-only meanwhile, and
    // loaded() follows once it holds the whole text.
    void loadText(const QString &text);
    bool isLoading() const { return m_loading; }

    // The text with every line break as CR LF, as textBoxText reads it. Until the box is edited
    // the loaded text is handed out as it was given, without reading the document again.
    QString text() const;

Q_SIGNALS:
    // A paste or drop was refused: the box would have held more than it can lay out.
    void textRefused();
    // A text given to loadText is in the box whole, or was replaced before it was.
    void loaded();

protected:
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // Inserts text at the cursor within the limits of a box; false when refused.
    bool insertWithinLimits(const QString &text);
    // A line that typing made long wraps anywhere from now on.
    void wrapLongLine();
    // Runs type, which may type text at the cursor, and keeps what it typed from taking a
    // stand-in's mark.
    template<typename Type>
    void typeUnmarked(Type type);
    // Inserts the next piece of a text being loaded.
    void loadPiece();
    void endLoad();
    void contentsChanged();

    QString m_loadingText; // what is still to go into the box
    qsizetype m_loadedUpTo = 0;
    QTextCursor m_loadCursor;
    bool m_loading = false;
    bool m_inserting = false;    // the document changes because of loadPiece
    bool m_insertedText = false; // insertWithinLimits was called
    bool m_wasReadOnly = false;
    bool m_wasUndoing = true;
    QTimer m_pieceTimer;
    mutable QString m_text; // text() of the document as it is, while m_textKnown
    mutable bool m_textKnown = false;
};

} // namespace Quenvar
