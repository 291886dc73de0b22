/*
 * Forwards the ending signals through a self-pipe. The handler writes the signal's number as one
 * byte into a non-blocking pipe, and a socket notifier on the read end calls readPipe on the event
 * loop, which emits received once per byte. The constructor records each signal's previous action
 * and installs the handler only where that action was not to ignore it. The destructor puts back
 * only the actions it replaced, then closes the pipe. Elsewhere than on Unix, both do nothing.
 */
#include "endsignals.h"

#ifdef Q_OS_UNIX
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Quenvar {

#ifdef Q_OS_UNIX

namespace {

// The only state the handler may read; it is set before any handler is installed and reset to -1
// in the destructor.
volatile sig_atomic_t g_writeEnd = -1;

extern "C" void writeSignalNumber(int signal)
{
    // The handler can interrupt code that is about to read errno, so errno is left as it was
    // found.
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &number, 1);
    errno = savedErrno;
}

bool makePipe(int &readEnd, int &writeEnd)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return false;
    // Non-blocking, so that the handler never waits on a full pipe and readPipe's loop ends on an
    // empty one.
    for (int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

} // namespace

EndSignals::EndSignals(QObject *parent)
    : QObject(parent)
{
    if (!makePipe(m_readEnd, m_writeEnd))
        return;
    g_writeEnd = m_writeEnd;
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);

    struct sigaction action = {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // System calls that the signal interrupts are restarted, so the rest of the program does not
    // see EINTR from them.
    action.sa_flags = SA_RESTART;
    for (Handled &handled : m_handled) {
        if (::sigaction(handled.signal, nullptr, &handled.previous) != 0
            || handled.previous.sa_handler == SIG_IGN)
            continue;
        handled.installed = ::sigaction(handled.signal, &action, nullptr) == 0;
    }
}

EndSignals::~EndSignals()
{
    delete m_notifier;
    // Handlers are restored before g_writeEnd is cleared and the ends are closed, so that no
    // handler writes to a closed descriptor.
    for (const Handled &handled : m_handled) {
        if (handled.installed)
            ::sigaction(handled.signal, &handled.previous, nullptr);
    }
    g_writeEnd = -1;
    if (m_readEnd >= 0) {
        ::close(m_readEnd);
        ::close(m_writeEnd);
    }
}

void EndSignals::readPipe()
{
    unsigned char number = 0;
    // Several signals that arrive before one wake-up each give their own emission.
    while (::read(m_readEnd, &number, 1) == 1)
        Q_EMIT received(number);
}

#else

EndSignals::EndSignals(QObject *parent)
    : QObject(parent)
{}

EndSignals::~EndSignals() = default;

#endif

} // namespace Quenvar
