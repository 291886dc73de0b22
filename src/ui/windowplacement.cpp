#include "windowplacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace Quenvar {

namespace {

// Read as Qt reads it.
qreal ownScaleFactor()
{
    bool ok = false;
    const qreal factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && factor > 0 ? factor : 1.0;
}

} // namespace

QMargins unscaledFrameMargins(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    if (!handle)
        return {};
    const QMargins margins = handle->frameMargins();
    const qreal factor = ownScaleFactor();
    return QMargins(qRound(margins.left() * factor), qRound(margins.top() * factor),
                    qRound(margins.right() * factor), qRound(margins.bottom() * factor));
}

void centerOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QMargins margins = unscaledFrameMargins(window);
    QRect frame = window.geometry().marginsAdded(margins);
    frame.moveCenter(screen->availableGeometry().center());
    // Placed by its client area, which keeps its place in logical pixels at any scale factor.
    window.setGeometry(frame.marginsRemoved(margins));
}

} // namespace Quenvar
