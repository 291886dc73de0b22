#include "unprivilegeduser.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <pwd.h>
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
#endif

} // namespace

UnprivilegedUser::UnprivilegedUser()
{
#ifdef Q_OS_UNIX
    if (geteuid() != 0)
        return;
    uid_t uid = 0;
    gid_t gid = 0;
    if (!lookUp(uid, gid)) {
        const QString said = addUser();
        if (!lookUp(uid, gid)) {
            m_unavailable =
                QStringLiteral("Running as root, and the user %1 could not be created (%2)")
                    .arg(UserName, said);
            return;
        }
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
