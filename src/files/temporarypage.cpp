#include "temporarypage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

namespace Quenvar {

QString TemporaryPage::chooseFolder(const QString &programFolder, const QString &userFolder)
{
    const QFileInfo program(programFolder);
    if (program.isDir() && program.isWritable())
        return programFolder;
    QDir().mkpath(userFolder);
    return userFolder;
}

TemporaryPage::TemporaryPage(const QString &programFolder, const QString &userFolder)
{
    const QDir folder(chooseFolder(programFolder, userFolder));
    m_lock = std::make_unique<QLockFile>(folder.filePath(QStringLiteral("temp.html.lock")));
    m_lock->setStaleLockTime(0); // held for the whole run; only a dead owner makes it stale
    if (m_lock->tryLock(0)) {
        m_path = folder.filePath(QStringLiteral("temp.html"));
    } else {
        m_path =
            folder.filePath(QStringLiteral("temp-%1.html").arg(QCoreApplication::applicationPid()));
    }
}

TemporaryPage::~TemporaryPage() = default;

} // namespace Quenvar
