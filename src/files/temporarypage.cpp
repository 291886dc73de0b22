#include "temporarypage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// Why folder is not this user's alone to write in; empty when it is.
QString folderProblem(const QString &folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(folder);
    struct stat status = {};
    if (::stat(name.constData(), &status) != 0) {
        return QStringLiteral("The folder %1 cannot be used: %2")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("%1 is not a folder.").arg(shown);
    if (status.st_uid != ::geteuid())
        return QStringLiteral("The folder %1 belongs to another user.").arg(shown);
    if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("Other users can write in the folder %1.").arg(shown);
    if (::faccessat(AT_FDCWD, name.constData(), W_OK | X_OK, AT_EACCESS) != 0) {
        return QStringLiteral("The folder %1 cannot be written: %2")
            .arg(shown, QString::fromLocal8Bit(std::strerror(errno)));
    }
#else
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder.").arg(shown);
    if (!info.isWritable())
        return QStringLiteral("The folder %1 cannot be written.").arg(shown);
#endif
    return {};
}

// Whether folder is where the system keeps installed programs: root owns those, but the page of a
// program installed there belongs in its user's folder, root's too.
bool isProgramsFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    const QString real = QFileInfo(folder).canonicalFilePath();
    for (const char *top : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32", "/opt",
                            "/snap", "/app"}) {
        const QString root = QString::fromLatin1(top);
        if (real == root || real.startsWith(root + QLatin1Char('/')))
            return true;
    }
#else
    Q_UNUSED(folder);
#endif
    return false;
}

// Makes the folder, when missing, for the user alone.
void makePrivateFolder(const QString &folder)
{
    if (QFileInfo::exists(folder))
        return;
    QDir().mkpath(QFileInfo(folder).absolutePath());
#ifdef Q_OS_UNIX
    ::mkdir(QFile::encodeName(folder).constData(), S_IRWXU);
#else
    QDir().mkdir(folder);
#endif
}

} // namespace

QString TemporaryPage::chooseFolder(const QString &programFolder, const QString &userFolder)
{
    if (folderProblem(programFolder).isEmpty() && !isProgramsFolder(programFolder))
        return programFolder;
    makePrivateFolder(userFolder);
    return userFolder;
}

TemporaryPage::TemporaryPage(const QString &programFolder, const QString &userFolder)
{
    const QString folderPath = chooseFolder(programFolder, userFolder);
    const QDir folder(folderPath);
    m_path = folder.filePath(QStringLiteral("temp.html"));
    // Others could plant a link at the page's name there, or remove the lock.
    m_problem = folderProblem(folderPath);
    if (!m_problem.isEmpty())
        return;
    removePagesOfEndedOwners(folder);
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
