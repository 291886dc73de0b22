#pragma once

#include <QPointer>
#include <QWidget>

QT_BEGIN_NAMESPACE
class QLabel;
class QPushButton;
QT_END_NAMESPACE

namespace Quenvar {

// The About window. It has no owner; the window it was opened from stays disabled until it closes.
class Form3 : public QWidget
{
    Q_OBJECT

public:
    explicit Form3(QWidget *disabledWindow);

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
