/*
 * Builds the icon from three resource images, registering each under its own square size.
 */
#include "sizedicon.h"

namespace Quenvar {

QIcon sizedIcon(const QString &name)
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addFile(QStringLiteral(":/icons/%1-%2.png").arg(name).arg(size), QSize(size, size));
    return icon;
}

} // namespace Quenvar
