/*
 * Decides, before any web view exists, whether starting one would fail, by reading only the
 * effective user and the engine's environment variables; on platforms other than Linux the refusal
 * is always empty.
 */
#include "sandboxcheck.h"

#include <QStringList>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

namespace Quenvar {

QString SandboxCheck::refusal()
{
#ifdef Q_OS_LINUX
    if (::geteuid() != 0 || qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        return {};
    const QStringList flags =
        qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(u' ', Qt::SkipEmptyParts);
    // The flag counts only as a whole word of the space-separated list.
    if (flags.contains(QStringLiteral("--no-sandbox")))
        return {};
    return QStringLiteral(
        "The page cannot be shown: the web view does not run for the root user while its "
        "sandbox is on.\r\nStart Quenvar as a normal user. If you must run it as root, set "
        "QTWEBENGINE_DISABLE_SANDBOX=1 in its environment; pages are then shown without the "
        "sandbox's protection.");
#else
    return {};
#endif
}

} // namespace Quenvar
