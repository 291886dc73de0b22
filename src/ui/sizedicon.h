#pragma once

#include <QIcon>
#include <QString>

namespace Quenvar {

// The icon drawn in the sizes the window systems ask for, from the resources
// ":/icons/<name>-16.png", "-32.png" and "-48.png".
QIcon sizedIcon(const QString &name);

} // namespace Quenvar
