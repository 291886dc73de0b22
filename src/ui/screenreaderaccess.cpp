#include "screenreaderaccess.h"

#include <QByteArray>

namespace Quenvar {

void ScreenReaderAccess::enable()
{
#ifdef Q_OS_LINUX
    // A value the user set, 0 among them, stays.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", QByteArrayLiteral("1"));
#endif
}

} // namespace Quenvar
