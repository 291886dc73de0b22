/*
 * Declares the implementation of MessageBoxes that shows real Qt message boxes.
 */
#pragma once

#include "messageboxes.h"

namespace Quenvar {

// Message boxes of Qt.
class QtMessageBoxes final : public MessageBoxes
{
public:
    void critical(QWidget *parent, const QString &title, const QString &text) override;
    bool criticalYesNo(QWidget *parent, const QString &title, const QString &text) override;
};

} // namespace Quenvar
