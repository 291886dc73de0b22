#pragma once

#include <QtGlobal>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace Quenvar {

// Moves a top-level window to the middle of its screen's available area.
void centerOnScreen(QWidget &window);

} // namespace Quenvar
