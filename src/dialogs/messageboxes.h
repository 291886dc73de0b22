#pragma once

#include <QString>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Quenvar {

// The message boxes the program shows, behind an interface so that tests can answer them.
class MessageBoxes
{
public:
    virtual ~MessageBoxes() = default;
    // A critical message with the one button OK.
    virtual void critical(QWidget *parent, const QString &title, const QString &text) = 0;
    // A question with Yes (the default) and No and the critical icon; true unless the answer is No.
    virtual bool criticalYesNo(QWidget *parent, const QString &title, const QString &text) = 0;
};

} // namespace Quenvar
