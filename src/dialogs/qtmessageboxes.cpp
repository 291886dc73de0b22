/*
 * Answers the program's message-box interface with Qt's static critical boxes, so each call blocks
 * until the user closes the box.
 */
#include "qtmessageboxes.h"

#include <QMessageBox>

namespace Quenvar {

void QtMessageBoxes::critical(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox::critical(parent, title, text, QMessageBox::Ok);
}

bool QtMessageBoxes::criticalYesNo(QWidget *parent, const QString &title, const QString &text)
{
    // Only an explicit No gives false; any other result counts as Yes.
    return QMessageBox::critical(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
           != QMessageBox::No;
}

} // namespace Quenvar
