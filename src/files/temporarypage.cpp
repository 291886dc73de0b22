#include "temporarypage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

namespace Quenvar {

namespace {

std::unique_ptr<QLockFile> makeLock(const QString &pagePath)
{
    auto lock = std::make_unique<QLockFile>(pagePath + QStringLiteral(".lock"));
    // Held for the whole run: only an owner that no longer runs makes it stale, never its age.
    lock->setStaleLockTime(0);
    return lock;
}

// A lock naming this process as its owner, which this process does not hold, was left by an
// ended process whose id the system has given to this one; QLockFile would take that owner for
// running. Removing it fails while the lock is held (here, or by a live owner in another process
// namespace).
void removeLockOfEarlierProcess(QLockFile &lock)
{
    qint64 pid = 0;
    QString hostName;
    QString programName;
    if (lock.getLockInfo(&pid, &hostName, &programName) && pid == QCoreApplication::applicationPid()
        && (hostName.isEmpty() || hostName == QSysInfo::machineHostName())) {
        lock.removeStaleLockFile();
    }
}

QString lockProblem(const QLockFile &lock, const QString &lockPath)
{
    const QString path = QDir::toNativeSeparators(lockPath);
    switch (lock.error()) {
    case QLockFile::PermissionError:
        return QStringLiteral("The lock %1 cannot be made here: permission denied.").arg(path);
    case QLockFile::UnknownError:
        return QStringLiteral("The lock %1 could not be made or written (a full disk?).").arg(path);
    default:
        return QStringLiteral("The lock %1 is held by another program or cannot be read.")
            .arg(path);
    }
}

} // namespace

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
    removePagesOfEndedOwners(folder);
    m_path = folder.filePath(QStringLiteral("temp.html"));
    m_lock = makeLock(m_path);
    if (m_lock->tryLock(0))
        return;
    m_path =
        folder.filePath(QStringLiteral("temp-%1.html").arg(QCoreApplication::applicationPid()));
    m_lock = makeLock(m_path);
    // No other instance uses this name, but one that is starting may hold its lock for a moment
    // while it looks whether the owner still runs.
    if (m_lock->tryLock(2000))
        return;
    // Without its lock a page may be another instance's, or be deleted by the next start.
    m_problem = lockProblem(*m_lock, m_path + QStringLiteral(".lock"));
}

TemporaryPage::~TemporaryPage() = default;

bool TemporaryPage::isHeld() const
{
    return m_lock && m_lock->isLocked();
}

WriteResult TemporaryPage::check() const
{
    if (!m_problem.isEmpty())
        return WriteResult::failure(m_problem);
    if (!isHeld())
        return WriteResult::failure(QStringLiteral("The page's lock is not held."));
    return WriteResult();
}

void TemporaryPage::remove()
{
    if (isHeld())
        QFile::remove(m_path);
}

void TemporaryPage::removePagesOfEndedOwners(const QDir &folder)
{
    static const QRegularExpression pageName(QStringLiteral("^temp(-[0-9]+)?\\.html$"));
    const QString lockSuffix = QStringLiteral(".lock");
    QSet<QString> pages;
    const QStringList names =
        folder.entryList({QStringLiteral("temp*.html"), QStringLiteral("temp*.html.lock")},
                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QString page = name.endsWith(lockSuffix) ? name.chopped(lockSuffix.size()) : name;
        if (pageName.match(page).hasMatch())
            pages.insert(page);
    }
    const QString firstPage = QStringLiteral("temp.html");
    for (const QString &page : pages) {
        const QString path = folder.filePath(page);
        const std::unique_ptr<QLockFile> lock = makeLock(path);
        // Every numbered page the program writes has a lock naming its owner: a numbered page
        // without one is the user's own file.
        qint64 pid = 0;
        QString hostName;
        QString programName;
        if (page != firstPage && !lock->getLockInfo(&pid, &hostName, &programName))
            continue;
        removeLockOfEarlierProcess(*lock);
        // The lock is taken only when no running instance holds it, and holding it keeps a
        // starting instance from taking the page's name while it is deleted.
        if (lock->tryLock(0)) {
            QFile::remove(path);
            lock->unlock();
        }
    }
}

} // namespace Quenvar
