#pragma once

#include <QDialog>
#include <QPointer>

QT_BEGIN_NAMESPACE
class QLabel;
class QPushButton;
QT_END_NAMESPACE

namespace Quenvar {

// The About window. It has no owner; the window it was opened from stays disabled until it closes.
// A dialog to the window system and to screen readers, shown modeless.
class Form3 : public QDialog
{
    Q_OBJECT

public:
    explicit Form3(QWidget *disabledWindow);

public Q_SLOTS:
    // Escape closes nothing: "Ok" is the way out.
    void reject() override {}

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ok();
    void enableOpener();

    QPointer<QWidget> m_disabledWindow;
    QLabel *Label1[7] = {};
    QPushButton *Command1 = nullptr;
};

} // namespace Quenvar
