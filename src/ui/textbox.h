#pragma once

#include <QPlainTextEdit>

namespace Quenvar {

// A text box of several lines that takes every text, typed, pasted or dropped, as the text it
// is: only line breaks divide its lines (see textboxtext.h), and a text larger than a box can lay
// out is refused as "Load" refuses it.
class TextBox final : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TextBox(QWidget *parent = nullptr);

Q_SIGNALS:
    // A paste or drop was refused: the box would have held more than it can lay out.
    void textRefused();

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
};

} // namespace Quenvar
