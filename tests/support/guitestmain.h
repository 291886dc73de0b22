#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Sets up what the web view needs before the application object exists.
inline void prepareGuiTest()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#ifdef Q_OS_UNIX
    // The web view's sandbox refuses to start as root, as CI runs.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    // ctest runs the windows offscreen; scripts/with-weston names another platform here.
    if (!qEnvironmentVariableIsEmpty("QUENVAR_TEST_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qgetenv("QUENVAR_TEST_PLATFORM"));
}

// A headless Wayland compositor has no seat, so it activates no window, and a Wayland client
// cannot activate one itself. This does what a desktop's compositor does: the window shown last
// is active, and when it goes the one shown before it is again.
class ActivateShownWindows : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow() || widget->windowType() == Qt::Popup
            || widget->windowType() == Qt::ToolTip)
            return false;
        if (event->type() == QEvent::Show) {
            m_shown.removeAll(widget);
            m_shown.append(widget);
            QApplication::setActiveWindow(widget);
        } else if (event->type() == QEvent::Hide) {
            m_shown.removeAll(widget);
            m_shown.removeAll(nullptr);
            if (QApplication::activeWindow() == widget)
                QApplication::setActiveWindow(m_shown.isEmpty() ? nullptr : m_shown.last().data());
        }
        return false;
    }

private:
    QList<QPointer<QWidget>> m_shown;
};

inline void activateShownWindowsOnWayland(QApplication &app)
{
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        app.installEventFilter(new ActivateShownWindows(&app));
}

#define QUENVAR_GUI_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        prepareGuiTest();                                                                          \
        QApplication app(argc, argv);                                                              \
        activateShownWindowsOnWayland(app);                                                        \
        TestObject test;                                                                           \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
