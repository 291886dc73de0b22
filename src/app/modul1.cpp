#include "modul1.h"

#include "endsignals.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace Quenvar {

Modul1::Modul1()
    : temporaryPage(QCoreApplication::applicationDirPath(),
                    QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
    , m_endSignals(std::make_unique<EndSignals>())
{
    // A task manager, the session's end or a terminal ends the program by a signal: delete the
    // page and end at once, as "Exit" does. This road does not go through the main window, which
    // may refuse to close (About open).
    QObject::connect(m_endSignals.get(), &EndSignals::received, m_endSignals.get(),
                     [this](int signal) {
                         temporaryPage.remove();
                         QCoreApplication::exit(128 + signal);
                     });
    // The session's end may leave the event loop without closing the main window (on Windows the
    // process is ended right after this signal).
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     m_endSignals.get(), [this] { temporaryPage.remove(); });
}

Modul1::~Modul1() = default;

} // namespace Quenvar
