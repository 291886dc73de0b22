#pragma once

#include <QObject>

#ifdef Q_OS_UNIX
#include <csignal>
#endif

QT_BEGIN_NAMESPACE
class QSocketNotifier;
QT_END_NAMESPACE

namespace Quenvar {

// Turns the signals by which the system ends a program (SIGTERM from a task manager or the end of
// the session, SIGINT, SIGHUP) into a Qt signal on the event loop: the handler only writes the
// signal's number into a pipe. Signals that were ignored at start (nohup) stay ignored. One object
// at a time; elsewhere than on Unix it does nothing, as the session's end comes through Qt there.
class EndSignals : public QObject
{
    Q_OBJECT

public:
    explicit EndSignals(QObject *parent = nullptr);
    ~EndSignals() override;

Q_SIGNALS:
    void received(int signal);

private:
#ifdef Q_OS_UNIX
    void readPipe();

    int m_readEnd = -1;
    int m_writeEnd = -1;
    QSocketNotifier *m_notifier = nullptr;
    struct Handled
    {
        int signal;
        bool installed;
        struct sigaction previous;
    };
    Handled m_handled[3] = {{SIGTERM, false, {}}, {SIGINT, false, {}}, {SIGHUP, false, {}}};
#endif
};

} // namespace Quenvar
