#include "modul1.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace Quenvar {

Modul1::Modul1()
    : temporaryPage(QCoreApplication::applicationDirPath(),
                    QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
{}

} // namespace Quenvar
