#include "windowplacement.h"

#include <QApplication>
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

QRect centredClientArea(const QRect &client, const QMargins &frame, const QRect &available)
{
    QRect outer = client.marginsAdded(frame);
    outer.moveCenter(available.center());
    return outer.marginsRemoved(frame);
}

namespace {

void placeInMiddle(QWidget &window, const QMargins &margins)
{
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Placed by its client area, which keeps its place in logical pixels at any scale factor.
    window.setGeometry(centredClientArea(window.geometry(), margins, screen->availableGeometry()));
}

// The frame of a window not yet shown, as the window system draws it around the program's others.
QMargins expectedFrameMargins(const QWidget &window)
{
    const QMargins own = unscaledFrameMargins(window);
    if (!own.isNull())
        return own;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && !other->isMinimized()) {
            const QMargins margins = unscaledFrameMargins(*other);
            if (!margins.isNull())
                return margins;
        }
    }
    return {};
}

// Centres a window again when its first frame shows other margins than were expected.
class CentreOnFirstFrame : public QObject
{
public:
    CentreOnFirstFrame(QWidget &window, const QMargins &expected)
        : QObject(&window)
        , m_window(window)
        , m_expected(expected)
    {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QWindow *handle = m_window.windowHandle();
        if (watched == &m_window && event->type() == QEvent::Show && handle && !m_watching) {
            // The frame is known once the window system shows the window, told by its first
            // exposure.
            handle->installEventFilter(this);
            m_watching = true;
        } else if (watched == handle && event->type() == QEvent::Expose && handle->isExposed()) {
            const QMargins margins = unscaledFrameMargins(m_window);
            if (margins != m_expected)
                placeInMiddle(m_window, margins);
            handle->removeEventFilter(this);
            m_window.removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget &m_window;
    const QMargins m_expected;
    bool m_watching = false;
};

} // namespace

void centerOnScreen(QWidget &window)
{
    const QMargins margins = expectedFrameMargins(window);
    placeInMiddle(window, margins);
    if (!window.isVisible())
        new CentreOnFirstFrame(window, margins);
}

} // namespace Quenvar
