#pragma once

#include <QPlainTextEdit>

namespace Quenvar {

// A text box of several lines that takes every text, typed, pasted or dropped, as the text it
// is: only line breaks divide its lines (see textboxtext.h).
class TextBox final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);

protected:
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;

private:
    // Inserts text at the cursor.
    void insert(const QString &text);
};

} // namespace Quenvar
