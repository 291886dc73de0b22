#include "unprivilegeduser.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace Quenvar {

namespace {

#ifdef Q_OS_UNIX
const QString UserName = QStringLiteral("quenvar-test");

// The tools live in sbin, which a test's PATH need not hold.
QString findTool(const QString &name)
{
    const QString found = QStandardPaths::findExecutable(name);
    if (!found.isEmpty())
        return found;
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
}

bool lookUp(uid_t &uid, gid_t &gid)
{
    const passwd *entry = getpwnam(UserName.toLocal8Bit().constData());
    if (entry == nullptr)
        return false;
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    return true;
}

// Adds the user; a failure is told by the look-up afterwards, since another test running at the
// same time may have added it first. Returns what useradd said.
QString addUser()
{
    const QString useradd = findTool(QStringLiteral("useradd"));
    if (useradd.isEmpty())
        return QStringLiteral("useradd is missing");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(useradd, {QStringLiteral("--system"), QStringLiteral("--user-group"),
                            QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                            QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                            QStringLiteral("/usr/sbin/nologin"), UserName});
    if (!process.waitForFinished(60000))
        return QStringLiteral("useradd did not run: %1").arg(process.errorString());
    return QString::fromLocal8Bit(process.readAll()).trimmed();
}

// The user is made for the test programs and removed when the last of them that use it ends,
// also when several run at once. Three files in root's own /run: a lock held around each making
// and removing, a file that every program using the user holds a shared lock on for its life
// (the kernel lets go of it when a program is killed), and a mark that the tests made the user,
// without which a user that was there before stays.
const char *const GuardPath = "/run/quenvar-test-user.lock";
const char *const UsersPath = "/run/quenvar-test-user.users";
const char *const MadePath = "/run/quenvar-test-user.made";

int openLockFile(const char *path)
{
    return ::open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// Whether /run is root's alone, so that nobody else can put a link where these files go.
bool runFolderIsSafe()
{
    struct stat status;
    return ::lstat("/run", &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == 0
           && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool lockFile(int fd, int operation)
{
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// Holds the guard lock for its life.
class Guard
{
public:
    Guard()
        : m_fd(openLockFile(GuardPath))
    {
        if (m_fd >= 0 && !lockFile(m_fd, LOCK_EX)) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Guard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;
    bool held() const { return m_fd >= 0; }

private:
    int m_fd;
};

// This program's use of the user, from its first UnprivilegedUser to its end.
class UserUse
{
public:
    // Makes the user when missing; what useradd said, or nothing.
    QString begin()
    {
        uid_t uid = 0;
        gid_t gid = 0;
        if (m_users >= 0 || !runFolderIsSafe())
            return lookUp(uid, gid) ? QString() : addUser();
        const Guard guard;
        if (!guard.held())
            return lookUp(uid, gid) ? QString() : addUser();
        m_users = openLockFile(UsersPath);
        if (m_users >= 0 && !lockFile(m_users, LOCK_SH)) {
            ::close(m_users);
            m_users = -1;
        }
        if (lookUp(uid, gid))
            return QString();
        const QString said = addUser();
        if (lookUp(uid, gid)) {
            const int made = openLockFile(MadePath);
            if (made >= 0)
                ::close(made);
        }
        return said;
    }

    ~UserUse()
    {
        if (m_users < 0)
            return;
        const Guard guard;
        // Only the last program using the user gets the lock whole.
        if (guard.held() && lockFile(m_users, LOCK_EX | LOCK_NB)) {
            struct stat made;
            if (::lstat(MadePath, &made) == 0 && S_ISREG(made.st_mode) && removeUser())
                ::unlink(MadePath);
        }
        ::close(m_users);
    }

private:
    // Runs after main(), without the application object that QProcess may want.
    static bool removeUser()
    {
        const QByteArray userdel = QFile::encodeName(findTool(QStringLiteral("userdel")));
        if (userdel.isEmpty())
            return false;
        const QByteArray name = UserName.toLocal8Bit();
        char *const arguments[] = {const_cast<char *>(userdel.constData()),
                                   const_cast<char *>(name.constData()), nullptr};
        pid_t child = 0;
        if (::posix_spawn(&child, userdel.constData(), nullptr, nullptr, arguments, environ) != 0)
            return false;
        int status = 0;
        while (::waitpid(child, &status, 0) < 0) {
            if (errno != EINTR)
                return false;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "userdel %s failed; the next test run removes the user\n",
                         name.constData());
            return false;
        }
        return true;
    }

    int m_users = -1;
};

UserUse &userUse()
{
    // Ends after the tests, when the program does.
    static UserUse use;
    return use;
}
#endif

} // namespace

UnprivilegedUser::UnprivilegedUser()
{
#ifdef Q_OS_UNIX
    if (geteuid() != 0)
        return;
    uid_t uid = 0;
    gid_t gid = 0;
    const QString said = userUse().begin();
    if (!lookUp(uid, gid)) {
        m_unavailable = QStringLiteral("Running as root, and the user %1 could not be created (%2)")
                            .arg(UserName, said);
        return;
    }
    const QString setpriv = findTool(QStringLiteral("setpriv"));
    const QString runuser = findTool(QStringLiteral("runuser"));
    if (!setpriv.isEmpty()) {
        m_prefix = {setpriv, QStringLiteral("--reuid=%1").arg(uid),
                    QStringLiteral("--regid=%1").arg(gid), QStringLiteral("--clear-groups"),
                    QStringLiteral("--")};
    } else if (!runuser.isEmpty()) {
        m_prefix = {runuser, QStringLiteral("-u"), UserName, QStringLiteral("--")};
    } else {
        m_unavailable = QStringLiteral("Running as root, and neither setpriv nor runuser is there "
                                       "to run a test as the user %1")
                            .arg(UserName);
    }
#else
    m_unavailable = QStringLiteral("Permission bits are tested on Unix only");
#endif
}

UnprivilegedUser::Run UnprivilegedUser::run(const QString &program, const QStringList &arguments,
                                            const QString &workingDirectory) const
{
    QProcess process;
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    const Command started = command(program, arguments);
    process.setProcessEnvironment(started.environment);
    process.start(started.program, started.arguments);
    Run result;
    if (!process.waitForStarted()) {
        result.err = process.errorString().toLocal8Bit();
        return result;
    }
    process.closeWriteChannel();
    process.waitForFinished(60000);
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

UnprivilegedUser::Command UnprivilegedUser::command(const QString &program,
                                                    const QStringList &arguments) const
{
    Command command{program, arguments, QProcessEnvironment::systemEnvironment()};
    if (m_prefix.isEmpty())
        return command;
    // Nothing of root's own session: the program finds no runtime folder it may not use.
    command.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    command.environment.insert(QStringLiteral("HOME"), QStringLiteral("/nonexistent"));
    command.program = m_prefix.front();
    command.arguments = m_prefix.mid(1) + QStringList{program} + arguments;
    return command;
}

bool UnprivilegedUser::letIn(const QString &folder)
{
    return QFile::setPermissions(folder, QFile::permissions(folder) | QFile::ReadGroup
                                             | QFile::ExeGroup | QFile::ReadOther
                                             | QFile::ExeOther);
}

} // namespace Quenvar
